// Ostrel: the address book's main program on Qt.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/data/program_titles.hpp"
#include "app/data_location.hpp"
#include "app/frm_main.hpp"
#include "app/main_window_texts.hpp"
#include "app/single_instance.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"
#include "gui/qt/app_icon.hpp"
#include "gui/qt/common/qt_arguments.hpp"
#include "gui/qt/common/qt_settings_store.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/common/qt_translations.hpp"
#include "gui/qt/guarded_application.hpp"
#include "gui/qt/qt_instance_channel.hpp"
#include "gui/qt/program_lifetime.hpp"
#include "gui/qt/qt_main_window.hpp"
#include "gui/qt/qt_window_services.hpp"
#include "system/system_services.hpp"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Where Address.adr lives, decided once: beside the program, or for a system
// installation in the user's data folder, which is created (each missing
// folder for the user alone, as the XDG rules ask) when it is not there.
// A folder that cannot be made is left to the read, which reports the file.
// Empty when a system installation finds no home folder at all.
std::filesystem::path AddressFile() {
  const ostrel::DataLocation where = ostrel::FindDataLocation(
      {ostrel::ExecutableDirectory(), OSTREL_SYSTEM_INSTALL != 0, Environment("XDG_DATA_HOME"),
       Environment("HOME"), ostrel::UserDatabaseHome()},
      [](const std::filesystem::path& p) { return ostrel::SystemFileOps().IsRegularFile(p); });
  if (where.create_folder) {
    std::filesystem::path folder;
    for (const auto& part : where.file.parent_path()) {
      folder /= part;
      std::error_code ec;
      if (std::filesystem::create_directory(folder, ec)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
      }
    }
  }
  return where.file;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A write beyond ulimit -f fails and is reported; it does not end the program.
  ostrel::IgnoreFileSizeSignal();
  // A HOME that is unset, empty or relative names no folder of the user's:
  // the user database's home takes its place for the whole program, so the
  // settings (which Qt finds from HOME) and the entries go to the same home.
  const std::string home = Environment("HOME");
  const std::filesystem::path usable_home = ostrel::UsableHome(home, ostrel::UserDatabaseHome());
  if (!usable_home.empty() && usable_home.string() != home) ::setenv("HOME", usable_home.c_str(), 1);
  ostrel::QtArguments arguments(argc, argv, "Ostrel");
  // Every event runs through the edge that tells a failure and goes on.
  ostrel::GuardedApplication app(arguments.Count(), arguments.Values());
  const QString title = ostrel::ToQString(ostrel::kOstrelTitle);
  QApplication::setApplicationName(title);
  // Ties the windows to the installed desktop entry (Wayland's app id).
  QGuiApplication::setDesktopFileName(QStringLiteral(OSTREL_DESKTOP_ID));
  QApplication::setWindowIcon(ostrel::OstrelIcon());
  ostrel::InstallQtTranslations(app);

  ostrel::QtWindowServices services(title);
  const std::filesystem::path address_file = AddressFile();
  if (address_file.empty()) {
    // No place for the entries: nothing starts, and nothing is written.
    std::fprintf(stderr, "Ostrel: %s\n", ostrel::ToQString(ostrel::kNoHomeFolder).toUtf8().constData());
    services.MessageBox(ostrel::Notice(ostrel::kNoHomeFolder));
    return 1;
  }
  // One window per address file: a start on a file that a running copy
  // holds brings that copy's window to the front and ends.
  std::string identity;
  if (!ostrel::SystemFileOps().Identity(address_file, identity)) identity = address_file.string();
  ostrel::QtInstanceChannel channel(ostrel::InstanceName(identity));
  if (ostrel::DecideStart(channel, ostrel::SystemClock()) == ostrel::StartDecision::Shown) return 0;

  ostrel::AddressList list(ostrel::SystemLargePages());
  ostrel::AddressFilter shown(list);  // before the form: it hears of the list's changes first
  ostrel::QtSettingsStore settings;
  ostrel::QtMainWindow window(shown);
  services.SetOwner(&window);
  ostrel::FrmMain form({list, shown, window, services, settings, ostrel::SystemFileOps(), ostrel::SystemCodec(),
                        address_file, ostrel::SystemClock(), ostrel::AddressFileLimit(ostrel::AvailableMemory())});
  window.Bind(&form);
  QObject::connect(&channel, &ostrel::QtInstanceChannel::ShowRequested, &window,
                   &ostrel::QtMainWindow::BringToFront);
  ostrel::ProgramLifetime lifetime(app, window);

  form.Form_Load();
  lifetime.HandleTerminationSignals();
  const ostrel::SaveAtLostDisplay save_at_lost_display(form);
  window.show();
  const int code = QApplication::exec();
  window.Bind(nullptr);
  ostrel::EndProcessAfterClose(code);
}

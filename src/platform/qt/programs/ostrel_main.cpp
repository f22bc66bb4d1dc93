// Ostrel: the address book's main program on Qt.

#include <QApplication>

#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "mainwindow/frm_main.hpp"
#include "platform/file_ops.hpp"
#include "platform/qt/app_icon.hpp"
#include "platform/qt/common/qt_settings_store.hpp"
#include "platform/qt/common/qt_text.hpp"
#include "platform/qt/common/qt_translations.hpp"
#include "platform/qt/main_window.hpp"
#include "platform/qt/program_lifetime.hpp"
#include "platform/qt/window_services_qt.hpp"
#include "platform/settings_keys.hpp"
#include "platform/text_codec.hpp"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString title = ostrel::ToQString(ostrel::kSettingsApp);  // the application title, "Tamsarin"
  QApplication::setApplicationName(title);
  QApplication::setWindowIcon(ostrel::OstrelIcon());
  ostrel::InstallQtTranslations(app);

  // Locals are destroyed in reverse order, so the list, settings and services outlive the window
  // and form that are given them.
  ostrel::AddressList list;
  ostrel::QtSettingsStore settings;
  ostrel::QtWindowServices services(title);
  ostrel::QtMainWindow window(list);
  // The services are constructed before the window, so their owner can be set only now.
  services.SetOwner(&window);
  ostrel::FrmMain form({list, window, services, settings, ostrel::SystemFileOps(), ostrel::SystemCodec(),
                        ostrel::AddressFilePath()});
  // The form needs the window for its own construction, so the two are joined here, before
  // Form_Load runs.
  window.SetHandlers(&form);
  ostrel::ProgramLifetime lifetime(app, window);

  form.Form_Load();
  window.show();
  const int code = QApplication::exec();
  // The form is destroyed before the window, so the window's pointer to it is cleared first.
  window.SetHandlers(nullptr);
  return code;
}

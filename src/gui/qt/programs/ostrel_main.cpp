// Ostrel: the address book's main program on Qt.

#include <QApplication>

#include "app/frm_main.hpp"
#include "app/ports/program_titles.hpp"
#include "core/address_file.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"
#include "gui/qt/app_icon.hpp"
#include "gui/qt/common/qt_settings_store.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/common/qt_translations.hpp"
#include "gui/qt/main_window.hpp"
#include "gui/qt/program_lifetime.hpp"
#include "gui/qt/window_services_qt.hpp"
#include "system/system_services.hpp"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString title = ostrel::ToQString(ostrel::kOstrelTitle);
  QApplication::setApplicationName(title);
  QApplication::setWindowIcon(ostrel::OstrelIcon());
  ostrel::InstallQtTranslations(app);

  ostrel::AddressList list;
  ostrel::QtSettingsStore settings;
  ostrel::QtWindowServices services(title);
  ostrel::QtMainWindow window(list);
  services.SetOwner(&window);
  ostrel::FrmMain form({list, window, services, settings, ostrel::SystemFileOps(), ostrel::SystemCodec(),
                        ostrel::AddressFilePath(ostrel::ExecutableDirectory())});
  window.SetHandlers(&form);
  ostrel::ProgramLifetime lifetime(app, window);

  form.Form_Load();
  window.show();
  const int code = QApplication::exec();
  window.SetHandlers(nullptr);
  return code;
}

// OstrelUnReg: removes Ostrel's saved settings; no window of its own.

#include <QApplication>

#include "app/ports/program_titles.hpp"
#include "app/unreg/unreg_main.hpp"
#include "gui/qt/common/qt_message_box.hpp"
#include "gui/qt/common/qt_settings_store.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/common/qt_translations.hpp"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString title = ostrel::ToQString(ostrel::kUnRegTitle);
  QApplication::setApplicationName(title);
  ostrel::InstallQtTranslations(app);
  ostrel::QtSettingsStore settings;
  ostrel::QtMessageBox messages(title);
  return ostrel::UnRegMain(settings, messages);
}

// OstrelUnReg: removes Ostrel's saved settings; no window of its own.

#include <QApplication>

#include "app/data/program_titles.hpp"
#include "app/unreg/unreg_main.hpp"
#include "gui/qt/common/qt_arguments.hpp"
#include "gui/qt/common/qt_message_box.hpp"
#include "gui/qt/common/qt_settings_store.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/common/qt_translations.hpp"
#include "system/system_services.hpp"

int main(int argc, char* argv[]) {
  // A write beyond ulimit -f fails and is reported; it does not end the program.
  ostrel::IgnoreFileSizeSignal();
  ostrel::QtArguments arguments(argc, argv, "OstrelUnReg");
  QApplication app(arguments.Count(), arguments.Values());
  const QString title = ostrel::ToQString(ostrel::kUnRegTitle);
  QApplication::setApplicationName(title);
  ostrel::InstallQtTranslations(app);
  ostrel::QtSettingsStore settings;
  ostrel::QtMessageBox messages(title);
  return ostrel::UnRegMain(settings, messages);
}

// OstrelUnReg: removes Ostrel's saved settings; no window of its own.

#include <QApplication>

#include "platform/qt/common/qt_message_box.hpp"
#include "platform/qt/common/qt_settings_store.hpp"
#include "platform/qt/common/qt_translations.hpp"
#include "unreg/unreg_main.hpp"

int main(int argc, char* argv[]) {
  // Qt needs the application object before any widget, so it precedes the message box.
  QApplication app(argc, argv);
  const QString title = QStringLiteral("OstrelUnReg");
  QApplication::setApplicationName(title);
  ostrel::InstallQtTranslations(app);
  ostrel::QtSettingsStore settings;
  ostrel::QtMessageBox messages(title);
  // No event loop is started here; the result of UnRegMain becomes the exit code.
  return ostrel::UnRegMain(settings, messages);
}

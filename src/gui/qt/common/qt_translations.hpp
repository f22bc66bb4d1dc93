#pragma once

class QCoreApplication;

namespace ostrel {

// Qt's own texts (the buttons of message boxes and prompts, the file
// dialog) in the user's language, as the system's dialogs are on Windows:
// "はい(&Y)" and "キャンセル" for a Japanese user. Without the translation
// files (qt6-translations-l10n) they stay English.
void InstallQtTranslations(QCoreApplication& app);

}  // namespace ostrel

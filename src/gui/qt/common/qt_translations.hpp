#pragma once

class QCoreApplication;
class QTranslator;

namespace ostrel {

// Qt's own texts (the file dialog's labels and buttons, the causes Qt words
// itself) in Japanese whatever the user's locale, as the rest of the
// program speaks: "ファイル名(&N):" and "キャンセル". The buttons of message
// boxes and the input prompt get the program's captions in any case; the
// rest needs the translation files (qt6-translations-l10n) and stays
// English without them. Returns the translator installed (owned by `app`),
// or null when the files are missing.
QTranslator* InstallQtTranslations(QCoreApplication& app);

}  // namespace ostrel

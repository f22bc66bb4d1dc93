/*
 * Drives Qt message boxes, the input prompt, file dialogs, process launches and the entry dialog
 * as a user would, then compares what was shown with what the call returned. The dialog calls
 * block until their window closes, so a test first arms a callback with OnNextModal and then makes
 * the call. The callback copies what it needs from the open window into locals captured by
 * reference, then closes it; further checks follow once the call has returned. Successful launches
 * are proved by a marker file that the started program writes into a Sandbox directory. Changes to
 * the environment and to installed translators affect the whole process, so the tests that make
 * them also undo them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/browser_launch.hpp"
#include "app/data/shown_text.hpp"
#include "app/entry_commands.hpp"
#include "app/main_window_texts.hpp"
#include "app/ports/message_box.hpp"
#include "core/address_list.hpp"
#include "gui/qt/common/qt_message_box.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/common/qt_translations.hpp"
#include "gui/qt/qt_entry_dialog.hpp"
#include "gui/qt/qt_window_services.hpp"
#include "qt_test_support.hpp"
#include "support/call_log.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/sandbox.hpp"

namespace ostrel::testing {
namespace {

// Goes through UTF-16, the form QString stores, so no 8-bit encoding has to be named here.
QString QtPath(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

// A copy of what the box showed, taken while it was open, because the test cannot reach the box
// once MessageBox has returned. The starting format and icon are values that no test here expects,
// so a callback that did not run cannot pass for a match.
struct BoxSeen {
  QString title;
  QString text;
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Runs parallel to captions: the same index in both lists means the same button.
  QStringList buttons;
  QStringList captions;
  // Stays empty when the box has no default button.
  QString default_button;
};

// Names a button by its standard identity, not by its caption, so a test can check which buttons
// exist apart from the language they are labelled in. Any other button becomes "?", which makes
// the list comparison fail.
QString ButtonName(const QMessageBox& box, QAbstractButton* button) {
  switch (box.standardButton(button)) {
    case QMessageBox::Yes:
      return QStringLiteral("Yes");
    case QMessageBox::No:
      return QStringLiteral("No");
    case QMessageBox::Ok:
      return QStringLiteral("OK");
    default:
      return QStringLiteral("?");
  }
}

// Looks at the message box, then presses `key` in it.
void SeeBoxThenPress(BoxSeen& seen, Qt::Key key) {
  // Must be armed before MessageBox is called, since that call does not return until the box
  // closes. The key is copied, but seen is held by reference and has to outlive the call.
  OnNextModal([&seen, key](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // A failed ASSERT here leaves just this callback; the test body still carries on after the
    // blocking call.
    ASSERT_NE(box, nullptr);
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.format = box->textFormat();
    seen.icon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
      seen.buttons.append(ButtonName(*box, button));
      seen.captions.append(button->text());
    }
    if (QPushButton* def = box->defaultButton()) seen.default_button = ButtonName(*box, def);
    Activate(*box);
    // Comes last because the key closes the box, so everything has to be read before it.
    QTest::keyClick(box, key);
  });
}

TEST(QtMessageBoxTest, InformationWithOkShowsTheApplicationTitleWithoutATitle) {
  QtWindowServices services(QStringLiteral("Tamsarin"));
  BoxSeen seen;
  SeeBoxThenPress(seen, Qt::Key_Return);
  // The notice carries no title of its own, so the box falls back to the name the services were
  // built with.
  EXPECT_EQ(services.MessageBox(Notice(u"Ostrel Ver.1.1.0\r\n二行目")), Answer::Ok);
  EXPECT_EQ(seen.title, QStringLiteral("Tamsarin"));
  EXPECT_EQ(seen.text, QStringLiteral("Ostrel Ver.1.1.0\n二行目")) << "CR LF is one line break";
  EXPECT_EQ(seen.icon, QMessageBox::Information);
  EXPECT_EQ(seen.buttons, QStringList{"OK"});
  EXPECT_EQ(seen.captions, QStringList{"OK"});
}

TEST(QtMessageBoxTest, AGivenTitleIsShownAndTextIsNeverMarkup) {
  QtWindowServices services(QStringLiteral("Tamsarin"));
  BoxSeen seen;
  SeeBoxThenPress(seen, Qt::Key_Return);
  // The text contains real tags: read as rich text, it would lose them and show a bold word. The
  // plain text format checked below keeps them visible.
  EXPECT_EQ(services.MessageBox(Notice(u"<b>Netscape</b>形式へ変換終了", u"Ostrel")), Answer::Ok);
  EXPECT_EQ(seen.title, QStringLiteral("Ostrel"));
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.text, QStringLiteral("<b>Netscape</b>形式へ変換終了"));
}

TEST(QtMessageBoxTest, AQuestionHasTheDefaultItNamesAndEnterAnswersIt) {
  QtWindowServices services(QStringLiteral("Tamsarin"));
  struct Case {
    Answer default_answer;
    Qt::Key key;
    Answer answer;
  };
  // Escape means No whichever button is the default. The second row shows that it is not just
  // another way to press the default: the default is Yes, yet Escape gives No.
  const Case cases[] = {
      {Answer::Yes, Qt::Key_Return, Answer::Yes},
      {Answer::Yes, Qt::Key_Escape, Answer::No},
      {Answer::No, Qt::Key_Return, Answer::No},
      {Answer::No, Qt::Key_Escape, Answer::No},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "default " << (c.default_answer == Answer::Yes ? "Yes" : "No") << ", key " << c.key);
    BoxSeen seen;
    SeeBoxThenPress(seen, c.key);
    EXPECT_EQ(services.MessageBox(Question(u"データ：a　を削除してよろしいですか？", c.default_answer)),
              c.answer);
    // A question carries the same icon as a notice, not QMessageBox::Question.
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, (QStringList{"Yes", "No"}));
    // Japanese whatever the locale: Qt alone would say "&Yes" and "&No"
    // unless the user's locale is Japanese.
    EXPECT_EQ(seen.captions, (QStringList{"はい(&Y)", "いいえ(&N)"}));
    EXPECT_EQ(seen.default_button,
              c.default_answer == Answer::Yes ? QStringLiteral("Yes") : QStringLiteral("No"));
  }
  // A click on the other button answers that button.
  struct Click {
    Answer default_answer;
    QMessageBox::StandardButton button;
    Answer answer;
  };
  for (const Click& c :
       {Click{Answer::Yes, QMessageBox::No, Answer::No}, Click{Answer::No, QMessageBox::Yes, Answer::Yes}}) {
    // Capturing c by reference is sound because the callback runs inside the MessageBox call of
    // the same loop pass. The two rows click the button that is not the default, so an answer
    // taken from the default would fail.
    OnNextModal([&c](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      box->button(c.button)->click();
    });
    EXPECT_EQ(services.MessageBox(Question(u"?", c.default_answer)), c.answer);
  }
}

TEST(QtMessageBoxTest, TheRemoversBoxShowsItsOwnTitle) {
  // Uses QtMessageBox directly, without window services; the title comes from its own constructor.
  QtMessageBox messages(QStringLiteral("OstrelUnReg"));
  BoxSeen seen;
  SeeBoxThenPress(seen, Qt::Key_Return);
  EXPECT_EQ(messages.MessageBox(Notice(u"レジストリの削除が完了しました。")), Answer::Ok);
  EXPECT_EQ(seen.title, QStringLiteral("OstrelUnReg"));
  EXPECT_EQ(seen.text, QStringLiteral("レジストリの削除が完了しました。"));
}

// --- The input prompt -----------------------------------------------------------

struct PromptCase {
  const char* name;
  // Acts on the open dialog and has to close it, or InputBox would not return.
  std::function<void(QInputDialog*)> user;
  // No value means the prompt was cancelled; an empty string means OK was given on an empty field.
  // Callers rely on telling the two apart.
  std::optional<std::u16string> expected;
};

TEST(QtInputBoxTest, OkGivesTheTextAndCancelIsToldApart) {
  QtWindowServices services(QStringLiteral("Tamsarin"));
  const PromptCase cases[] = {
      {"OK unchanged", [](QInputDialog* d) { d->accept(); }, u"/usr/bin/firefox"},
      {"OK on an emptied field",
       [](QInputDialog* d) {
         // The field starts with the initial path, so it has to be emptied first; Return then
         // gives an empty string, not the missing value that Cancel gives.
         d->findChild<QLineEdit*>()->clear();
         QTest::keyClick(d->findChild<QLineEdit*>(), Qt::Key_Return);
       },
       u""},
      {"typed",
       [](QInputDialog* d) {
         QLineEdit* edit = d->findChild<QLineEdit*>();
         edit->clear();
         // The quotes and the spaces must come back exactly as typed: the prompt does not split or
         // unquote a command line.
         QTest::keyClicks(edit, QStringLiteral("\"/opt/my browser/bin\" --new"));
         QTest::keyClick(edit, Qt::Key_Return);
       },
       u"\"/opt/my browser/bin\" --new"},
      {"Cancel", [](QInputDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, std::nullopt},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that nothing read in an earlier case can satisfy the checks of a
    // later one.
    QString title, label, initial;
    QStringList captions;
    OnNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QInputDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      label = dialog->labelText();
      initial = dialog->textValue();
      for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        captions.append(button->text());
      Activate(*dialog);
      // Runs after the title, label, text and captions are read, because the user action closes
      // the dialog.
      c.user(dialog);
    });
    EXPECT_EQ(services.InputBox(u"ブラウザのパスを入力してください。", u"/usr/bin/firefox"), c.expected);
    EXPECT_EQ(title, QStringLiteral("Tamsarin"));
    EXPECT_EQ(label, QStringLiteral("ブラウザのパスを入力してください。"));
    EXPECT_EQ(initial, QStringLiteral("/usr/bin/firefox"));
    // The order of the buttons is not under test, so it is made fixed: "OK" sorts before the
    // katakana caption because Latin letters have lower code units.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"OK", "キャンセル"}));
  }
}

// --- The save dialog ------------------------------------------------------------

class QtSaveDialogTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so files written by one test do not turn up in
  // another test's folder listing.
  Sandbox dir_;
  QtWindowServices services_{QStringLiteral("Tamsarin")};
};

TEST_F(QtSaveDialogTest, OpensOnTheLastPathWithTheFilterAndReplacesWithoutAsking) {
  // One file matches the filter and one does not, so a listing of old.htm alone shows that the
  // pattern is applied. The matching file is also the one to be replaced.
  WriteBytes(dir_ / "old.htm", "old");
  WriteBytes(dir_ / "notes.txt", "x");
  const std::filesystem::path chosen = dir_ / "old.htm";
  QString directory, name, filter;
  QStringList listed;
  int boxes_opened = 0;
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    directory = dialog->directory().absolutePath();
    // This is the object name of the name field inside Qt's own widget file dialog. A native
    // platform dialog has no such child to find.
    name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    filter = dialog->selectedNameFilter();
    // The filter's pattern is one Qt understands: only matching files show.
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    // The model addresses files by index; the rows below this folder's index are the entries the
    // dialog lists.
    const QModelIndex folder = files->index(QtPath(dir_.path()));
    // QFileSystemModel reads a folder in the background, so the rows may not be there yet when the
    // dialog opens.
    EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount(folder) > 0; }));
    for (int r = 0; r < files->rowCount(folder); ++r)
      listed.append(files->fileName(files->index(r, 0, folder)));
    // A question before replacing would be a second modal box.
    OnNextModal([&](QWidget* second) {
      // Armed from inside the first callback, before Return is pressed, because the first one has
      // been used up by the file dialog itself.
      auto* question = qobject_cast<QMessageBox*>(second);
      if (question == nullptr) return;
      ++boxes_opened;
      // Answers Yes, or closes the box if it has no such button, so that an unwanted question
      // shows up as a failed count instead of leaving the test stuck.
      if (QAbstractButton* yes = question->button(QMessageBox::Yes)) {
        yes->click();
      } else {
        question->close();
      }
    });
    // Return is pressed on the suggested name as it stands, which picks the existing old.htm.
    QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
  });
  // The bar separates the caption from the pattern: "Netscape Bookmark(*.htm)" is what the dialog
  // shows, "*.htm" is what it matches. The second argument is a full path, which supplies both the
  // starting folder and the suggested name.
  const std::optional<std::u16string> path =
      services_.ShowSave(u"Netscape Bookmark(*.htm)|*.htm", chosen.u16string());
  EXPECT_EQ(path, chosen.u16string());
  EXPECT_EQ(directory, QtPath(dir_.path()));
  EXPECT_EQ(name, QStringLiteral("old.htm"));
  EXPECT_EQ(filter, QStringLiteral("Netscape Bookmark(*.htm)"));
  EXPECT_EQ(listed, QStringList{QStringLiteral("old.htm")});
  QTest::qWait(50);  // room for a question box to show up
  EXPECT_EQ(boxes_opened, 0);
}

TEST_F(QtSaveDialogTest, ANameWithoutExtensionIsUsedAsTypedAndCancelIsNoPath) {
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Replaces the suggested first.adr. The typed name has no extension, and the result must be
    // "bookmarks" in the starting folder, without ".adr" added from the filter.
    name->setText(QStringLiteral("bookmarks"));
    QTest::keyClick(name, Qt::Key_Return);
  });
  // The file is not created; the path is just a suggestion for the dialog.
  const std::u16string start = (dir_ / "first.adr").u16string();
  EXPECT_EQ(services_.ShowSave(u"Opera Address(*.adr)|*.adr", start), (dir_ / "bookmarks").u16string());

  // Rejecting the dialog is what Cancel does, and it must give no value rather than an empty path.
  OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(services_.ShowSave(u"Opera Address(*.adr)|*.adr", start), std::nullopt);
}

// --- The open dialog --------------------------------------------------------------

TEST_F(QtSaveDialogTest, TheOpenDialogOpensInTheFolderWithTheFilterAndGivesTheChosenFile) {
  // The chosen file has to exist, since the dialog accepts existing files only; notes.txt is there
  // to be filtered out.
  WriteBytes(dir_ / "Address-2026-12-19.adr", "a,,,\r\n");
  WriteBytes(dir_ / "notes.txt", "x");
  QString directory, filter;
  QStringList listed;
  bool existing_only = false;
  OnNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    directory = dialog->directory().absolutePath();
    filter = dialog->selectedNameFilter();
    // The two properties are checked together: ExistingFile refuses names that are not there, and
    // AcceptOpen makes it an open dialog, not a save dialog.
    existing_only = dialog->fileMode() == QFileDialog::ExistingFile &&
                    dialog->acceptMode() == QFileDialog::AcceptOpen;
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    const QModelIndex folder = files->index(QtPath(dir_.path()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount(folder) > 0; }));
    for (int r = 0; r < files->rowCount(folder); ++r)
      listed.append(files->fileName(files->index(r, 0, folder)));
    QLineEdit* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setText(QStringLiteral("Address-2026-12-19.adr"));
    QTest::keyClick(name, Qt::Key_Return);
  });
  // The start argument is a folder here, unlike in ShowSave, where it is a file path, so no file
  // name is suggested.
  const std::optional<std::u16string> path = services_.ShowOpen(kBackupFilter, dir_.path().u16string());
  EXPECT_EQ(path, (dir_ / "Address-2026-12-19.adr").u16string());
  EXPECT_EQ(directory, QtPath(dir_.path()));
  EXPECT_EQ(filter, QStringLiteral("アドレスファイル (*.adr)"));
  EXPECT_EQ(listed, QStringList{QStringLiteral("Address-2026-12-19.adr")});
  EXPECT_TRUE(existing_only) << "only a file that exists can be chosen";

  OnNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ(services_.ShowOpen(kBackupFilter, dir_.path().u16string()), std::nullopt);
}

// --- Process launch and the entry dialog ------------------------------------------

TEST(QtStartProcessTest, StartsDetachedAndReportsAFailure) {
  Sandbox dir;
  QtWindowServices services(QStringLiteral("Tamsarin"));
  const std::filesystem::path marker = dir / "started";
  std::u16string error;
  LaunchCommand command;
  // With "sh -c", the argument after the script becomes $0 and the next one $1, so the shell
  // writes the URL into the marker file. If the URL were split at its spaces, $1 would be "a" and
  // the marker would not appear.
  command.argv = {u"/bin/sh", u"-c", u"echo \"$0\" > \"$1\"", u"http://example.jp/ a b", marker.u16string()};
  ASSERT_TRUE(services.StartProcess(command, error)) << ToUtf8(error);
  // The program runs detached, so StartProcess returns before it is done. The shell creates the
  // file for the redirection before echo fills it, so waiting for it to exist is not enough; it
  // must also have content.
  EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(marker) && !ReadBytes(marker).empty(); }));
  EXPECT_EQ(ReadBytes(marker), "http://example.jp/ a b\n") << "each argument arrives whole";

  // An empty argument list has no program to run, and must be reported as a failure with its own
  // message.
  command.argv.clear();
  error.clear();
  EXPECT_FALSE(services.StartProcess(command, error));
  EXPECT_EQ(error, u"起動するプログラムがありません。");
}

// xdg-open as the browser path opens the URL in the system's default
// browser: here the one $BROWSER names (xdg-open's choice outside a
// desktop session), a script that writes down what it got.
TEST(QtStartProcessTest, XdgOpenAsTheBrowserPathOpensTheDefaultBrowser) {
  Sandbox dir;
  const std::filesystem::path marker = dir / "opened";
  const std::filesystem::path browser = dir / "default-browser";
  // Writes to a ".part" file and renames it, so the marker appears with its full content. The wait
  // below can therefore test for existence alone.
  WriteBytes(browser,
             "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"$OSTREL_MARKER.part\" && mv \"$OSTREL_MARKER.part\" "
             "\"$OSTREL_MARKER\"\n");
  // Without the execute permission the script could not be started as a browser.
  std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
      << "xdg-open is missing: install xdg-utils";

  // Outside any desktop session, so that xdg-open asks $BROWSER.
  const char* const kSession[] = {
      "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "DISPLAY",
      "WAYLAND_DISPLAY",     "BROWSER",         "OSTREL_MARKER"};
  // An absent value stands for a variable that was not set, which is different from one set to an
  // empty string; each has to be restored as it was.
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved;
  for (const char* name : kSession) {
    // The value is read before the variable is removed.
    saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qunsetenv(name);
  }
  // The environment holds bytes, so the path is put into the encoding Qt uses for file names.
  qputenv("BROWSER", QFile::encodeName(QtPath(browser)));
  qputenv("OSTREL_MARKER", QFile::encodeName(QtPath(marker)));

  const std::u16string url = u"http://example.jp/a b?q=1&r=2";
  std::u16string reason;
  FaultyFileOps files;
  // The URL contains a space and an ampersand, which would be split or cut short if a shell were
  // to read it unquoted.
  const std::optional<LaunchCommand> command =
      BuildLaunchCommand(u"xdg-open", url, files, reason, LaunchPlatform::Posix);
  ASSERT_TRUE(command);
  QtWindowServices services(QStringLiteral("Tamsarin"));
  std::u16string error;
  const bool started = services.StartProcess(*command, error);
  // The wait is skipped when the start failed, and allows up to 20 seconds, as xdg-open has to run
  // and find the browser first.
  const bool opened = started && QTest::qWaitFor([&] { return std::filesystem::exists(marker); }, 20000);
  // The environment is restored before the ASSERT lines below, because a failing ASSERT returns at
  // once and would leave the changes in place for later tests.
  for (const auto& [name, value] : saved) {
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  ASSERT_TRUE(started) << ToUtf8(error);
  ASSERT_TRUE(opened) << "the default browser never got the URL";
  EXPECT_EQ(ReadBytes(marker), "http://example.jp/a b?q=1&r=2\n") << "the URL arrives whole";
}

// Why a start failed is told in Japanese, as the file layer tells causes,
// whatever the locale and whether Qt's own translations are there: Qt's
// words would be "execv: Permission denied" or the C library's text in the
// user's language.
TEST(QtStartProcessTest, AFailureIsToldWithItsCauseInJapanese) {
  Sandbox dir;
  WriteBytes(dir / "no exec bit", "#!/bin/sh\n");
  // Has the execute permission but no format the system can run, which keeps this cause apart from
  // the missing permission of the file before it.
  WriteBytes(dir / "no program", "\x01\x02 neither a program nor a script");
  std::filesystem::permissions(dir / "no program", std::filesystem::perms::owner_all);
  // Each row makes the start fail in its own way. A folder counts as denied access, as a folder
  // cannot be executed. The last row asks for a path below a regular file, so the path itself
  // breaks off before any program is looked up.
  const struct {
    std::filesystem::path program;
    std::u16string_view cause;
  } cases[] = {
      {dir / "no such browser", u"ファイルまたはフォルダーが見つかりません。"},
      {dir / "no exec bit", u"アクセスが拒否されました。"},
      {dir.path(), u"アクセスが拒否されました。"},
      {dir / "no program", u"実行できる形式のファイルではありません。"},
      {dir / "no exec bit" / "below", u"パスの途中にフォルダーでないものがあります。"},
  };
  QtWindowServices services(QStringLiteral("Tamsarin"));
  for (QTranslator* translator : {static_cast<QTranslator*>(nullptr), InstallQtTranslations(*qApp)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.program.string() + (translator != nullptr ? " with Qt's translations" : ""));
      LaunchCommand command;
      command.argv = {c.program.u16string(), u"http://example.jp/"};
      std::u16string error;
      EXPECT_FALSE(services.StartProcess(command, error));
      // The bare cause is expected, without the program's path or a prefix, so a caller can put it
      // into its own message.
      EXPECT_EQ(error, c.cause) << ToUtf8(error);
    }
    if (translator != nullptr) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
  }
}

// Qt's own texts (the file dialog's) in Japanese whatever the locale.
TEST(QtTranslationsTest, QtsOwnTextsAreJapaneseWhateverTheLocale) {
  // With no translator installed, translate returns the source text itself, which shows that the
  // Japanese below comes from InstallQtTranslations.
  const QString english = QCoreApplication::translate("QFileDialog", "File &name:");
  ASSERT_EQ(english, QStringLiteral("File &name:")) << "no translation installed before";
  QTranslator* translator = InstallQtTranslations(*qApp);
  ASSERT_NE(translator, nullptr) << "qtbase_ja.qm is missing: install qt6-translations-l10n";
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("ファイル名(&N):"));
  // A second context is checked because the captions of standard buttons are looked up under
  // another name than the file dialog's texts.
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
  // The caller owns the translator. It is removed before it is deleted, so that later tests find
  // Qt untranslated again.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

TEST(QtEntryDialogServiceTest, ANewDialogIsHiddenAndEmptyAboveTheOwner) {
  QWidget owner;
  QtWindowServices services(QStringLiteral("Tamsarin"), &owner);
  // Declared after owner and so destroyed before it. The dialog is also a child of owner, and a Qt
  // parent deletes the children it still has, so the dialog must be gone first.
  const std::unique_ptr<EntryDialogView> view = services.CreateEntryDialog();
  // The service hands out the toolkit-neutral EntryDialogView; the cast reaches the widget behind
  // it to check visibility and parent.
  auto* dialog = dynamic_cast<QtEntryDialog*>(view.get());
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->parentWidget(), &owner);
  for (EditField field : {EditField::Name, EditField::URL, EditField::Category, EditField::Comment}) {
    EXPECT_EQ(view->Text(field), u"");
  }
}

// An entry of megabytes (an imported link's title) opens in the real
// dialog: the name's box shows its start read-only, Enter is OK at once,
// and the row keeps the whole name. A box given all of it would shape the
// whole line on its first paint and never get to the key.
TEST(QtEntryDialogServiceTest, AFieldOfMegabytesOpensByItsStartReadOnlyAndOkKeepsItWhole) {
  QWidget owner;
  QtWindowServices services(QStringLiteral("Tamsarin"), &owner);
  // Two characters plus 8,388,608 times "n" make 8,388,610 UTF-16 units, far more than a box could
  // usefully show.
  const std::u16string name = u"名前" + std::u16string(8 * 1024 * 1024, u'n');
  AddressList list;
  AddressRow& row = list.Add(AddressEntry{name, u"http://example.jp/", u"分類", u"メモ"});
  // EditEntry is handed the list and no row, so the selection tells it which entry to edit.
  list.Select(&row);
  // Shows that the callback ran. Without it, a dialog that did not open would leave the list
  // unchanged and the checks at the end would still pass.
  bool opened = false;
  OnNextModal([&](QWidget* modal) {
    auto* dialog = dynamic_cast<QtEntryDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    opened = true;
    // The dialog must be on screen before it is drawn and given a key.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QLineEdit* box = dialog->Box(EditField::Name);
    EXPECT_TRUE(box->isReadOnly());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the long text.
    EXPECT_TRUE(ToU16(box->text()) == ShownText(name));
    EXPECT_FALSE(dialog->Box(EditField::URL)->isReadOnly());
    box->repaint();  // drawn, as the user sees it
    // Return goes to the read-only box itself, which must still let it through as OK.
    QTest::keyClick(box, Qt::Key_Return);
  });
  EditEntry(list, services);
  EXPECT_TRUE(opened);
  // Rows are counted from 1, so the single row is Item(1); SubItems(1) is its URL.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_TRUE(list.Item(1).Text() == name) << "the whole name, unchanged (not printed: megabytes)";
  EXPECT_EQ(list.Item(1).SubItems(1), u"http://example.jp/");
}

// Like any new window, the entry dialog and the prompt open where the
// window system places them, not centred over the main window as a Qt
// dialog would place itself.
TEST(QtDialogPlacementTest, TheEntryDialogAndThePromptOpenWhereNewWindowsGo) {
  // The owner in the middle of the screen, where a dialog centred over it
  // fits without being pushed aside.
  QWidget owner(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  QRect place(0, 0, 200, 267);
  place.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
  owner.setGeometry(place);
  owner.show();
  // The owner has to be shown first, because its frame on the screen is what the dialogs'
  // positions are measured against.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QtWindowServices services(QStringLiteral("Tamsarin"), &owner);
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  // In the first case the temporary dialog lives until the end of the full expression, and so for
  // as long as ShowModal runs.
  const Case cases[] = {
      {"the entry dialog", [&] { services.CreateEntryDialog()->ShowModal(); }},
      {"the prompt",
       [&] { static_cast<void>(services.InputBox(u"ブラウザのパスを入力してください。", u"")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A default QRect is null, so a frame still null after the call means that the callback did
    // not run.
    QRect frame;
    QRect available;
    OnNextModal([&](QWidget* modal) {
      frame = modal->frameGeometry();
      available = modal->screen()->availableGeometry();
      // Hiding a QDialog ends its modal loop, so the blocking call returns. The frame is read
      // before that, while the dialog is still in place.
      modal->hide();
    });
    c.open();
    ASSERT_FALSE(frame.isNull()) << "no dialog opened";
    // Manhattan length adds the horizontal and vertical distances between the two centres: an
    // offset of 60 and 30 gives 90 and fails, while 80 and 40 gives 120 and passes. The margin
    // rules out a dialog that is only slightly off centre.
    EXPECT_GT((frame.center() - owner.frameGeometry().center()).manhattanLength(), 100)
        << "centred over the owner at " << frame.x() << "," << frame.y();
    // Tests the top-left corner alone, so a dialog reaching past the right or bottom edge still
    // passes.
    EXPECT_TRUE(available.contains(frame.topLeft())) << "off the screen at " << frame.x() << "," << frame.y();
  }
}

}  // namespace
}  // namespace ostrel::testing

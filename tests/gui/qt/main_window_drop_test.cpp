// Drops onto the real Qt main window as the program composes it: the real
// dialogs and message boxes, the system's files, and drop events carrying
// real MIME data, delivered where the pointer is (the list's rows).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <string>

#include "app/frm_main.hpp"
#include "core/address_list.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/qt_entry_dialog.hpp"
#include "gui/qt/qt_main_window.hpp"
#include "gui/qt/qt_window_services.hpp"
#include "qt_test_support.hpp"
#include "support/list_fixtures.hpp"
#include "support/fake_clock.hpp"
#include "support/memory_settings_store.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel::testing {
namespace {

// Move and link are on offer beside copy, so the check for copy in DragOver tests a choice the
// window makes, not the only action it could take.
constexpr Qt::DropActions kBrowserActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

// Each test sends its drag events straight to the list's viewport and lets the window and form act
// on them. A dialog opens only after the drop has returned, so a test gives its answer to
// OnNextModal first, then calls Drop, then runs the event loop until the list holds the expected
// count.
class DropRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.Bind(&form_);
    form_.Form_Load();
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }
  // The form is declared after the window and so destroyed before it; unbinding here keeps the
  // window from holding a pointer to a form that is gone.
  void TearDown() override { window_.Bind(nullptr); }

  // A scroll area's drag and drop events arrive at its viewport, not at the view or the window
  // around it.
  QWidget* Rows() { return window_.list_view().viewport(); }

  // A drag that enters over the rows; returns whether it was taken.
  bool DragOver(const QMimeData& mime) {
    QDragEnterEvent enter(QPoint(20, 20), kBrowserActions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Rows(), &enter);
    // Qt sends moves only where the enter was accepted, so a refused enter ends the drag here.
    if (!enter.isAccepted()) return false;
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction) << "the source keeps what it gave";
    QDragMoveEvent move(QPoint(30, 30), kBrowserActions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Rows(), &move);
    return move.isAccepted();
  }
  // The drag, then the drop; the drop returns before any dialog opens.
  void Drop(const QMimeData& mime) {
    ASSERT_TRUE(DragOver(mime));
    QDropEvent drop(QPointF(30, 30), kBrowserActions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Rows(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // sendEvent returns once the handler has run, so a dialog still open here would have been
    // opened by the drop itself.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the drop itself opens nothing";
  }

  Sandbox dir_;
  AddressList list_;
  MemorySettingsStore settings_;
  QtMainWindow window_{list_};
  QtWindowServices services_{QStringLiteral("Ostrel"), &window_};
  FakeClock clock_;
  // The form is built from the members above it and must stay last. Its data file lies in the
  // sandbox, although the file operations are the system's.
  FrmMain form_{{list_, window_, services_, settings_, SystemFileOps(), SystemCodec(), dir_ / "Address.adr", clock_}};
};

TEST_F(DropRunTest, ALinkFromABrowserOpensTheAddDialogFilledInAndOkAddsIt) {
  QMimeData mime;
  const QString moz = QStringLiteral("https://www.example.org/page\nExample ページ");
  // The length is given in bytes, two for each UTF-16 unit: the title's 11 units make 22 bytes.
  // Without it the text would end at the first zero byte, inside the first letter.
  mime.setData(QStringLiteral("text/x-moz-url"),
               QByteArray(reinterpret_cast<const char*>(moz.utf16()), moz.size() * 2));
  mime.setData(QStringLiteral("text/uri-list"), "https://www.example.org/page\r\n");
  mime.setText(QStringLiteral("https://www.example.org/page"));
  mime.setHtml(QStringLiteral("<a href=\"https://www.example.org/page\">Example ページ</a>"));

  QString caption, name, url;
  // The fields are copied out before the click, as OK ends the dialog; the locals captured by
  // reference must outlive the wait below.
  OnNextModal([&](QWidget* modal) {
    caption = modal->windowTitle();
    name = modal->findChild<QLineEdit*>(QStringLiteral("txtName"))->text();
    url = modal->findChild<QLineEdit*>(QStringLiteral("txtURL"))->text();
    modal->findChild<QPushButton*>(QStringLiteral("Command1"))->click();  // OK
  });
  Drop(mime);
  // Waiting runs the event loop, which lets the dialog open; it ends as soon as the entry is in
  // the list, or after ten seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return list_.Count() == 1; }, 10000));
  EXPECT_EQ(caption, QStringLiteral("アドレス追加"));
  EXPECT_EQ(name, QStringLiteral("Example ページ"));
  EXPECT_EQ(url, QStringLiteral("https://www.example.org/page"));
  EXPECT_EQ(Entries(list_),
            (std::vector<AddressEntry>{{u"Example ページ", u"https://www.example.org/page", u"", u""}}));
}

TEST_F(DropRunTest, ABookmarkFileAsksOnceAndYesAddsItsEntries) {
  const std::filesystem::path file =
      std::filesystem::path(OSTREL_TEST_DATA_DIR) / "bookmarks-browser-export.html";
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(ToQString(file.u16string()))});

  QString question;
  OnNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    question = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  Drop(mime);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list_.Count() == 5; }, 10000));
  EXPECT_TRUE(question.startsWith(QStringLiteral("5件のブックマークを追加しますか？"))) << Utf8(question);
  EXPECT_TRUE(question.contains(QStringLiteral("1件はスキップします"))) << Utf8(question);
  // In the list's order, by name, as the rows show them.
  EXPECT_EQ(window_.list_view().model()->rowCount(), 5);
  EXPECT_EQ(list_.Item(1).Text(), u"\"Quoted\" title");
  bool found = false;
  // Positions count from 1. The entry is searched for, so the test does not depend on where its
  // Japanese name sorts.
  for (std::int32_t i = 1; i <= list_.Count(); ++i) {
    if (list_.Item(i).Entry() == AddressEntry{u"ニュース <速報>", u"https://news.example.jp/?a=1&b=2",
                                              u"ニュース", u"毎朝読む, コメント付き"})
      found = true;
  }
  EXPECT_TRUE(found) << "the entry in its folder, with its description";
}

TEST_F(DropRunTest, WhatHoldsNoLinkIsRefusedAtTheDragAlready) {
  QMimeData image;
  image.setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n", 6));
  EXPECT_FALSE(DragOver(image));
  QMimeData words;
  words.setText(QStringLiteral("some words, no link"));
  EXPECT_FALSE(DragOver(words));
  // This drop is sent although the drag was refused, to show that the drop handler turns the words
  // away by itself.
  QDropEvent drop(QPointF(30, 30), kBrowserActions, &words, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Rows(), &drop);
  // Dialogs open from the event loop, so checking at once would miss one still queued.
  QTest::qWait(50);
  EXPECT_EQ(list_.Count(), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "ignored without a message";
}

}  // namespace
}  // namespace ostrel::testing

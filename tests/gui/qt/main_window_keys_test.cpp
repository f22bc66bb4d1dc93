// The real Qt main window driven from the keyboard: key presses reach the
// list as the user gives them (to the focus widget of the active window),
// and the popup menu, the dialogs and the boxes they open are answered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QTest>

#include "main_window_fixture.hpp"
#include "qt_test_support.hpp"

namespace ostrel::testing {
namespace {

class KeysTest : public MainWindowTest {
 protected:
  void SetUp() override {
    LoadAndShow();
    Add(u"Alpha", u"http://a/");
    Add(u"Banana", u"http://b/", u"果物", u"黄色");
    Add(u"Cherry", u"http://c/");
    Activate(window_);
    ASSERT_EQ(QApplication::focusWidget(), &window_.list_view()) << "the list has the focus";
  }
  // A key as the user presses it: to the widget that has the focus.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  void SelectRow(std::int32_t position) {
    list_.Select(&list_.Item(position));
    window_.list_view().ShowListSelection();
  }
  // The global rectangle of a row.
  QRect RowRect(std::int32_t position) {
    AddressListView& view = window_.list_view();
    const QRect r = view.visualRect(view.address_model().IndexOf(list_.Item(position)));
    return QRect(view.viewport()->mapToGlobal(r.topLeft()), r.size());
  }
};

TEST_F(KeysTest, TheMenuKeyOpensThePopupBelowTheSelectedRowAndItsAccessKeysWork) {
  SelectRow(2);
  QPoint menu_at;
  OnNextPopup([&](QMenu* menu) {
    EXPECT_EQ(menu, &window_.popup_menu());
    menu_at = menu->pos();
    QTest::keyClick(menu, Qt::Key_T);  // 常時最前面表示(&T)
  });
  Press(Qt::Key_Menu);
  EXPECT_TRUE(window_.MenuChecked(MenuItem::mnuAlwaysTopWindow)) << "the access key chose the item";
  const QRect row = RowRect(2);
  EXPECT_EQ(menu_at.x(), row.left());
  EXPECT_EQ(menu_at.y(), row.bottom() + 1) << "the menu leaves its row in sight";
}

TEST_F(KeysTest, ShiftF10WithoutASelectionOpensThePopupAtTheListsTopLeft) {
  QPoint menu_at;
  OnNextPopup([&](QMenu* menu) {
    menu_at = menu->pos();
    QTest::keyClick(menu, Qt::Key_V);  // バージョン情報(&V)
  });
  Press(Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(menu_at, window_.list_view().mapToGlobal(QPoint(0, 0)));
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_TRUE(services_.messages[0].text.starts_with(u"Ostrel Ver."));
}

TEST_F(KeysTest, TheSystemsKeyboardContextMenuOpensThePopupOnceForOneMenuKey) {
  QSignalSpy shown(&window_.popup_menu(), &QMenu::aboutToShow);
  OnNextPopup([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
  QWidget* list = QApplication::focusWidget();
  // X11 sends a keyboard context menu event after the Menu key's press.
  QTest::keyPress(list, Qt::Key_Menu);
  QContextMenuEvent after_the_key(QContextMenuEvent::Keyboard, QPoint(1, 1), list->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(list, &after_the_key);
  QTest::keyRelease(list, Qt::Key_Menu);
  EXPECT_EQ(shown.count(), 1);
  // One on its own (from anywhere but that key) opens the menu.
  OnNextPopup([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
  QContextMenuEvent alone(QContextMenuEvent::Keyboard, QPoint(1, 1), list->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(list, &alone);
  EXPECT_EQ(shown.count(), 2);
  // The pointer's context menu event is not a second menu after the right press.
  QContextMenuEvent pointer(QContextMenuEvent::Mouse, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(window_.list_view().viewport(), &pointer);
  EXPECT_EQ(shown.count(), 2);
  EXPECT_TRUE(services_.messages.empty()) << "Escape chose nothing";
  EXPECT_TRUE(services_.dialogs.empty());
}

TEST_F(KeysTest, EnterDeleteInsertAndF2RunTheirCommands) {
  SelectRow(2);
  Press(Qt::Key_Return);  // as a double click: no browser is set
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, u"ブラウザが指定されていません。");

  services_.dialog_scripts.push_back(DialogScript{{}, DialogButton::Cancel});
  Press(Qt::Key_F2);
  ASSERT_EQ(services_.dialogs.size(), 1u);
  EXPECT_EQ(services_.dialogs[0]->caption, u"アドレス編集");
  EXPECT_EQ(services_.dialogs[0]->set_by_caller.at(EditField::Category), u"果物");

  services_.dialog_scripts.push_back(Typed(u"Date", u"http://d/", u"", u""));
  Press(Qt::Key_Insert);
  ASSERT_EQ(services_.dialogs.size(), 2u);
  EXPECT_EQ(services_.dialogs[1]->caption, u"アドレス追加");
  EXPECT_EQ(list_.Count(), 4);

  SelectRow(2);
  services_.message_answers.push_back(Answer::Yes);
  Press(Qt::Key_Delete);
  ASSERT_EQ(services_.messages.size(), 2u);
  EXPECT_EQ(services_.messages[1].text, u"データ：Banana　を削除してよろしいですか？");
  EXPECT_EQ(list_.Count(), 3);
  EXPECT_EQ(list_.Item(2).Text(), u"Cherry");

  // The keypad's Enter is Enter too; with a modifier the keys are not the list's.
  Press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(services_.messages.size(), 3u);
  Press(Qt::Key_Delete, Qt::ControlModifier);
  Press(Qt::Key_F2, Qt::AltModifier);
  EXPECT_EQ(services_.messages.size(), 3u);
  EXPECT_EQ(services_.dialogs.size(), 2u);
  EXPECT_EQ(list_.Count(), 3);
}

TEST_F(KeysTest, CtrlZUndoesAndCtrlYOrCtrlShiftZRedoWithTheEntrySelectedWhereItSorts) {
  QAction* undo = window_.MenuAction(MenuItem::mnuUndo);
  ASSERT_NE(undo, nullptr);
  EXPECT_FALSE(undo->isEnabled()) << "nothing to undo yet";
  SelectRow(2);
  services_.message_answers.push_back(Answer::Yes);
  Press(Qt::Key_Delete);
  ASSERT_EQ(list_.Count(), 2);
  EXPECT_TRUE(undo->isEnabled());

  AddressListView& view = window_.list_view();
  const auto shown_selection = [&]() -> std::u16string {
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    if (rows.size() != 1) return u"(" + std::u16string(1, static_cast<char16_t>(u'0' + rows.size())) + u")";
    return std::u16string(view.address_model().RowAt(rows.first())->Text());
  };
  Press(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(list_.Count(), 3);
  EXPECT_EQ(list_.Item(2).Entry(), (AddressEntry{u"Banana", u"http://b/", u"果物", u"黄色"}));
  EXPECT_EQ(shown_selection(), u"Banana") << "the entry brought back is selected in the view";
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(services_.messages.size(), 1u) << "the undo asked nothing";

  Press(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(list_.Count(), 2);
  Press(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(list_.Count(), 3);
  Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(list_.Count(), 2);
  EXPECT_EQ(list_.Item(2).Text(), u"Cherry");

  // The menu item, by its access key, undoes as the key does.
  OnNextPopup([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_U); });
  Press(Qt::Key_Menu);
  EXPECT_EQ(list_.Count(), 3);
}

TEST_F(KeysTest, AnAddedOrBroughtBackEntryIsScrolledIntoView) {
  for (int i = 0; i < 300; ++i) Add(u"row " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
  AddressListView& view = window_.list_view();
  view.scrollToTop();
  services_.dialog_scripts.push_back(Typed(u"zzz last", u"http://z/", u"", u""));
  Press(Qt::Key_Insert);
  ASSERT_EQ(list_.Item(list_.Count()).Text(), u"zzz last");
  const QModelIndex added = view.address_model().IndexOf(list_.Item(list_.Count()));
  EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(added))) << "scrolled to the end";
  EXPECT_TRUE(view.selectionModel()->isRowSelected(added.row(), QModelIndex()));

  // Deleted at the end, then brought back from the top of the list.
  services_.message_answers.push_back(Answer::Yes);
  Press(Qt::Key_Delete);
  view.scrollToTop();
  Press(Qt::Key_Z, Qt::ControlModifier);
  const QModelIndex back = view.address_model().IndexOf(list_.Item(list_.Count()));
  EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(back)));
  EXPECT_TRUE(view.selectionModel()->isRowSelected(back.row(), QModelIndex()));

  // An edit that moves the selected row from the top to the end follows it.
  view.scrollToTop();
  SelectRow(1);
  services_.dialog_scripts.push_back(Typed(u"zzzz moved", u"http://a/", u"", u""));
  Press(Qt::Key_F2);
  const QModelIndex moved = view.address_model().IndexOf(list_.Item(list_.Count()));
  ASSERT_EQ(list_.Item(list_.Count()).Text(), u"zzzz moved");
  EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(moved)));
  EXPECT_TRUE(view.selectionModel()->isRowSelected(moved.row(), QModelIndex()));
}

TEST_F(KeysTest, TypedLettersSelectTheNextRowWhoseNameStartsWithThem) {
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ch"));
  ASSERT_NE(list_.SelectedItem(), nullptr);
  EXPECT_EQ(list_.SelectedItem()->Text(), u"Cherry");
  EXPECT_TRUE(services_.messages.empty()) << "letters are no commands";
}

}  // namespace
}  // namespace ostrel::testing

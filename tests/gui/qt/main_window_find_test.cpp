// The find field of the real Qt window, driven through the keys as the user
// gives them (to the focus widget of the active window): Ctrl+F, typing,
// Down, Enter, Escape, and the list's commands on the rows shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QTest>

#include "main_window_fixture.hpp"
#include "qt_test_support.hpp"

namespace ostrel::testing {
namespace {

class FindKeysTest : public MainWindowTest {
 protected:
  void SetUp() override {
    static_cast<void>(settings_.Save(u"Tamsarin", u"Browse", u"Path", u"/usr/bin/browser"));
    LoadAndShow();
    guide_ = &Add(u"ガイド", u"https://guide.example/", u"旅行");
    news_ = &Add(u"ニュース", u"https://news.example/", u"ﾆｭｰｽ", u"毎朝");
    weather_ = &Add(u"天気予報", u"https://tenki.example/", u"ニュース");
    Activate(window_);
    ASSERT_EQ(QApplication::focusWidget(), &window_.list_view());
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  // ASCII as key presses; anything else as an input method gives it, one
  // committed string.
  void Type(const QString& text) {
    bool ascii = true;
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(QApplication::focusWidget(), text);
      return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(QApplication::focusWidget(), &commit);
  }
  int ShownRows() { return window_.list_view().model()->rowCount(); }
  AddressRow* ShownRow(int r) {
    return window_.list_view().address_model().RowAt(window_.list_view().model()->index(r, 0));
  }
  FindField& Field() { return window_.find_field(); }

  AddressRow* guide_;
  AddressRow* news_;
  AddressRow* weather_;
};

TEST_F(FindKeysTest, CtrlFOpensTheFieldAtTheBottomWithTheFocusAndItsName) {
  const int list_height = window_.list_view().height();
  Press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(Field().isVisible());
  EXPECT_EQ(QApplication::focusWidget(), &Field());
  EXPECT_EQ(Field().accessibleName(), QStringLiteral("検索"));
  EXPECT_EQ(Field().Count(), QStringLiteral("3/3"));
  EXPECT_EQ(Field().geometry().bottom(), window_.contentsRect().bottom());
  EXPECT_EQ(window_.list_view().geometry().bottom() + 1, Field().geometry().top());
  EXPECT_LT(window_.list_view().height(), list_height);
  EXPECT_EQ(window_.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
}

TEST_F(FindKeysTest, TypingShowsTheMatchesAndDownSelectsTheFirstInTheList) {
  window_.list_view().header()->resizeSection(1, 211);
  Press(Qt::Key_F, Qt::ControlModifier);
  Type(QStringLiteral("にゅーす"));
  ASSERT_EQ(ShownRows(), 2);
  EXPECT_EQ(ShownRow(0), news_);
  EXPECT_EQ(ShownRow(1), weather_);
  EXPECT_EQ(Field().Count(), QStringLiteral("2/3"));
  EXPECT_EQ(window_.list_view().header()->sectionSize(1), 211) << "typing keeps the widths";
  Press(Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), &window_.list_view());
  EXPECT_EQ(list_.SelectedItem(), news_);
  // The list's own Down moves among the shown rows, and Delete deletes
  // the entry under the selection.
  Press(Qt::Key_Down);
  ASSERT_EQ(list_.SelectedItem(), weather_);
  services_.message_answers.push_back(Answer::Yes);
  Press(Qt::Key_Delete);
  ASSERT_EQ(list_.Count(), 2);
  EXPECT_EQ(list_.Item(1).Text(), u"ガイド");
  EXPECT_EQ(list_.Item(2).Text(), u"ニュース");
  EXPECT_EQ(Field().Count(), QStringLiteral("1/2"));
}

TEST_F(FindKeysTest, EnterOpensTheFirstShownRow) {
  Press(Qt::Key_F, Qt::ControlModifier);
  Type(QStringLiteral("TENKI"));
  Press(Qt::Key_Return);
  ASSERT_EQ(services_.launches.size(), 1u);
  EXPECT_EQ(services_.launches[0].argv.back(), u"https://tenki.example/");
}

TEST_F(FindKeysTest, EscapeHidesTheFieldAndShowsEveryRowWithTheSelectionKept) {
  Press(Qt::Key_F, Qt::ControlModifier);
  Type(QStringLiteral("ﾆｭｰｽ 毎朝"));
  ASSERT_EQ(ShownRows(), 1);
  Press(Qt::Key_Down);
  Press(Qt::Key_Escape);  // from the list
  EXPECT_FALSE(Field().isVisible());
  EXPECT_EQ(ShownRows(), 3);
  EXPECT_EQ(list_.SelectedItem(), news_);
  EXPECT_EQ(window_.list_view().selectionModel()->selectedRows().value(0).row(), 1);
  EXPECT_EQ(QApplication::focusWidget(), &window_.list_view());
  // Opened again, the field is empty; Escape from it closes it too.
  Press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(Field().text().isEmpty());
  Type(QStringLiteral("zzz"));
  EXPECT_EQ(ShownRows(), 0);
  Press(Qt::Key_Escape);
  EXPECT_EQ(ShownRows(), 3);
  EXPECT_EQ(list_.SelectedItem(), news_);
}

TEST_F(FindKeysTest, TheMenuItemOpensTheField) {
  OnNextPopup([&](QMenu* menu) { QTest::keyClick(menu, Qt::Key_F); });  // 検索(&F)
  Press(Qt::Key_Menu);
  EXPECT_TRUE(Field().isVisible());
  // The popup took the window's activation; it comes back through the
  // event loop after the popup closed, and only then has the window a
  // focus widget. Before the menu the focus was on the list, so the wait
  // ends only once the field has been given it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &Field(); }));
  EXPECT_EQ(QApplication::focusWidget(), &Field());
}

}  // namespace
}  // namespace ostrel::testing

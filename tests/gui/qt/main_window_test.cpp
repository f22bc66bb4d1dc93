/*
 * Drives the main window through simulated clicks, drags, key presses and close requests, then
 * compares its geometry, flags, menu, list and stored settings with fixed expectations. The
 * fixture owns the window, its form, the list model, the settings, a call log and scripted message
 * answers. Settings must be put in before LoadAndShow, because the window takes its placement from
 * them while loading. Popup menus block the call that opens them, so a test schedules the user's
 * action first and opens the menu afterwards. Closing runs the unload handler, which either saves
 * and emits Unloaded or keeps the window open.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "app/data/main_window_data.hpp"
#include "app/data/twips.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "main_window_fixture.hpp"
#include "qt_test_support.hpp"

namespace ostrel::testing {
namespace {

// Gives the nearest whole pixel at 15 twips to the pixel, so 3000 becomes 200 and 4000 (266.67)
// becomes 267.
int Px(int twips) { return PixelsFromTwips(twips); }

// Checks the flags and icon a first start gives, with no saved settings to change them.
TEST_F(MainWindowTest, IsAFramelessToolWindowWithAnIconOfItsOwn) {
  LoadAndShow();
  const Qt::WindowFlags flags = window_.windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  // The type is compared as a whole because Qt::Tool shares bits with other window types: a plain
  // window would pass a test by bit mask.
  EXPECT_EQ(window_.windowType(), Qt::Tool) << "a tool window has no taskbar button";
  EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint) << "not topmost on a first start";
  EXPECT_FALSE(window_.windowIcon().isNull());
  EXPECT_FALSE(window_.windowIcon().pixmap(16, 16).isNull());
  EXPECT_FALSE(window_.windowIcon().pixmap(32, 32).isNull());
  EXPECT_TRUE(window_.windowTitle().isEmpty()) << "no caption text";
}

// With nothing saved, the defaults of 100, 100, 3000 and 4000 twips give a frame at (7, 7) of 200
// by 267 pixels.
TEST_F(MainWindowTest, FirstStartPlacesTheWindowAtTheDefaultTwips) {
  LoadAndShow();
  // 100 twips is 6.67 pixels: the nearest whole pixel is 7.
  EXPECT_EQ(window_.frameGeometry(), QRect(Px(100), Px(100), Px(3000), Px(4000)));
  // Reading goes back from whole pixels, so 7 pixels give 105 twips and not the 100 that was asked
  // for. 3000 is a multiple of 15 and survives exactly.
  EXPECT_EQ(window_.Left(), 105.0f);
  EXPECT_EQ(window_.Width(), 3000.0f);
  EXPECT_FALSE(window_.MenuChecked(MenuItem::mnuAlwaysTopWindow));
  EXPECT_EQ(window_.list_view().geometry(), window_.contentsRect()) << "the list covers the client area";
}

// The setters round to pixels and the getters multiply back, so a value may shift once but must
// not drift when it is saved and restored repeatedly. The window is not loaded or shown here:
// placement works without that.
TEST_F(MainWindowTest, PlacementInTwipsRoundTrips) {
  struct Case {
    float set;
    float read;  // the nearest whole pixel, in twips
  };
  // 1507 twips are 100.47 pixels and round down to 100 (1500), while 1508 are 100.53 and round up
  // to 101 (1515). Negative positions are kept for places left of or above the origin, and round
  // symmetrically: -100 is -6.67 pixels, so -7 and -105.
  const Case positions[] = {{1500, 1500}, {100, 105},     {1507, 1500}, {1508, 1515},
                            {7, 0},       {-1500, -1500}, {-100, -105}};
  for (const Case& c : positions) {
    SCOPED_TRACE(c.set);
    window_.SetLeft(c.set);
    window_.SetTop(c.set);
    EXPECT_EQ(window_.Left(), c.read);
    EXPECT_EQ(window_.Top(), c.read);
    // What is saved comes back unchanged at the next start.
    window_.SetLeft(window_.Left());
    // Feeding the value read back into the setter must be a fixed point: 105 twips are exactly 7
    // pixels and read as 105 again.
    window_.SetTop(window_.Top());
    EXPECT_EQ(window_.Left(), c.read);
    EXPECT_EQ(window_.Top(), c.read);
  }
  // The minimum size is taken from the window, so these expectations follow it if it changes.
  const float min_width = TwipsFromPixels(window_.minimumWidth());
  const float min_height = TwipsFromPixels(window_.minimumHeight());
  // Sizes, unlike positions, have a lower bound: 100 twips would be 7 pixels and -3000 is
  // negative, so both end at the minimum.
  const Case sizes[] = {{3000, 3000}, {4000, 4005}, {1508, 1515}, {100, min_width}, {-3000, min_width}};
  for (const Case& c : sizes) {
    SCOPED_TRACE(c.set);
    window_.SetWidth(c.set);
    window_.SetHeight(c.set);
    EXPECT_EQ(window_.Width(), c.read);
    // A read value equal to min_width marks a clamped row. The same number is set for width and
    // height, but the two minimums may differ, so the height is then held against its own.
    EXPECT_EQ(window_.Height(), c.read == min_width ? min_height : c.read);
    window_.SetWidth(window_.Width());
    EXPECT_EQ(window_.Width(), c.read);
  }
}

// Follows a placement through a whole run: stored twips to pixels at load, a move and resize in
// pixels, and twips again at close.
TEST_F(MainWindowTest, ASavedPlacementIsRestoredAndSavedBackAtClose) {
  settings_.Put(u"Tamsarin", u"Window", u"Top", u"1500");
  settings_.Put(u"Tamsarin", u"Window", u"Left", u"3000");
  settings_.Put(u"Tamsarin", u"Window", u"Width", u"4500");
  settings_.Put(u"Tamsarin", u"Window", u"Height", u"6000");
  LoadAndShow();
  // QRect takes left before top: 3000 and 1500 twips are 200 and 100 pixels, 4500 by 6000 are 300
  // by 400.
  EXPECT_EQ(window_.frameGeometry(), QRect(200, 100, 300, 400));
  window_.move(250, 150);
  window_.resize(320, 410);
  window_.close();
  // The move to (250, 150) and the size of 320 by 410 pixels are stored times 15: top 150 gives
  // 2250, width 320 gives 4800.
  EXPECT_EQ(settings_.Value(u"Tamsarin", u"Window", u"Top"), u"2250");
  EXPECT_EQ(settings_.Value(u"Tamsarin", u"Window", u"Left"), u"3750");
  EXPECT_EQ(settings_.Value(u"Tamsarin", u"Window", u"Width"), u"4800");
  EXPECT_EQ(settings_.Value(u"Tamsarin", u"Window", u"Height"), u"6150");
}

TEST_F(MainWindowTest, TheListCoversTheClientAreaAfterEverySizing) {
  LoadAndShow();
  // The sizes make the window taller, wider and then small and square, so a list that followed
  // just one dimension would fail. Expectations come from the client area itself, not from the
  // requested size.
  for (QSize size : {QSize(200, 267), QSize(420, 120), QSize(64, 64)}) {
    window_.resize(size);
    const QRect client = window_.contentsRect();
    EXPECT_EQ(window_.list_view().geometry(), client) << size.width() << "x" << size.height();
    EXPECT_EQ(window_.ClientWidth(), TwipsFromPixels(client.width()));
    EXPECT_EQ(window_.ClientHeight(), TwipsFromPixels(client.height()));
    // The border that sizes the window is all around the list.
    EXPECT_EQ(client, window_.rect().adjusted(QtMainWindow::kBorder, QtMainWindow::kBorder,
                                              -QtMainWindow::kBorder, -QtMainWindow::kBorder));
  }
}

// Changing window flags through QWidget::setWindowFlags hides the widget and may replace its
// native window. This test requires the toggle to avoid that, so the place, the size and the
// native id must survive.
TEST_F(MainWindowTest, AlwaysOnTopTogglesInPlaceAndKeepsPlaceAndSize) {
  LoadAndShow();
  const QRect before = window_.frameGeometry();
  const WId id = window_.winId();
  // The item starts unchecked, so three clicks go on, off and on again, which covers both
  // directions and a repeat.
  for (bool expected : {true, false, true}) {
    form_->mnuAlwaysTopWindow_Click();
    EXPECT_EQ(window_.MenuChecked(MenuItem::mnuAlwaysTopWindow), expected);
    EXPECT_EQ(bool(window_.windowFlags() & Qt::WindowStaysOnTopHint), expected);
    ASSERT_NE(window_.windowHandle(), nullptr);
    // The widget keeps its own copy of the flags, apart from those of the native window. Both are
    // checked, since changing one alone would leave the widget's answer and the real stacking at
    // odds.
    EXPECT_EQ(bool(window_.windowHandle()->flags() & Qt::WindowStaysOnTopHint), expected);
    EXPECT_TRUE(window_.isVisible()) << "the window was not hidden to change its stacking";
    EXPECT_EQ(window_.winId(), id) << "nor re-created";
    EXPECT_EQ(window_.frameGeometry(), before);
    EXPECT_TRUE(window_.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window_.windowType(), Qt::Tool);
  }
}

// The setting is stored as the text "True" and must reach both the menu mark and the native window
// while loading, without a click.
TEST_F(MainWindowTest, ASavedAlwaysTopStartsTopmost) {
  settings_.Put(u"Tamsarin", u"Window", u"AlwaysTop", u"True");
  LoadAndShow();
  EXPECT_TRUE(window_.MenuChecked(MenuItem::mnuAlwaysTopWindow));
  EXPECT_TRUE(window_.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
}

TEST_F(MainWindowTest, ColumnsHaveTheirCaptionsAndWidths) {
  LoadAndShow();
  QHeaderView* header = window_.list_view().header();
  ASSERT_EQ(header->count(), 4);
  // The literal pixels pin the widths themselves, and the comparison with the column table below
  // pins the conversion from twips. They add up to 353, more than the 200 pixels of the default
  // window.
  const int expected_px[] = {66, 113, 67, 107};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(header->sectionSize(i), expected_px[i]) << i;
    EXPECT_EQ(header->sectionSize(i), Px(kListColumns[i].width_twips));
    EXPECT_EQ(window_.list_view().model()->headerData(i, Qt::Horizontal).toString(),
              ToQString(kListColumns[i].caption));
  }
  EXPECT_FALSE(header->stretchLastSection()) << "the last column keeps its width";
  EXPECT_TRUE(header->sectionsClickable());
}

// The two rows are ordered oppositely by name and by comment, so the first row tells which column
// was sorted: "b" has comment "1", "a" has comment "2".
TEST_F(MainWindowTest, AHeaderClickSortsByThatColumn) {
  LoadAndShow();
  Add(u"b", u"", u"", u"1");
  Add(u"a", u"", u"", u"2");
  QHeaderView* header = window_.list_view().header();
  // Clicks the middle of a section. The viewport position includes the header's scroll offset, and
  // the event goes to the viewport because that is the widget receiving the header's mouse input.
  const auto click = [&](int section) {
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  };
  click(3);  // コメント
  EXPECT_EQ(list_.SortKey(), 3);
  EXPECT_EQ(list_.Item(1).Text(), u"b");
  click(0);  // 登録名
  EXPECT_EQ(list_.SortKey(), 0);
  EXPECT_EQ(list_.Item(1).Text(), u"a");
  // A second click must not reverse the order, unlike the usual header behaviour of toggling
  // between ascending and descending.
  click(0);
  EXPECT_EQ(list_.Item(1).Text(), u"a") << "the same header twice gives the same order";
}

// --- The popup menu -----------------------------------------------------------

TEST_F(MainWindowTest, ThePopupMenuHoldsTheItemsInOrder) {
  LoadAndShow();
  const QList<QAction*> actions = window_.popup_menu().actions();
  // The sizes must match before the loop, which uses one index for both the table and the actions.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(kPopupMenu.size()));
  for (std::size_t i = 0; i < kPopupMenu.size(); ++i) {
    const MenuEntry& entry = kPopupMenu[i];
    const QAction* action = actions[static_cast<qsizetype>(i)];
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_EQ(action->objectName().toStdString(), entry.name);
    EXPECT_EQ(action->isSeparator(), entry.IsSeparator());
    // Separators are compared by name and kind; the checks below concern items that can be chosen.
    if (entry.IsSeparator()) continue;
    EXPECT_EQ(action->text(), ToQString(entry.caption)) << "the caption keeps its access key";
    EXPECT_TRUE(action->shortcut().isEmpty());
    EXPECT_EQ(action->isEnabled(), !entry.greyed_at_start) << "only mnuUndo starts greyed";
    EXPECT_TRUE(action->isVisible());
    EXPECT_EQ(action->isChecked(), false) << "nothing is checked on a first start";
    // Looking an item up by its id must give the very action shown in the menu, or marks and
    // greying would be applied to a different object.
    EXPECT_EQ(window_.MenuAction(entry.id), action);
  }
}

TEST_F(MainWindowTest, TheMenuReturnsTheItemChosenByItsAccessKeyAndLeavesTheMarkToTheHandlers) {
  LoadAndShow();
  // The mark is set beforehand so that choosing this item with T would visibly clear it if Qt
  // toggled the checkable action by itself. Toggling there as well as in the click handler would
  // cancel out.
  window_.SetMenuChecked(MenuItem::mnuAlwaysTopWindow, true);
  struct Case {
    Qt::Key key;
    MenuItem expected;
  };
  const Case cases[] = {{Qt::Key_A, MenuItem::mnuAdd},
                        {Qt::Key_D, MenuItem::mnuDelete},
                        {Qt::Key_T, MenuItem::mnuAlwaysTopWindow},
                        {Qt::Key_P, MenuItem::mnuOperaConv},
                        {Qt::Key_N, MenuItem::mnuNetscapeConv},
                        {Qt::Key_X, MenuItem::mnuExit},
                        {Qt::Key_Escape, MenuItem::None}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.expected));
    // PopupMenu does not return until the menu closes, so the key press is scheduled before the
    // call. The captured case outlives it for the same reason.
    OnNextPopup([&c, this](QMenu* menu) {
      EXPECT_EQ(menu, &window_.popup_menu());
      EXPECT_TRUE(window_.MenuAction(MenuItem::mnuAlwaysTopWindow)->isChecked()) << "the check mark shows";
      QTest::keyClick(menu, c.key);
    });
    // The choice comes back as a return value, and Escape gives None, so a caller can tell a
    // dismissed menu from a chosen item.
    EXPECT_EQ(window_.PopupMenu(), c.expected);
    EXPECT_TRUE(window_.MenuChecked(MenuItem::mnuAlwaysTopWindow))
        << "picking an item does not flip the mark";
  }
}

// Rows are added on both sides of "b", so selecting the first or last row by mistake would show.
// The reference to "b" is used after "c" is added, which relies on rows keeping their address as
// the list grows.
TEST_F(MainWindowTest, ARightPressSelectsTheRowThenOpensTheMenuWhoseItemRuns) {
  LoadAndShow();
  Add(u"a");
  AddressRow& b = Add(u"b");
  Add(u"c");
  const AddressRow* selected_when_open = nullptr;
  OnNextPopup([&](QMenu* menu) {
    // The selection is recorded while the menu is open, since checking it afterwards could not
    // tell whether it was made before or after the menu appeared.
    selected_when_open = list_.SelectedItem();
    QTest::keyClick(menu, Qt::Key_T);
  });
  QTest::mousePress(Viewport(), Qt::RightButton, {}, RowPoint(b));
  QTest::mouseRelease(Viewport(), Qt::RightButton, {}, RowPoint(b));
  EXPECT_EQ(selected_when_open, &b);
  EXPECT_TRUE(window_.MenuChecked(MenuItem::mnuAlwaysTopWindow)) << "the chosen item's handler ran";
  EXPECT_EQ(window_.list_view().selectionModel()->selectedRows().size(), 1);
}

TEST_F(MainWindowTest, ARightPressOnAnEmptyListOpensTheFullMenu) {
  LoadAndShow();
  int enabled = 0;
  OnNextPopup([&](QMenu* menu) {
    // The boolean adds one for each enabled action that is not a separator.
    for (const QAction* action : menu->actions()) enabled += !action->isSeparator() && action->isEnabled();
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  QTest::mousePress(Viewport(), Qt::RightButton, {}, EmptyPoint());
  QTest::mouseRelease(Viewport(), Qt::RightButton, {}, EmptyPoint());
  EXPECT_EQ(enabled, 10) << "every item but mnuUndo, with nothing to undo";
  EXPECT_EQ(list_.SelectedItem(), nullptr);
}

// --- Moving and sizing with the pointer ---------------------------------------

class PointerTest : public MainWindowTest {
 protected:
  // The start frame is taken after the window is shown, so drags are measured from its real
  // placement.
  void SetUp() override {
    LoadAndShow();
    Add(u"a");
    start_ = window_.frameGeometry();
  }
  QRect start_;
};

TEST_F(PointerTest, ALeftOrMiddleDragOnTheListMovesTheWindow) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
    SCOPED_TRACE(button == Qt::LeftButton ? "left" : "middle");
    // Taken anew for each button, because the previous drag has left the window 30 pixels right
    // and 20 down.
    const QRect before = window_.frameGeometry();
    const QPoint press(40, 40);
    QTest::mousePress(Viewport(), button, {}, press);
    EXPECT_TRUE(window_.dragging());
    QTest::mouseMove(Viewport(), press + QPoint(30, 20));
    EXPECT_EQ(window_.frameGeometry(), before.translated(30, 20));
    // The window has moved under the pointer, so the old local point now means another place on
    // the screen. The release point is therefore worked out from the pointer's global position.
    QTest::mouseRelease(Viewport(), button, {}, Viewport()->mapFromGlobal(QCursor::pos()));
    EXPECT_FALSE(window_.dragging());
    // After the release the pointer moves alone.
    QTest::mouseMove(Viewport(), QPoint(5, 5));
    EXPECT_EQ(window_.frameGeometry(), before.translated(30, 20));
    EXPECT_EQ(window_.size(), before.size());
  }
}

// A press starts a possible drag, so a plain click must end that state again without shifting the
// window by even a pixel.
TEST_F(PointerTest, APressAndReleaseWithoutMovingLeavesTheWindowWhereItWas) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
    QTest::mouseClick(Viewport(), button, {}, QPoint(40, 40));
    EXPECT_EQ(window_.frameGeometry(), start_);
    EXPECT_FALSE(window_.dragging());
  }
}

TEST_F(PointerTest, ALeftPressSelectsTheRowAndADoubleClickReachesDblClick) {
  AddressRow& row = list_.Item(1);
  // The first click of a double click is a press and release of its own.
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, RowPoint(row));
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, RowPoint(row));
  EXPECT_EQ(list_.SelectedItem(), &row);
  EXPECT_EQ(window_.frameGeometry(), start_);
  // No browser path: the handler says so, which shows that DblClick ran.
  ASSERT_EQ(services_.messages.size(), 1u);
  EXPECT_EQ(services_.messages[0].text, u"ブラウザが指定されていません。");
}

TEST_F(PointerTest, AMiddlePressDoesNotOpenTheMenuNorSelect) {
  QTest::mouseClick(Viewport(), Qt::MiddleButton, {}, RowPoint(list_.Item(1)));
  // The fixture's row was added without being selected, so a null selection shows that the middle
  // press left it alone.
  EXPECT_EQ(list_.SelectedItem(), nullptr);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// From a window of 200 by 267 pixels, pulling the right edge by (-25, 50) gives 175 by 267: the
// movement along the edge is ignored. Pulling the top down by 20 keeps the bottom in place and
// leaves a height of 247.
TEST_F(PointerTest, TheBorderSizesTheWindowAndStopsAtTheMinimumSize) {
  const QRect r = start_;
  struct Case {
    QPoint press;  // in the window
    QPoint delta;
    QRect expected;
  };
  // When the top left corner is pulled too far, the opposite corner must stay fixed instead of the
  // window being pushed along. QRect::right() is left + width - 1, hence the + 1 in that
  // expectation.
  const QSize min = window_.minimumSize();
  const Case cases[] = {
      {{r.width() - 2, r.height() - 2}, {30, 40}, QRect(r.topLeft(), r.size() + QSize(30, 40))},
      {{r.width() - 2, r.height() / 2}, {-25, 50}, QRect(r.topLeft(), r.size() - QSize(25, 0))},
      {{r.width() / 2, 1}, {10, 20}, r.adjusted(0, 20, 0, 0)},
      {{1, r.height() / 2}, {-15, 0}, r.adjusted(-15, 0, 0, 0)},
      {{1, 1},
       {5000, 5000},
       QRect(r.right() + 1 - min.width(), r.bottom() + 1 - min.height(), min.width(), min.height())},
      {{r.width() - 2, r.height() - 2}, {-5000, -5000}, QRect(r.topLeft(), min)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.press.x() << "," << c.press.y());
    // Each case starts again from the same rectangle. A frame rectangle can be used as geometry
    // here because the window is frameless and the two coincide.
    window_.setGeometry(r);
    QTest::mousePress(&window_, Qt::LeftButton, {}, c.press);
    QTest::mouseMove(&window_, c.press + c.delta);
    QTest::mouseRelease(&window_, Qt::LeftButton, {}, window_.mapFromGlobal(QCursor::pos()));
    EXPECT_EQ(window_.geometry(), c.expected);
    EXPECT_EQ(window_.list_view().geometry(), window_.contentsRect()) << "the list follows the sizing";
  }
}

// A corner reaches further along the edge than the border is thick: a point on the left edge 10
// pixels below the top still sizes both ways, while the middle of the edge sizes one way. Inside
// the window no edge is reported, which leaves presses there free to move it.
TEST_F(PointerTest, BorderEdgesAndCornersAreFoundWhereThePointerIs) {
  const int w = window_.width();
  const int h = window_.height();
  EXPECT_EQ(window_.EdgesAt({w / 2, h / 2}), Qt::Edges());
  EXPECT_EQ(window_.EdgesAt({0, h / 2}), Qt::LeftEdge);
  EXPECT_EQ(window_.EdgesAt({w - 1, h / 2}), Qt::RightEdge);
  EXPECT_EQ(window_.EdgesAt({w / 2, 0}), Qt::TopEdge);
  EXPECT_EQ(window_.EdgesAt({w / 2, h - 1}), Qt::BottomEdge);
  EXPECT_EQ(window_.EdgesAt({0, 10}), Qt::LeftEdge | Qt::TopEdge) << "near a corner";
  EXPECT_EQ(window_.EdgesAt({w - 10, h - 1}), Qt::RightEdge | Qt::BottomEdge);
}

// --- Closing ------------------------------------------------------------------

TEST_F(MainWindowTest, ClosingSavesOnceAndTellsThatTheWindowIsGone) {
  LoadAndShow();
  Add(u"名前", u"http://example.jp/", u"カテゴリ", u"コメント");
  QSignalSpy unloaded(&window_, &QtMainWindow::Unloaded);
  // Entries from loading are dropped so that the count covers the close alone.
  log_.Clear();
  window_.close();
  EXPECT_FALSE(window_.isVisible());
  EXPECT_TRUE(window_.unloaded());
  EXPECT_EQ(unloaded.count(), 1);
  EXPECT_EQ(log_.Starting("settings.Save").size(), 5u);
  EXPECT_FALSE(ReadBytes(dir_ / "Address.adr").empty());
  window_.close();
  EXPECT_EQ(log_.Starting("settings.Save").size(), 5u) << "a second close saves nothing again";
  EXPECT_EQ(unloaded.count(), 1);
}

// The menu's Exit goes through the form's handler and must end in the same unload as closing the
// window directly.
TEST_F(MainWindowTest, ExitUnloadsTheWindow) {
  LoadAndShow();
  QSignalSpy unloaded(&window_, &QtMainWindow::Unloaded);
  form_->mnuExit_Click();
  EXPECT_EQ(unloaded.count(), 1);
  EXPECT_FALSE(window_.isVisible());
}

TEST_F(MainWindowTest, TheWindowStaysOpenWhenTheUnloadHandlerKeepsIt) {
  LoadAndShow();
  // The file cannot be saved: the handler asks, and No keeps the window
  // open.
  rig_.files.Fail(FileOp::Replace);
  QSignalSpy unloaded(&window_, &QtMainWindow::Unloaded);
  // The question is asked inside close(), so its answer has to be queued before the call.
  services_.message_answers.push_back(Answer::No);
  window_.close();
  EXPECT_TRUE(window_.isVisible());
  EXPECT_FALSE(window_.unloaded());
  EXPECT_EQ(unloaded.count(), 0);
  // The refused close must leave the window able to close later: with Yes it goes despite the
  // failed save, and Unloaded is emitted this once.
  services_.message_answers.push_back(Answer::Yes);
  window_.close();
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(unloaded.count(), 1);
}

}  // namespace
}  // namespace ostrel::testing

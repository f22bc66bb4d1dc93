#include "gui/qt/address_list_view.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/data/accessible_names.hpp"
#include "app/data/main_window_data.hpp"
#include "core/address_list.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "qt_test_support.hpp"

namespace ostrel::testing {
namespace {

// lsvAddress alone: what it reports and how its selection follows the list.
class AddressListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(400, 300);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }

  AddressRow& Add(std::u16string name, std::u16string category = u"") {
    AddressRow& row = list_.Add(std::move(name));
    row.SetSubItems(2, std::move(category));
    return row;
  }
  QPoint PointOf(const AddressRow& row) {
    return view_.visualRect(view_.address_model().IndexOf(row)).center();
  }
  // The row the view shows as selected, or nullptr.
  AddressRow* ViewSelection() {
    const QModelIndexList rows = view_.selectionModel()->selectedRows();
    if (rows.size() > 1) ADD_FAILURE() << "more than one row selected";
    return rows.isEmpty() ? nullptr : view_.address_model().RowAt(rows.first());
  }

  AddressList list_;
  AddressFilter shown_{list_};
  AddressListView view_{shown_};
};

TEST_F(AddressListViewTest, TheColumnHeadersAreNamedForScreenReaders) {
  Add(u"a");
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view_);
  ASSERT_NE(accessible, nullptr);
  QStringList headers;
  for (int i = 0; i < accessible->childCount(); ++i) {
    QAccessibleInterface* child = accessible->child(i);
    if (child != nullptr && child->role() == QAccessible::ColumnHeader)
      headers << child->text(QAccessible::Name);
  }
  QStringList expected;
  for (const ColumnSpec& column : kListColumns) expected << ToQString(AccessibleName(column.caption));
  EXPECT_EQ(headers, expected);
}

TEST_F(AddressListViewTest, EveryPressIsReportedWithItsButtonNumber) {
  Add(u"a");
  QSignalSpy downs(&view_, &AddressListView::MouseDown);
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
    QTest::mouseClick(view_.viewport(), button, {}, QPoint(30, 200));
  }
  ASSERT_EQ(downs.count(), 3);
  EXPECT_EQ(downs[0][0].toInt(), kLeftButton);
  EXPECT_EQ(downs[1][0].toInt(), kMiddleButton);
  EXPECT_EQ(downs[2][0].toInt(), kRightButton);
  EXPECT_EQ(downs[0][1].toPoint(), view_.viewport()->mapToGlobal(QPoint(30, 200)))
      << "where the button went down";
}

TEST_F(AddressListViewTest, ADoubleClickIsReportedOnceAfterThePressOfItsFirstClick) {
  AddressRow& row = Add(u"a");
  QSignalSpy downs(&view_, &AddressListView::MouseDown);
  QSignalSpy doubles(&view_, &AddressListView::DblClick);
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, PointOf(row));
  QTest::mouseDClick(view_.viewport(), Qt::LeftButton, {}, PointOf(row));
  EXPECT_EQ(downs.count(), 1);
  EXPECT_EQ(doubles.count(), 1);
}

TEST_F(AddressListViewTest, AHeaderClickIsReportedWithItsOneBasedIndex) {
  QSignalSpy clicks(&view_, &AddressListView::ColumnClick);
  QHeaderView* header = view_.header();
  for (int section : {2, 0, 3}) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  }
  ASSERT_EQ(clicks.count(), 3);
  EXPECT_EQ(clicks[0][0].toInt(), 3);
  EXPECT_EQ(clicks[1][0].toInt(), 1);
  EXPECT_EQ(clicks[2][0].toInt(), 4);
}

TEST_F(AddressListViewTest, LeftAndRightPressesSelectTheRowUnderThePointerAndMiddleOnesDoNot) {
  AddressRow& a = Add(u"a");
  AddressRow& b = Add(u"b");
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, PointOf(a));
  EXPECT_EQ(list_.SelectedItem(), &a);
  QTest::mouseClick(view_.viewport(), Qt::RightButton, {}, PointOf(b));
  EXPECT_EQ(list_.SelectedItem(), &b);
  QTest::mouseClick(view_.viewport(), Qt::MiddleButton, {}, PointOf(a));
  EXPECT_EQ(list_.SelectedItem(), &b);
  EXPECT_EQ(ViewSelection(), &b);
}

TEST_F(AddressListViewTest, TheKeyboardMovesTheSelectionOfTheList) {
  AddressRow& a = Add(u"a");
  AddressRow& b = Add(u"b");
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, PointOf(a));
  Activate(view_);
  QTest::keyClick(&view_, Qt::Key_Down);
  EXPECT_EQ(list_.SelectedItem(), &b);
}

TEST_F(AddressListViewTest, TheSelectionStaysOnItsEntryAcrossResortsEditsAndRemovals) {
  AddressRow& b = Add(u"b", u"3");
  AddressRow& a = Add(u"a", u"2");
  AddressRow& c = Add(u"c", u"1");
  QTest::mouseClick(view_.viewport(), Qt::LeftButton, {}, PointOf(b));
  ASSERT_EQ(list_.SelectedItem(), &b);

  list_.SetSortKey(2);  // b moves from the middle to the end
  EXPECT_EQ(b.Index(), 3);
  EXPECT_EQ(ViewSelection(), &b);
  EXPECT_EQ(list_.SelectedItem(), &b);

  b.SetSubItems(2, u"0");  // and to the front
  EXPECT_EQ(b.Index(), 1);
  EXPECT_EQ(ViewSelection(), &b);

  list_.Remove(c.Index());  // another row leaves
  EXPECT_EQ(ViewSelection(), &b);
  EXPECT_EQ(list_.SelectedItem(), &b);

  // The selected row leaves: the view selects its neighbour, as a list view
  // with one selected row does, and the list knows it.
  list_.Remove(b.Index());
  EXPECT_EQ(list_.SelectedItem(), &a);
  EXPECT_EQ(ViewSelection(), &a);
  list_.Remove(a.Index());
  EXPECT_EQ(list_.SelectedItem(), nullptr);
  EXPECT_EQ(ViewSelection(), nullptr);
}

// Counts the paint events of the widgets it watches.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(std::initializer_list<QWidget*> widgets) : widgets_(widgets) {
    for (QWidget* widget : widgets_) widget->installEventFilter(this);
  }
  ~PaintCounter() override {
    for (QWidget* widget : widgets_) widget->removeEventFilter(this);
  }
  int Of(const QWidget* widget) const { return counts_.value(widget); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts_[static_cast<QWidget*>(watched)];
    return false;
  }

 private:
  std::vector<QWidget*> widgets_;
  QHash<const QWidget*, int> counts_;
};

TEST_F(AddressListViewTest, AResortPaintsTheRowsAgainAndNothingElseOfTheView) {
  for (int i = 0; i < 200; ++i) Add(u"row " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)),
                                    std::u16string(1, static_cast<char16_t>(u'z' - i % 26)));
  // Narrower than its columns: both scroll bars are shown.
  view_.resize(250, 300);
  view_.doItemsLayout();
  QApplication::processEvents();  // the scroll bars are shown by a queued call
  ASSERT_TRUE(view_.verticalScrollBar()->isVisible());
  ASSERT_TRUE(view_.horizontalScrollBar()->isVisible());
  view_.verticalScrollBar()->setValue(50);
  view_.repaint();  // nothing is left to paint from before the re-sort
  QApplication::processEvents();
  const QModelIndex top_before = view_.indexAt(QPoint(1, 1));
  PaintCounter paints({&view_, view_.viewport(), view_.verticalScrollBar(), view_.horizontalScrollBar()});

  list_.SetSortKey(2);
  // The rows area is painted again, with the rows in their new order...
  QDeadlineTimer deadline(10'000);
  while (paints.Of(view_.viewport()) == 0 && !deadline.hasExpired()) QApplication::processEvents();
  ASSERT_EQ(paints.Of(view_.viewport()), 1);
  QApplication::processEvents();
  // ...and of the rest of the view neither the frame nor the scroll bars:
  // the count of rows, the columns and the scroll range are the same.
  EXPECT_EQ(paints.Of(&view_), 0);
  EXPECT_EQ(paints.Of(view_.verticalScrollBar()), 0);
  EXPECT_EQ(paints.Of(view_.horizontalScrollBar()), 0);
  EXPECT_EQ(paints.Of(view_.viewport()), 1);
  // The view stays where it was: the same row position at the top.
  EXPECT_EQ(view_.verticalScrollBar()->value(), 50);
  EXPECT_EQ(view_.indexAt(QPoint(1, 1)).row(), top_before.row());
}

TEST_F(AddressListViewTest, AListSelectionIsShownOnRequestAndAfterARefill) {
  Add(u"a");
  AddressRow& b = Add(u"b");
  list_.Select(&b);
  view_.ShowListSelection();
  EXPECT_EQ(ViewSelection(), &b);
  list_.BeginBulk();
  list_.Add(u"0");
  list_.EndBulk();
  EXPECT_EQ(ViewSelection(), list_.SelectedItem());
}

TEST_F(AddressListViewTest, IsAReportViewThatEditsNothingInPlace) {
  // Rows only: no row header, no grid, one line a row, every row as high
  // as the others without measuring it.
  EXPECT_TRUE(view_.verticalHeader()->isHidden());
  EXPECT_FALSE(view_.showGrid());
  EXPECT_FALSE(view_.wordWrap());
  EXPECT_EQ(view_.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(view_.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(view_.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view_.editTriggers(), QAbstractItemView::NoEditTriggers);
  // The keyboard's context menu events reach the view; the pointer's are
  // passed on by the rows area (the MouseDown handler opens that menu).
  EXPECT_EQ(view_.contextMenuPolicy(), Qt::DefaultContextMenu);
  EXPECT_EQ(view_.viewport()->contextMenuPolicy(), Qt::NoContextMenu);
}

}  // namespace
}  // namespace ostrel::testing

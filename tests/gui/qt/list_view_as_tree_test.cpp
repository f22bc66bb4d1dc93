// lsvAddress is a table view that keeps no layout per row (a re-sort of a
// million rows lays out nothing). It was a tree view; these tests hold it
// to what that view showed and did: a reference tree view set up as
// lsvAddress was, over the same list, must draw the same pixels and answer
// every key, press and type-ahead with the same current row, selection and
// scrolling.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "app/data/main_window_data.hpp"
#include "app/data/twips.hpp"
#include "core/address_list.hpp"
#include "gui/qt/address_list_view.hpp"
#include "gui/qt/address_table_model.hpp"
#include "qt_test_support.hpp"

namespace ostrel::testing {
namespace {

// The tree view exactly as lsvAddress was set up before it became a table.
class ReferenceTreeView final : public QTreeView {
 public:
  explicit ReferenceTreeView(AddressFilter& shown) : model_(shown, this) {
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAllColumnsShowFocus(true);
    QHeaderView* head = header();
    head->setStretchLastSection(false);
    head->setSectionsMovable(false);
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(false);
    for (std::size_t i = 0; i < kListColumns.size(); ++i)
      head->resizeSection(static_cast<int>(i), PixelsFromTwips(kListColumns[i].width_twips));
  }
  AddressTableModel& address_model() { return model_; }
  // Type-ahead without a selected row looks from the top.
  void keyboardSearch(const QString& search) override {
    if (model_.list().SelectedItem() == nullptr && currentIndex().isValid())
      selectionModel()->clearCurrentIndex();
    QTreeView::keyboardSearch(search);
  }

 private:
  AddressTableModel model_;
};

class ListViewAsTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names that sort apart from their insertion order, some long enough to
    // be cut short, a category and a comment in some; more rows than fit.
    for (int i = 0; i < 60; ++i) {
      const std::u16string n = std::u16string(1, static_cast<char16_t>(u'a' + (i * 7) % 26)) +
                               std::u16string(static_cast<std::size_t>(i % 5), u'x') +
                               (i % 9 == 0 ? u" 長い名前の項目がここに続きます" : u"");
      AddressRow& row = list_.Add(n);
      row.SetSubItems(1, u"https://example.com/" + std::u16string(static_cast<std::size_t>(i % 13), u'p'));
      if (i % 3 == 0) row.SetSubItems(2, u"分類" + std::u16string(1, static_cast<char16_t>(u'0' + i % 4)));
      if (i % 4 == 0) row.SetSubItems(3, u"comment, with a comma");
    }
    for (QAbstractItemView* view : Views()) {
      view->resize(330, 240);
      view->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
  }

  std::vector<QAbstractItemView*> Views() { return {&table_, &tree_}; }

  // What one view shows: its pixels with the focus on it, and where it
  // stands.
  struct State {
    QImage pixels;
    int current_row = -1;
    int current_column = -1;
    std::vector<int> selected_rows;
    int vertical = 0;
    int horizontal = 0;
  };
  State StateOf(QAbstractItemView& view) {
    Activate(view);
    view.setFocus();
    QApplication::processEvents();
    State s;
    s.pixels = view.grab().toImage();
    s.current_row = view.currentIndex().row();
    s.current_column = view.currentIndex().column();
    for (const QModelIndex& index : view.selectionModel()->selectedRows())
      s.selected_rows.push_back(index.row());
    s.vertical = view.verticalScrollBar()->value();
    s.horizontal = view.horizontalScrollBar()->value();
    return s;
  }

  void ExpectSame(const std::string& step) {
    const State table = StateOf(table_);
    const State tree = StateOf(tree_);
    EXPECT_EQ(table.current_row, tree.current_row) << step;
    EXPECT_EQ(table.current_column, tree.current_column) << step;
    EXPECT_EQ(table.selected_rows, tree.selected_rows) << step;
    EXPECT_EQ(table.vertical, tree.vertical) << step;
    EXPECT_EQ(table.horizontal, tree.horizontal) << step;
    ASSERT_EQ(table.pixels.size(), tree.pixels.size()) << step;
    int differing = 0;
    for (int y = 0; y < tree.pixels.height(); ++y)
      for (int x = 0; x < tree.pixels.width(); ++x)
        differing += table.pixels.pixel(x, y) != tree.pixels.pixel(x, y);
    EXPECT_EQ(differing, 0) << step << ": pixels that differ";
    if (differing != 0 && qEnvironmentVariableIsSet("OSTREL_SHOTS")) {
      static int shot = 0;
      ++shot;
      table.pixels.save(qEnvironmentVariable("OSTREL_SHOTS") + QStringLiteral("/table-%1.png").arg(shot));
      tree.pixels.save(qEnvironmentVariable("OSTREL_SHOTS") + QStringLiteral("/tree-%1.png").arg(shot));
    }
  }

  AddressList list_;
  AddressFilter shown_{list_};
  AddressListView table_{shown_};
  ReferenceTreeView tree_{shown_};
};

TEST_F(ListViewAsTreeTest, DrawsTheSamePixelsAsTheTreeView) {
  ExpectSame("as shown");
  list_.Select(&list_.Item(3));
  table_.ShowListSelection();
  tree_.selectionModel()->setCurrentIndex(tree_.address_model().index(2, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ExpectSame("a row selected");
  list_.SetSortKey(1);
  ExpectSame("after a re-sort");
}

TEST_F(ListViewAsTreeTest, AnswersEveryKeyAsTheTreeView) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {
      {Qt::Key_Down, {}},
      {Qt::Key_Down, {}},
      {Qt::Key_Up, {}},
      {Qt::Key_PageDown, {}},
      {Qt::Key_Right, {}},
      {Qt::Key_Right, {}},
      {Qt::Key_Left, {}},
      {Qt::Key_End, {}},
      {Qt::Key_PageUp, {}},
      {Qt::Key_Home, {}},
      {Qt::Key_Tab, {}},
      {Qt::Key_Down, Qt::ShiftModifier},
      {Qt::Key_End, Qt::ControlModifier},
      {Qt::Key_Home, Qt::ControlModifier},
      {Qt::Key_Space, {}},
      {Qt::Key_Down, Qt::ControlModifier},
      {Qt::Key_Space, Qt::ControlModifier},
      {Qt::Key_Right, Qt::ControlModifier},
      {Qt::Key_Left, Qt::ControlModifier},
  };
  ExpectSame("before the keys");
  for (const auto& k : keys) {
    for (QAbstractItemView* view : Views()) {
      Activate(*view);
      view->setFocus();
      QTest::keyClick(view, k.key, k.modifiers);
    }
    ExpectSame("after key " + std::to_string(k.key) + " with modifiers " +
               std::to_string(k.modifiers.toInt()));
  }
}

TEST_F(ListViewAsTreeTest, TypedLettersFindTheSameRows) {
  for (const char* typed : {"c", "cx", "h", "z", "a"}) {
    for (QAbstractItemView* view : Views()) {
      Activate(*view);
      view->setFocus();
      QTest::keyClicks(view, QString::fromLatin1(typed));
    }
    ExpectSame(std::string("typed ") + typed);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);  // a new search
  }
}

TEST_F(ListViewAsTreeTest, PressesLandOnTheSameRows) {
  // Inside the rows, right of the last column, below the last row when
  // scrolled to the end, and on a row cut short at the bottom edge.
  const int bottom = tree_.viewport()->height() - 2;
  const QPoint points[] = {{20, 30}, {300, 50}, {100, bottom}, {5, 5}};
  for (const QPoint& at : points) {
    for (QAbstractItemView* view : Views()) {
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
      EXPECT_EQ(view->indexAt(at).row(), tree_.indexAt(at).row()) << at.x() << "," << at.y();
    }
    ExpectSame("pressed at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
  }
  for (QAbstractItemView* view : Views()) view->scrollToBottom();
  for (QAbstractItemView* view : Views())
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, bottom));
  ExpectSame("pressed after scrolling to the end");
}

TEST_F(ListViewAsTreeTest, TheWheelScrollsTheSameRows) {
  // Down two notches, up one, sideways, then far down.
  const QPoint notches[] = {{0, -120}, {0, -120}, {0, 120}, {-120, 0}, {0, -1200}, {0, -1200}, {0, -1200}};
  for (const QPoint& delta : notches) {
    for (QAbstractItemView* view : Views()) {
      const QPointF at(50, 50);
      QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(view->viewport(), &wheel);
    }
    ExpectSame("wheel " + std::to_string(delta.x()) + "," + std::to_string(delta.y()));
  }
  EXPECT_GT(tree_.verticalScrollBar()->value(), 20) << "the wheel scrolled";
}

}  // namespace
}  // namespace ostrel::testing

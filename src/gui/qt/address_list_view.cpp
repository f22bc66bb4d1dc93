#include "gui/qt/address_list_view.hpp"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/data/main_window_data.hpp"
#include "app/data/twips.hpp"
#include "gui/qt/list_key_translation.hpp"

namespace ostrel {

namespace {

int ButtonNumber(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return kLeftButton;
    case Qt::RightButton:
      return kRightButton;
    case Qt::MiddleButton:
      return kMiddleButton;
    default:
      return 0;
  }
}

// Cells drawn as one row: no cell of its own shows the focus (the view
// draws it around the whole row), the pointer over any cell is over the
// whole row, and a selected cell is filled edge to edge.
class RowDelegate final : public QStyledItemDelegate {
 public:
  explicit RowDelegate(AddressListView& view) : QStyledItemDelegate(&view), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    cell.state &= ~QStyle::State_HasFocus;
    cell.state.setFlag(QStyle::State_MouseOver, view_.HoveredRow() >= 0 && view_.HoveredRow() == index.row());
    cell.showDecorationSelected = true;
    QStyledItemDelegate::paint(painter, cell, index);
  }

 private:
  AddressListView& view_;
};

}  // namespace

AddressListView::AddressListView(AddressFilter& shown, QWidget* parent)
    : QTableView(parent), shown_(shown), list_(shown.list()), model_(shown, this) {
  setObjectName(QStringLiteral("lsvAddress"));
  setModel(&model_);
  // A report view: flat rows, one row selected at a time, nothing edited in
  // place, no drag of its own. The pointer's popup menu is opened by the
  // MouseDown handler, so only the keyboard's context menu event reaches
  // the view (contextMenuEvent); the rows area passes the pointer's on.
  // Rows only, as a report view shows them: no row header, no grid, one
  // line a row, every row as high as a line of text, whole rows selected,
  // no Tab from cell to cell, columns scrolled sideways by the pixel.
  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  // The hidden row header keeps nothing of its own per row (every row as
  // high as the others, none hidden), so a re-sort has nothing to tell it:
  // it would walk its state of every row before the layout change and
  // again after it (2 ms for a million rows). A re-sort never changes the
  // count of rows, which reaches it through the insertions, removals and
  // resets.
  disconnect(&model_, &QAbstractItemModel::layoutAboutToBeChanged, rows, nullptr);
  disconnect(&model_, &QAbstractItemModel::layoutChanged, rows, nullptr);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setItemDelegate(new RowDelegate(*this));
  viewport()->setAttribute(Qt::WA_Hover);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  viewport()->setContextMenuPolicy(Qt::NoContextMenu);

  QHeaderView* head = header();
  head->setStretchLastSection(false);
  head->setSectionsMovable(false);
  head->setSectionsClickable(true);
  head->setSortIndicatorShown(false);
  head->setContextMenuPolicy(Qt::NoContextMenu);
  head->setHighlightSections(false);
  head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (std::size_t i = 0; i < kListColumns.size(); ++i) {
    head->resizeSection(static_cast<int>(i), PixelsFromTwips(kListColumns[i].width_twips));
  }
  connect(head, &QHeaderView::sectionClicked, this, [this](int logical) { emit ColumnClick(logical + 1); });

  // A re-sort (the model's only layout change) moves rows and nothing
  // else: the count of rows, their height, the columns and the scroll
  // range stay. The view's own answer lays everything out again, and
  // setting the viewport margins again raises the scroll bars, which
  // repaints the whole view from the window down (its frame, both scroll
  // bars, the header) on every click of a header. Only the rows area is
  // painted again.
  disconnect(&model_, &QAbstractItemModel::layoutChanged, this, nullptr);
  connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] {
    viewport()->update();
    if (QAccessible::isActive()) {
      QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
      QAccessible::updateAccessibility(&event);
    }
  });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TakeViewSelection(); });
  // After the list changed (re-sorted, rows removed or refilled), show its
  // selection again.
  connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] { ShowListSelection(); });
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { ShowListSelection(); });
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { ShowListSelection(); });
  FitRowHeight();
}

void AddressListView::FitRowHeight() {
  // The height of a line of Latin and Japanese text, which is what a row
  // of either needs (Japanese glyphs come from a taller fallback font).
  // It never depends on the rows themselves: a change of it makes the
  // header tell each of a million rows.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.features |= QStyleOptionViewItem::HasDisplay;
  option.text = QStringLiteral(u"Ag\u767b\u9332");
  const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
  if (height > 0 && verticalHeader()->defaultSectionSize() != height)
    verticalHeader()->setDefaultSectionSize(height);
}

QModelIndex AddressListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  switch (action) {
    case MoveHome:
    case MoveEnd: {
      // The first or the last row, in the same column, with Ctrl or without.
      const int rows = model_.rowCount();
      if (rows == 0) return current;
      return model_.index(action == MoveHome ? 0 : rows - 1, current.isValid() ? current.column() : 0);
    }
    case MovePageUp:
    case MovePageDown: {
      // The row a viewport's height above or below the current one, counted
      // in whole rows from the top row shown (a part row above it counts
      // as the row it belongs to).
      const int rows = model_.rowCount();
      if (rows == 0) return current;
      const int height = rowHeight(0);
      if (height <= 0) return current;
      const int top = verticalScrollBar()->value();
      const int at = current.isValid() ? current.row() : 0;
      const int y =
          (at - top) * height + (action == MovePageUp ? -viewport()->height() : viewport()->height());
      const int floor_rows = y >= 0 ? y / height : -((-y + height - 1) / height);
      const int row = std::clamp(top + floor_rows, 0, rows - 1);
      return model_.index(row, current.isValid() ? current.column() : 0);
    }
    case MoveLeft:
    case MoveRight: {
      // Whole rows: the arrows scroll the columns sideways.
      QScrollBar* bar = horizontalScrollBar();
      bar->setValue(bar->value() + (action == MoveLeft ? -bar->singleStep() : bar->singleStep()));
      return current;
    }
    default:
      return QTableView::moveCursor(action, modifiers);
  }
}

int AddressListView::HoveredRow() const { return hovered_row_; }

bool AddressListView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
      const int row = event->type() == QEvent::HoverLeave
                          ? -1
                          : indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()).row();
      if (row != hovered_row_) {
        // The whole row under the pointer, as it was and as it is now.
        for (int r : {hovered_row_, row}) {
          if (r >= 0) viewport()->update(QRect(0, rowViewportPosition(r), viewport()->width(), rowHeight(r)));
        }
        hovered_row_ = row;
      }
      break;
    }
    default:
      break;
  }
  return QTableView::viewportEvent(event);
}

void AddressListView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  // The focus around the whole current row, across every column.
  const QModelIndex current = currentIndex();
  if (!current.isValid() || !(hasFocus() || viewport()->hasFocus())) return;
  QStyleOptionViewItem row_option;
  initViewItemOption(&row_option);
  QStyleOptionFocusRect focus;
  focus.QStyleOption::operator=(row_option);
  focus.state |= QStyle::State_KeyboardFocusChange;
  const QPalette::ColorGroup group =
      (row_option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  focus.backgroundColor = row_option.palette.color(
      group, selectionModel()->isSelected(current) ? QPalette::Highlight : QPalette::Window);
  const QHeaderView* head = horizontalHeader();
  const QRect rect(-head->offset(), rowViewportPosition(current.row()), head->length(),
                   rowHeight(current.row()));
  focus.rect = style()->visualRect(layoutDirection(), viewport()->rect(), rect);
  QPainter painter(viewport());
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void AddressListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // After a change of the rows the layout waits for the event loop; the
  // scroll is to where the row is now.
  executeDelayedItemsLayout();
  QTableView::scrollTo(index, hint);
}

void AddressListView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  KeepTopRowWhole();
}

void AddressListView::updateGeometries() {
  QTableView::updateGeometries();
  KeepTopRowWhole();
}

void AddressListView::KeepTopRowWhole() {
  // Scrolled to the end, a table view lines the last row up with the
  // bottom and cuts the top row; a report view keeps the top row whole
  // and leaves the rest of the page empty.
  if (verticalScrollMode() != ScrollPerItem || model_.rowCount() == 0) return;
  QHeaderView* rows = verticalHeader();
  const int old_offset = rows->offset();
  rows->setOffsetToSectionPosition(verticalScrollBar()->value());
  if (rows->offset() != old_offset) viewport()->update();
}

void AddressListView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitRowHeight();
}

void AddressListView::TakeViewSelection() {
  if (syncing_) return;
  const QModelIndexList rows = selectionModel()->selectedRows();
  list_.Select(rows.isEmpty() ? nullptr : model_.RowAt(rows.first()));
}

void AddressListView::ShowListSelection() {
  const AddressRow* row = list_.SelectedItem();
  const QModelIndex wanted = row != nullptr ? model_.IndexOf(*row) : QModelIndex();
  const QModelIndexList shown = selectionModel()->selectedRows();
  if (shown.size() == (wanted.isValid() ? 1 : 0) && (!wanted.isValid() || shown.first() == wanted)) return;
  syncing_ = true;
  if (wanted.isValid()) {
    selectionModel()->setCurrentIndex(wanted,
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    selectionModel()->clearSelection();
  }
  syncing_ = false;
}

bool AddressListView::SelectedRowShown() const {
  return list_.SelectedItem() != nullptr && !selectionModel()->selectedRows().isEmpty();
}

void AddressListView::Press(QMouseEvent* event) {
  const int button = ButtonNumber(event->button());
  if (button == 0) return;
  if (event->button() == Qt::MiddleButton) {
    middle_down_ = true;
  } else {
    QTableView::mousePressEvent(event);  // selects the row under the pointer
  }
  emit MouseDown(button, event->globalPosition().toPoint());
}

void AddressListView::mousePressEvent(QMouseEvent* event) { Press(event); }

void AddressListView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    emit DblClick();
    return;
  }
  // A quick second press of another button is a press like the first.
  Press(event);
}

void AddressListView::mouseMoveEvent(QMouseEvent* event) {
  if (middle_down_) return;
  QTableView::mouseMoveEvent(event);
}

void AddressListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    middle_down_ = false;
    return;
  }
  QTableView::mouseReleaseEvent(event);
}

QPoint AddressListView::KeyboardPopupPosition(std::int32_t row) {
  if (row < 1 || row > shown_.Count()) return mapToGlobal(QPoint(0, 0));
  const QModelIndex index = model_.IndexOf(shown_.Item(row));
  scrollTo(index);
  const QRect shown = visualRect(index);
  return viewport()->mapToGlobal(QPoint(0, shown.bottom() + 1));
}

void AddressListView::keyboardSearch(const QString& search) {
  if (list_.SelectedItem() == nullptr && currentIndex().isValid()) selectionModel()->clearCurrentIndex();
  QTableView::keyboardSearch(search);
}

void AddressListView::keyPressEvent(QKeyEvent* event) {
  const std::optional<ListKey> key = ListKeyFromQt(event->key(), event->modifiers());
  menu_key_answered_ = key == ListKey::MenuKey;
  if (!key) {
    QTableView::keyPressEvent(event);
    return;
  }
  event->accept();
  emit KeyDown(*key);
}

void AddressListView::keyReleaseEvent(QKeyEvent* event) {
  // The window system's context menu event for a press comes before its
  // release, if at all.
  menu_key_answered_ = false;
  QTableView::keyReleaseEvent(event);
}

void AddressListView::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() != QContextMenuEvent::Keyboard) {
    event->ignore();
    return;
  }
  event->accept();
  // X11 sends one after the Menu key's press, which has been answered;
  // a keyboard context menu from anywhere else opens the menu here.
  if (menu_key_answered_) {
    menu_key_answered_ = false;
    return;
  }
  emit KeyDown(ListKey::MenuKey);
}

}  // namespace ostrel

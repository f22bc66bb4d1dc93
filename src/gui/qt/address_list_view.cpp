#include "gui/qt/address_list_view.hpp"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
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

}  // namespace

AddressListView::AddressListView(AddressList& list, QWidget* parent)
    : QTreeView(parent), list_(list), model_(list, this) {
  setObjectName(QStringLiteral("lsvAddress"));
  setModel(&model_);
  // A report view: flat rows, one row selected at a time, nothing edited in
  // place, no drag of its own. The pointer's popup menu is opened by the
  // MouseDown handler, so only the keyboard's context menu event reaches
  // the view (contextMenuEvent); the rows area passes the pointer's on.
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);  // row heights are never measured per row
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  viewport()->setContextMenuPolicy(Qt::NoContextMenu);
  setAllColumnsShowFocus(true);

  QHeaderView* head = header();
  head->setStretchLastSection(false);
  head->setSectionsMovable(false);
  head->setSectionsClickable(true);
  head->setSortIndicatorShown(false);
  head->setContextMenuPolicy(Qt::NoContextMenu);
  for (std::size_t i = 0; i < kListColumns.size(); ++i) {
    head->resizeSection(static_cast<int>(i), PixelsFromTwips(kListColumns[i].width_twips));
  }
  connect(head, &QHeaderView::sectionClicked, this, [this](int logical) { emit ColumnClick(logical + 1); });

  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TakeViewSelection(); });
  // After the list changed (re-sorted, rows removed or refilled), show its
  // selection again.
  connect(&model_, &QAbstractItemModel::layoutChanged, this, [this] { ShowListSelection(); });
  connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] { ShowListSelection(); });
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { ShowListSelection(); });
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
    QTreeView::mousePressEvent(event);  // selects the row under the pointer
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
  QTreeView::mouseMoveEvent(event);
}

void AddressListView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    middle_down_ = false;
    return;
  }
  QTreeView::mouseReleaseEvent(event);
}

QPoint AddressListView::KeyboardPopupPosition(std::int32_t row) {
  if (row < 1 || row > list_.Count()) return mapToGlobal(QPoint(0, 0));
  const QModelIndex index = model_.IndexOf(list_.Item(row));
  scrollTo(index);
  const QRect shown = visualRect(index);
  return viewport()->mapToGlobal(QPoint(0, shown.bottom() + 1));
}

void AddressListView::keyboardSearch(const QString& search) {
  if (list_.SelectedItem() == nullptr && currentIndex().isValid()) selectionModel()->clearCurrentIndex();
  QTreeView::keyboardSearch(search);
}

void AddressListView::keyPressEvent(QKeyEvent* event) {
  const std::optional<ListKey> key = ListKeyFromQt(event->key(), event->modifiers());
  menu_key_answered_ = key == ListKey::MenuKey;
  if (!key) {
    QTreeView::keyPressEvent(event);
    return;
  }
  event->accept();
  emit KeyDown(*key);
}

void AddressListView::keyReleaseEvent(QKeyEvent* event) {
  // The window system's context menu event for a press comes before its
  // release, if at all.
  menu_key_answered_ = false;
  QTreeView::keyReleaseEvent(event);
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

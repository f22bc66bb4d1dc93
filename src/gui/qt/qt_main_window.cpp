#include "gui/qt/qt_main_window.hpp"

#include <qdrawutil.h>

#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "app/data/main_window_data.hpp"
#include "app/data/twips.hpp"
#include "app/frm_main.hpp"
#include "gui/qt/app_icon.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/drop_translation.hpp"
#include "gui/qt/window_hints.hpp"

namespace ostrel {

namespace {

Qt::CursorShape CursorFor(Qt::Edges edges) {
  const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (horizontal && vertical) {
    const bool main_diagonal =
        (edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge);
    return main_diagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  if (horizontal) return Qt::SizeHorCursor;
  if (vertical) return Qt::SizeVerCursor;
  return Qt::ArrowCursor;
}

}  // namespace

QtMainWindow::QtMainWindow(AddressList& list, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      list_(new AddressListView(list, this)),
      popup_(new QMenu(this)),
      drag_(new PointerDrag(*this)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowIcon(OstrelIcon());
  setMouseTracking(true);  // the cursor shows where the border sizes
  setMinimumSize(2 * kBorder + 2 * kCornerGrip, 2 * kBorder + 2 * kCornerGrip);
  setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  setAcceptDrops(true);  // links and bookmark files, over the list and the border

  popup_->setObjectName(QStringLiteral("mnuPopup"));
  popup_->setTitle(QStringLiteral("popup"));
  for (const MenuEntry& entry : kPopupMenu) {
    if (entry.IsSeparator()) {
      popup_->addSeparator()->setObjectName(
          QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
      continue;
    }
    // The caption's "&" gives the access key; no item has a shortcut key.
    QAction* action = popup_->addAction(ToQString(entry.caption));
    action->setObjectName(QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size())));
    action->setData(static_cast<int>(entry.id));
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setEnabled(!entry.greyed_at_start);
  }

  connect(list_, &AddressListView::MouseDown, this, &QtMainWindow::OnListMouseDown);
  connect(list_, &AddressListView::DblClick, this, [this] {
    if (handlers_ != nullptr) handlers_->lsvAddress_DblClick();
  });
  connect(list_, &AddressListView::KeyDown, this, &QtMainWindow::OnListKeyDown);
  connect(list_, &AddressListView::ColumnClick, this, [this](int header_index) {
    if (handlers_ != nullptr) handlers_->lsvAddress_ColumnClick(header_index);
  });
}

QtMainWindow::~QtMainWindow() = default;

QAction* QtMainWindow::MenuAction(MenuItem item) const {
  for (QAction* action : popup_->actions()) {
    if (!action->isSeparator() && action->data().toInt() == static_cast<int>(item)) return action;
  }
  return nullptr;
}

// --- Placement: the outer rectangle in twips ---------------------------------

float QtMainWindow::Top() const { return TwipsFromPixels(frameGeometry().top()); }
float QtMainWindow::Left() const { return TwipsFromPixels(frameGeometry().left()); }
float QtMainWindow::Width() const { return TwipsFromPixels(frameGeometry().width()); }
float QtMainWindow::Height() const { return TwipsFromPixels(frameGeometry().height()); }

void QtMainWindow::SetTop(float twips) { move(pos().x(), PixelsFromTwips(twips)); }
void QtMainWindow::SetLeft(float twips) { move(PixelsFromTwips(twips), pos().y()); }

void QtMainWindow::SetWidth(float twips) {
  const int frame = frameGeometry().width() - width();
  resize(std::max(PixelsFromTwips(twips) - frame, minimumWidth()), height());
}

void QtMainWindow::SetHeight(float twips) {
  const int frame = frameGeometry().height() - height();
  resize(width(), std::max(PixelsFromTwips(twips) - frame, minimumHeight()));
}

std::vector<TwipsRect> QtMainWindow::ScreenWorkAreas() const {
  std::vector<TwipsRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect r = screen->availableGeometry();
    areas.push_back({TwipsFromPixels(r.left()), TwipsFromPixels(r.top()), TwipsFromPixels(r.width()),
                     TwipsFromPixels(r.height())});
  }
  return areas;
}

float QtMainWindow::ClientWidth() const { return TwipsFromPixels(contentsRect().width()); }
float QtMainWindow::ClientHeight() const { return TwipsFromPixels(contentsRect().height()); }

void QtMainWindow::MoveList(float left, float top, float width, float height) {
  const QPoint origin = contentsRect().topLeft();
  list_->setGeometry(origin.x() + PixelsFromTwips(left), origin.y() + PixelsFromTwips(top),
                     std::max(0, PixelsFromTwips(width)), std::max(0, PixelsFromTwips(height)));
}

// --- Menu and stacking -------------------------------------------------------

bool QtMainWindow::MenuChecked(MenuItem item) const {
  const QAction* action = MenuAction(item);
  return action != nullptr && action->isChecked();
}

void QtMainWindow::SetMenuChecked(MenuItem item, bool checked) {
  QAction* action = MenuAction(item);
  if (action == nullptr) return;
  // Checkable only while checked: an unchecked item shows no empty box,
  // as in the native menus.
  action->setCheckable(checked);
  action->setChecked(checked);
}

void QtMainWindow::SetMenuEnabled(MenuItem item, bool enabled) {
  if (QAction* action = MenuAction(item)) action->setEnabled(enabled);
}

void QtMainWindow::ShowSelectedRow() {
  list_->ShowListSelection();
  const QModelIndex current = list_->currentIndex();
  if (current.isValid() && list_->SelectedRowShown()) list_->scrollTo(current);
}

void QtMainWindow::SetAlwaysOnTop(bool on_top) {
  // setWindowFlag would hide and re-create a shown window; the QWindow
  // changes its stacking in place and keeps place and size.
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, on_top);
  overrideWindowFlags(flags);
  if (QWindow* handle = windowHandle()) handle->setFlag(Qt::WindowStaysOnTopHint, on_top);
}

void QtMainWindow::BringToFront() {
  // Not shown yet (the start still reads the file): it is shown in front
  // once the start is done.
  if (unloaded_ || !isVisible()) return;
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
  TakeInputFocus(*this);
  list_->setFocus(Qt::OtherFocusReason);
}

MenuItem QtMainWindow::PopupMenu() { return ExecPopup(QCursor::pos()); }

MenuItem QtMainWindow::PopupMenuAt(std::int32_t row) { return ExecPopup(list_->KeyboardPopupPosition(row)); }

MenuItem QtMainWindow::ExecPopup(QPoint global_position) {
  // The handlers own the check marks: picking a checkable item must not
  // flip its mark behind their back.
  const QList<QAction*> actions = popup_->actions();
  std::vector<bool> checked;
  checked.reserve(static_cast<std::size_t>(actions.size()));
  for (const QAction* action : actions) checked.push_back(action->isChecked());
  QAction* chosen = popup_->exec(global_position);
  for (qsizetype i = 0; i < actions.size(); ++i) actions[i]->setChecked(checked[static_cast<std::size_t>(i)]);
  if (chosen == nullptr || chosen->isSeparator()) return MenuItem::None;
  return static_cast<MenuItem>(chosen->data().toInt());
}

// --- Keys and drops -----------------------------------------------------------

void QtMainWindow::OnListKeyDown(ListKey key) {
  if (handlers_ != nullptr) handlers_->lsvAddress_KeyDown(key);
}

bool QtMainWindow::TakesDrag(QDropEvent& event) const {
  if (handlers_ == nullptr || event.mimeData() == nullptr ||
      !handlers_->lsvAddress_OLEDragOver(DropPayloadFromMime(*event.mimeData())))
    return false;
  // A copy: the source keeps what it gave.
  event.setDropAction((event.possibleActions() & Qt::CopyAction) ? Qt::CopyAction : event.proposedAction());
  event.accept();
  return true;
}

void QtMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!TakesDrag(*event)) event->ignore();
}

void QtMainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!TakesDrag(*event)) event->ignore();
}

void QtMainWindow::dropEvent(QDropEvent* event) {
  if (!TakesDrag(*event)) {
    event->ignore();
    return;
  }
  // The drop opens dialogs; the source waits for the drop to end, so the
  // handler runs after it has.
  QTimer::singleShot(0, this, [this, drop = DropPayloadFromMime(*event->mimeData())] {
    if (handlers_ != nullptr) handlers_->lsvAddress_OLEDragDrop(drop);
  });
}

// --- Move by drag ------------------------------------------------------------

void QtMainWindow::OnListMouseDown(int button, QPoint global_position) {
  press_position_ = global_position;
  press_button_ = button == kMiddleButton  ? Qt::MiddleButton
                  : button == kRightButton ? Qt::RightButton
                                           : Qt::LeftButton;
  press_pending_ = true;
  if (handlers_ != nullptr) handlers_->lsvAddress_MouseDown(button);
  press_pending_ = false;
}

void QtMainWindow::BeginMoveDrag() {
  // The list lets go of the pointer, so that the move receives it.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  // The move starts from where the button went down when a press asked
  // for it, and from the pointer otherwise.
  if (press_pending_) {
    drag_->Begin({}, press_position_, press_button_);
  } else {
    drag_->Begin({}, QCursor::pos(), Qt::LeftButton);
  }
}

// --- Closing -----------------------------------------------------------------

void QtMainWindow::Unload() { close(); }

void QtMainWindow::closeEvent(QCloseEvent* event) {
  // The Unload handler decides, and runs its save once however many closes
  // arrive (a second one while it asks, or after the window is gone).
  const bool close = handlers_ == nullptr || handlers_->Form_Unload();
  if (!close) {
    event->ignore();
    return;
  }
  drag_->End();
  event->accept();
  if (unloaded_) return;
  unloaded_ = true;
  emit Unloaded();
}

// --- Events of the window itself ----------------------------------------------

void QtMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (handlers_ != nullptr) handlers_->Form_Resize();
}

void QtMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_once_) {
    shown_once_ = true;
    SkipTaskbar(*this);
  }
}

void QtMainWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  qDrawWinPanel(&painter, rect(), palette(), false);
}

Qt::Edges QtMainWindow::EdgesAt(QPoint p) const {
  Qt::Edges edges;
  if (p.x() < kBorder) {
    edges |= Qt::LeftEdge;
  } else if (p.x() >= width() - kBorder) {
    edges |= Qt::RightEdge;
  }
  if (p.y() < kBorder) {
    edges |= Qt::TopEdge;
  } else if (p.y() >= height() - kBorder) {
    edges |= Qt::BottomEdge;
  }
  // Near a corner, a press on either side of it sizes both edges.
  if (edges == Qt::LeftEdge || edges == Qt::RightEdge) {
    if (p.y() < kCornerGrip) edges |= Qt::TopEdge;
    if (p.y() >= height() - kCornerGrip) edges |= Qt::BottomEdge;
  } else if (edges == Qt::TopEdge || edges == Qt::BottomEdge) {
    if (p.x() < kCornerGrip) edges |= Qt::LeftEdge;
    if (p.x() >= width() - kCornerGrip) edges |= Qt::RightEdge;
  }
  return edges;
}

void QtMainWindow::mousePressEvent(QMouseEvent* event) {
  const Qt::Edges edges = EdgesAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && edges) {
    drag_->Begin(edges, event->globalPosition().toPoint(), Qt::LeftButton);
    return;
  }
  QWidget::mousePressEvent(event);
}

void QtMainWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_->active()) setCursor(CursorFor(EdgesAt(event->position().toPoint())));
  QWidget::mouseMoveEvent(event);
}

void QtMainWindow::leaveEvent(QEvent* event) {
  if (!drag_->active()) unsetCursor();
  QWidget::leaveEvent(event);
}

}  // namespace ostrel

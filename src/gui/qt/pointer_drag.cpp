#include "gui/qt/pointer_drag.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>

namespace ostrel {

PointerDrag::PointerDrag(QWidget& window) : QObject(&window), window_(&window) {}

PointerDrag::~PointerDrag() { End(); }

bool PointerDrag::StartSystem(Qt::Edges edges) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
  QWindow* handle = window_->windowHandle();
  if (handle == nullptr) return false;
  return edges ? handle->startSystemResize(edges) : handle->startSystemMove();
}

void PointerDrag::Begin(Qt::Edges edges, QPoint global_press, Qt::MouseButton button) {
  End();
  if (window_ == nullptr) return;
  if (StartSystem(edges)) return;
  active_ = true;
  edges_ = edges;
  button_ = button;
  press_ = global_press;
  start_ = window_->geometry();
  // Every pointer event of the program passes here until the release, so the
  // drag goes on whichever widget received the press.
  QCoreApplication::instance()->installEventFilter(this);
}

void PointerDrag::End() {
  if (!active_) return;
  active_ = false;
  QCoreApplication::instance()->removeEventFilter(this);
}

QRect PointerDrag::Dragged(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum) {
  if (!edges) return start.translated(delta);
  QRect r = start;
  const int min_w = std::max(1, minimum.width());
  const int min_h = std::max(1, minimum.height());
  if (edges & Qt::LeftEdge) r.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - min_w));
  if (edges & Qt::RightEdge) r.setRight(std::max(start.right() + delta.x(), start.left() + min_w - 1));
  if (edges & Qt::TopEdge) r.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - min_h));
  if (edges & Qt::BottomEdge) r.setBottom(std::max(start.bottom() + delta.y(), start.top() + min_h - 1));
  return r;
}

void PointerDrag::Follow(QPoint global) {
  const QRect next = Dragged(start_, edges_, global - press_, window_->minimumSize());
  if (next == window_->geometry()) return;
  if (edges_) {
    window_->setGeometry(next);
  } else {
    window_->move(window_->pos() + (next.topLeft() - window_->geometry().topLeft()));
  }
}

bool PointerDrag::eventFilter(QObject* watched, QEvent* event) {
  if (window_ == nullptr || !window_->isVisible()) {
    End();
    return QObject::eventFilter(watched, event);
  }
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // A release that never arrived (it went to another program) ends the
      // drag at the next move rather than leaving the window on the pointer.
      if (!(mouse->buttons() & button_)) {
        End();
        return false;
      }
      Follow(mouse->globalPosition().toPoint());
      return true;  // the list under the pointer must not drag-select
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == button_) End();
      return false;
    default:
      return false;
  }
}

}  // namespace ostrel

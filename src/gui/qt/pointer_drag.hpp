#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace ostrel {

// Moves or sizes a top-level window with the pointer while a button is
// held: the system's own move and resize where it is known to behave, and
// otherwise by hand, following the pointer until the button is released.
//
// The system's way is used only on Wayland, where a client cannot place its
// windows itself. On X11 Qt 6.4's system move can lose the button release
// and leave the window stuck to the pointer, and without a window manager
// (a bare X server) or offscreen the system refuses; the manual way works
// on all of them.
class PointerDrag final : public QObject {
 public:
  explicit PointerDrag(QWidget& window);
  ~PointerDrag() override;

  // Starts a move (no edges) or a resize of `edges`, for the press of
  // `button` at `global_press`. A press and release without a move between
  // them leaves the window as it was.
  void Begin(Qt::Edges edges, QPoint global_press, Qt::MouseButton button);
  // Stops following the pointer.
  void End();
  bool active() const { return active_; }

  // The geometry a manual drag gives for the pointer at `global`: the start
  // rectangle moved, or its dragged edges moved and clamped so that the
  // size stays at least `minimum`.
  static QRect Dragged(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool StartSystem(Qt::Edges edges);
  void Follow(QPoint global);

  QPointer<QWidget> window_;
  bool active_ = false;
  Qt::Edges edges_;
  Qt::MouseButton button_ = Qt::LeftButton;
  QPoint press_;
  QRect start_;
};

}  // namespace ostrel

#include "gui/qt/default_position.hpp"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace ostrel {

namespace {

// Marks the window as placed when it is first shown: by then its native
// window is made, with no position asked for, and the dialog's own show
// handling that centres it comes after this filter. Marked any earlier,
// the window would be made at a position of its own, which a window
// manager obeys; and making it early (winId) would make its siblings in
// the owner native windows too.
class PlacedOnShow final : public QObject {
 public:
  explicit PlacedOnShow(QWidget& window) : QObject(&window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      static_cast<QWidget*>(watched)->setAttribute(Qt::WA_Moved);
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }
};

}  // namespace

void OpenAtDefaultPosition(QWidget& window) {
  if (window.testAttribute(Qt::WA_Moved) || window.isVisible()) return;
  window.installEventFilter(new PlacedOnShow(window));
}

}  // namespace ostrel

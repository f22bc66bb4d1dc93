#pragma once

#include <QProxyStyle>

namespace ostrel {

// The application's style, with a focus frame on a push button whenever
// it has the focus. Some styles (Fusion among them) draw the focused button
// as they draw the default button, so the focus could not be seen on OK;
// and they show focus frames only after a key moved the focus.
class FocusFrameStyle final : public QProxyStyle {
  Q_OBJECT

 public:
  FocusFrameStyle() = default;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
};

}  // namespace ostrel

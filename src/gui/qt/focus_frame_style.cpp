/*
 * Draws the base style's control first, then lays a focus frame over a push button that has the
 * focus.
 */
#include "gui/qt/focus_frame_style.hpp"

#include <QStyleOptionFocusRect>

namespace ostrel {

void FocusFrameStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element != CE_PushButton || (option->state & State_HasFocus) == 0) return;
  QStyleOptionFocusRect focus;
  // Takes over the button's common fields, such as state and palette; rect is replaced just below.
  focus.QStyleOption::operator=(*option);
  focus.rect = subElementRect(SE_PushButtonFocusRect, option, widget);
  focus.state |= State_KeyboardFocusChange;
  focus.backgroundColor = option->palette.button().color();
  drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
}

}  // namespace ostrel

#include "gui/qt/window_hints.hpp"

namespace ostrel {

// Built without X11 support: the platform offers no skip-taskbar state.
void SkipTaskbar(QWidget&) {}

void TakeInputFocus(QWidget&) {}

}  // namespace ostrel

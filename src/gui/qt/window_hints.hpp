#pragma once

class QWidget;

namespace ostrel {

// Asks the window manager to leave the window out of the taskbar and the
// pager. Qt has no flag for it (a tool window is only a utility window,
// which some desktops still list). Call it while the window is created but
// not yet mapped (from showEvent); it is asked again once mapped. Does
// nothing on platforms without such a state.
void SkipTaskbar(QWidget& window);

}  // namespace ostrel

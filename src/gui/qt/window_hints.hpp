#pragma once

class QWidget;

namespace ostrel {

// Asks the window manager to leave the window out of the taskbar and the
// pager. Qt has no flag for it (a tool window is only a utility window,
// which some desktops still list). Call it while the window is created but
// not yet mapped (from showEvent); it is asked again once mapped. Does
// nothing on platforms without such a state.
void SkipTaskbar(QWidget& window);

// Gives the shown window the keyboard focus at the current time. Qt's own
// activation asks with the time of the last event the program saw, which
// the server ignores when someone else took the focus since (the window
// of a later start is raised on a request that came through no X event).
// Does nothing on platforms without it.
void TakeInputFocus(QWidget& window);

}  // namespace ostrel

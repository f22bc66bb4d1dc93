#pragma once

class QWidget;

namespace ostrel {

// Lets the window open where the window system puts new windows, as any
// other program's window would, instead of centred over its parent as a
// dialog places itself when shown. Its native window is made with a size
// but no position (the window manager places it; a display without one
// puts it at its origin), and as it is shown it counts as placed, so that
// Qt leaves it there. Call it before the window is first shown.
void OpenAtDefaultPosition(QWidget& window);

}  // namespace ostrel

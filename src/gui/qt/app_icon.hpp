#pragma once

#include <QIcon>

namespace ostrel {

// Ostrel's own icon, a blue card holding a short list: the images rendered
// at build time from packaging/ostrel.svg, at the sizes window managers and
// taskbars ask for.
QIcon OstrelIcon();

}  // namespace ostrel

#pragma once

#include <QIcon>

namespace ostrel {

// Ostrel's own icon: an address book with a globe on its cover, painted at
// the sizes window managers and taskbars ask for.
QIcon OstrelIcon();

}  // namespace ostrel

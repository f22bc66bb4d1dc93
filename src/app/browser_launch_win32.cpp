/*
 * Fixes the launch platform as Windows wherever this definition is linked.
 */
#include "app/browser_launch.hpp"

namespace ostrel {

LaunchPlatform ThisPlatform() { return LaunchPlatform::Windows; }

}  // namespace ostrel

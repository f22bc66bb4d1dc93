#include "gui/qt/app_icon.hpp"

#include <QString>

namespace ostrel {

QIcon OstrelIcon() {
  QIcon icon;
  // The sizes of the desktop theme's PNGs, embedded under :/icons/.
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/ostrel-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace ostrel

#include "gui/qt/app_icon.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace ostrel {

namespace {

QPixmap PaintIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const qreal line = std::max<qreal>(1.0, s / 24.0);

  // The book: a cover with a darker spine on the left.
  const QRectF cover(s * 0.10, s * 0.04, s * 0.80, s * 0.92);
  p.setPen(QPen(QColor(0x0e, 0x3b, 0x4d), line));
  p.setBrush(QColor(0x1f, 0x7a, 0x99));
  p.drawRoundedRect(cover, s * 0.08, s * 0.08);
  QPainterPath spine;
  spine.addRoundedRect(QRectF(cover.left(), cover.top(), s * 0.18, cover.height()), s * 0.08, s * 0.08);
  p.fillPath(spine, QColor(0x12, 0x4f, 0x66));
  // Rings of the binding.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xe8, 0xe8, 0xe8));
  for (int i = 0; i < 4; ++i) {
    p.drawEllipse(QPointF(cover.left() + s * 0.09, cover.top() + cover.height() * (0.2 + 0.2 * i)), s * 0.035,
                  s * 0.035);
  }

  // The globe on the cover: the web.
  const QPointF centre(s * 0.57, s * 0.50);
  const qreal r = s * 0.25;
  p.setBrush(QColor(0xbf, 0xe8, 0xf5));
  p.setPen(QPen(Qt::white, line));
  p.drawEllipse(centre, r, r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x1f, 0x7a, 0x99), line));
  p.drawEllipse(centre, r * 0.45, r);
  p.drawLine(QPointF(centre.x() - r, centre.y()), QPointF(centre.x() + r, centre.y()));
  p.drawLine(QPointF(centre.x(), centre.y() - r), QPointF(centre.x(), centre.y() + r));
  if (size >= 24) {
    const qreal dy = r * 0.5;
    const qreal half = r * 0.866;
    p.drawLine(QPointF(centre.x() - half, centre.y() - dy), QPointF(centre.x() + half, centre.y() - dy));
    p.drawLine(QPointF(centre.x() - half, centre.y() + dy), QPointF(centre.x() + half, centre.y() + dy));
  }
  return pixmap;
}

}  // namespace

QIcon OstrelIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(PaintIcon(size));
  return icon;
}

}  // namespace ostrel

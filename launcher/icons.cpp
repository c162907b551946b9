/*
 * Paints the application icon and the two result badges at run time. Each drawing starts on a
 * transparent canvas and uses coordinates of a 32 by 32 grid, which the painter scales to the
 * wanted size.
 */
#include "launcher/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace tarnwick {
namespace {

// The icons are drawn rather than shipped as image files, so they scale and need no resources.
QPixmap Canvas(int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap holds undefined pixels, so it must be cleared before painting.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

void DrawBadge(QPainter& p, int size, const QColor& fill) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(fill.darker(140), size / 16.0));
  p.setBrush(fill);
  // The outline is centred on the ellipse's edge, so the margin keeps it inside: at size 32 the
  // pen is 2 wide and its outer edge lies 1 pixel from the border.
  const qreal margin = size / 16.0;
  p.drawEllipse(QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
}

QPixmap Badge(int size, const QColor& fill, const QPainterPath& mark) {
  QPixmap pixmap = Canvas(size);
  QPainter p(&pixmap);
  DrawBadge(p, size, fill);
  // Scaling starts after DrawBadge, which already works in real pixels. It also widens the pen
  // below: 4 units become 8 pixels at size 64.
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(mark);
  return pixmap;
}

QPixmap ApplicationPixmap(int size) {
  QPixmap pixmap = Canvas(size);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  p.setPen(QPen(QColor(0x0b, 0x3d, 0x91), 1.5));
  p.setBrush(QColor(0x1e, 0x64, 0xc8));
  p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
  // An arrow rising out of a chip: new firmware going up.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(8, 22, 16, 4));
  // The shaft ends at 20 and the bar starts at 22, which leaves a gap of two units.
  QPainterPath arrow;
  arrow.moveTo(16, 5);
  arrow.lineTo(25, 14);
  arrow.lineTo(19.5, 14);
  arrow.lineTo(19.5, 20);
  arrow.lineTo(12.5, 20);
  arrow.lineTo(12.5, 14);
  arrow.lineTo(7, 14);
  arrow.closeSubpath();
  p.drawPath(arrow);
  return pixmap;
}

}  // namespace

QIcon ApplicationIcon() {
  QIcon icon;
  // Each size is drawn separately, so Qt can pick a matching one instead of stretching a single
  // pixmap.
  for (const int size : {16, 32, 48, 64}) {
    icon.addPixmap(ApplicationPixmap(size));
  }
  return icon;
}

QPixmap SuccessIcon() {
  QPainterPath tick;
  tick.moveTo(9, 16.5);
  tick.lineTo(14, 21.5);
  tick.lineTo(23, 11);
  return Badge(kIconSize, QColor(0x2e, 0x9e, 0x3e), tick);
}

QPixmap FailureIcon() {
  QPainterPath cross;
  cross.moveTo(11, 11);
  cross.lineTo(21, 21);
  // Lifts the pen, so the two strokes cross without a line joining them.
  cross.moveTo(21, 11);
  cross.lineTo(11, 21);
  return Badge(kIconSize, QColor(0xd0, 0x2b, 0x2b), cross);
}

}  // namespace tarnwick

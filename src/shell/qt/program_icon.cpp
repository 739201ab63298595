#include "shell/qt/program_icon.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "shell/qt/look_colour.h"

namespace shell::qt {
namespace {

// Drawn on a 64-unit square and scaled, so every size shows the same picture.
constexpr double kUnits = 64.0;
const QColor kOldSheet(0xD8, 0xD8, 0xD0);
const QColor kInk(0x30, 0x40, 0x40);
const QColor kArrow(0xFF, 0xD0, 0x00);

// A table sheet: a page with a header row and ruled lines.
void DrawSheet(QPainter& p, const QRectF& page, const QColor& paper) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(paper);
  p.drawRect(page);
  p.fillRect(QRectF(page.left(), page.top(), page.width(), page.height() * 0.2), kInk);
  p.setPen(QPen(kInk, 1.2));
  for (int row = 1; row <= 3; ++row) {
    const double y = page.top() + page.height() * (0.2 + 0.2 * row);
    p.drawLine(QPointF(page.left() + 3, y), QPointF(page.right() - 3, y));
  }
  const double x = page.left() + page.width() * 0.42;
  p.drawLine(QPointF(x, page.top() + page.height() * 0.2), QPointF(x, page.bottom() - 3));
}

QPixmap Draw(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kUnits, size / kUnits);

  QLinearGradient gradient(0, 0, kUnits, 0);
  gradient.setColorAt(0, ToQColor(look::kGradientLeft));
  gradient.setColorAt(1, ToQColor(look::kGradientRight));
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawRoundedRect(QRectF(1, 1, kUnits - 2, kUnits - 2), 10, 10);

  DrawSheet(p, QRectF(7, 9, 24, 30), kOldSheet);
  DrawSheet(p, QRectF(32, 24, 25, 32), ToQColor(look::kButtonFace));  // the new sheet in the buttons' yellow

  // The arrow from the old sheet down into the new one.
  QPainterPath arrow;
  arrow.moveTo(14, 43);
  arrow.lineTo(14, 50);
  arrow.lineTo(22, 50);
  arrow.lineTo(22, 45);
  arrow.lineTo(30, 53);
  arrow.lineTo(22, 61);
  arrow.lineTo(22, 56);
  arrow.lineTo(9, 56);
  arrow.lineTo(9, 43);
  arrow.closeSubpath();
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kArrow);
  p.drawPath(arrow);
  p.end();
  return QPixmap::fromImage(image);
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(Draw(size));
  return icon;
}

}  // namespace shell::qt

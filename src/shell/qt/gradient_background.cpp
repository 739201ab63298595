#include "shell/qt/gradient_background.h"

#include <QLinearGradient>
#include <QPainter>

namespace shell::qt {
namespace {
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kGrey(0xC0, 0xC0, 0xC0);
}  // namespace

GradientBackground::GradientBackground(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, kTeal);
  gradient.setColorAt(1, kGrey);
  painter.fillRect(rect(), gradient);
}

}  // namespace shell::qt

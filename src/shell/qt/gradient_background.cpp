/*
 * Paints a panel with a left-to-right gradient stretched over its current width.
 */
#include "shell/qt/gradient_background.h"

#include <QLinearGradient>
#include <QPainter>

#include "shell/qt/look_colour.h"

namespace shell::qt {

GradientBackground::GradientBackground(QWidget* parent) : QWidget(parent) {
  // Qt then skips erasing the background, so paintEvent has to cover the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, width(), 0);
  gradient.setColorAt(0, ToQColor(look::kGradientLeft));
  gradient.setColorAt(1, ToQColor(look::kGradientRight));
  painter.fillRect(rect(), gradient);
}

}  // namespace shell::qt

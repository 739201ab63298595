#pragma once
// The window's background panel: the look's horizontal gradient (shell/window_form.h) behind transparent
// labels.

#include <QWidget>

namespace shell::qt {

class GradientBackground : public QWidget {
 public:
  explicit GradientBackground(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace shell::qt

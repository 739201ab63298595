#pragma once
// The window's background panel: a horizontal gradient from teal to grey behind transparent labels.

#include <QWidget>

namespace shell::qt {

class GradientBackground : public QWidget {
 public:
  explicit GradientBackground(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace shell::qt

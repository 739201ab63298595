#pragma once
// Helpers for driving the main window in tests: finding components by name, answering message boxes the
// way a user would, and reading and writing small files.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace windowtest {

// Every message box that opens while this object lives is written down ("error 'Title': text") and
// answered with OK, as soon as the box's own event loop runs.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerOpenBoxes(); });
    timer_.start(5);
  }
  std::vector<std::string> boxes;
  // Called with each box open, before it is answered.
  std::function<void()> whileOpen;

 private:
  void AnswerOpenBoxes() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible()) continue;
      const char* kind = box->icon() == QMessageBox::Critical      ? "error"
                         : box->icon() == QMessageBox::Information ? "information"
                                                                   : "other";
      const auto buttons = box->buttons();
      boxes.push_back(std::string(kind) + " '" + box->windowTitle().toStdString() + "': " + box->text().toStdString() +
                      (buttons.size() == 1 && box->button(QMessageBox::Ok) ? "" : " [not one OK button]"));
      if (whileOpen) whileOpen();
      box->button(QMessageBox::Ok)->click();
    }
  }
  QTimer timer_;
};

template <class T = QWidget>
T* Find(const QWidget& window, const char* name) {
  return window.findChild<T*>(QString::fromLatin1(name));
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace windowtest

#pragma once
// Helpers for driving the main window in tests: finding components by name, titles as the window system
// shows them, answering message boxes and folder pickers the way a user would, and reading and writing
// small files.

#include <qpa/qplatformwindow.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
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

// A window's title as the window manager shows it: the platforms that draw titles (X11, Windows) pass the
// title through this function, which may append the application's display name.
class PlatformTitle : public QPlatformWindow {
 public:
  static std::string Shown(const QWidget& window) {
    return formatWindowTitle(window.windowTitle(), QStringLiteral(" \u2014 ")).toStdString();
  }
};

inline std::string ShownTitle(const QWidget& window) { return PlatformTitle::Shown(window); }

// Every message box that opens while this object lives is written down ("error 'Title': text", the title as
// shown) and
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
      boxes.push_back(std::string(kind) + " '" + ShownTitle(*box) + "': " + box->text().toStdString() +
                      (buttons.size() == 1 && box->button(QMessageBox::Ok) ? "" : " [not one OK button]"));
      if (whileOpen) whileOpen();
      box->button(QMessageBox::Ok)->click();
    }
  }
  QTimer timer_;
};

// Every folder picker that opens while this object lives is written down (its title as shown and the folder
// it opened on) and answered by choosing `choice`.
class PickerAnswerer {
 public:
  explicit PickerAnswerer(QString choice) : choice_(std::move(choice)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerOpenPickers(); });
    timer_.start(5);
  }
  struct Opened {
    std::string title;     // as shown
    std::string ownTitle;  // as the picker set it
    std::string folder;
  };
  std::vector<Opened> pickers;

 private:
  void AnswerOpenPickers() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* picker = qobject_cast<QFileDialog*>(widget);
      if (picker == nullptr || !picker->isVisible()) continue;
      pickers.push_back({ShownTitle(*picker), picker->windowTitle().toStdString(), QDir::toNativeSeparators(picker->directory().absolutePath()).toStdString()});
      picker->setDirectory(choice_);
      static_cast<QDialog*>(picker)->accept();  // the OK button
    }
  }
  QString choice_;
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

#pragma once
// An editable folder field with a browse button that opens the system's folder picker. The field's and the
// button's object names are their component names (ControlName: "pathFrom", "pathFromBrowse"); the keyboard
// focus goes to its text, and Tab moves on to its browse button, which Space or Enter presses.

#include <QString>
#include <QWidget>

#include "plans/plan.h"
#include "shell/window_form.h"

class QLineEdit;
class QToolButton;

namespace shell::qt {

class FolderField : public QWidget {
 public:
  // field: Control::kPathFrom or Control::kPathTo of `window`.
  FolderField(const plans::WindowSpec& window, Control field, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  QLineEdit* edit() const { return edit_; }
  QToolButton* browseButton() const { return browse_; }

  // The folder the picker opens on; empty for the picker's own choice.
  QString PickerStartFolder() const;

 private:
  void Browse();

  bool startWithLast_;  // the picker opens on the folder in the field, when there is one
  QLineEdit* edit_;
  QToolButton* browse_;
};

}  // namespace shell::qt

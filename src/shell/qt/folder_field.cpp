#include "shell/qt/folder_field.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace shell::qt {
namespace {

// A tool button that Enter and keypad Enter press as well as Space, like the window's push buttons.
class BrowseButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
      click();
      return;
    }
    QToolButton::keyPressEvent(event);
  }
};

}  // namespace

FolderField::FolderField(const plans::WindowSpec& window, Control field, QWidget* parent)
    : QWidget(parent),
      startWithLast_(PickerStartsWithLast(window, field)),
      edit_(new QLineEdit(this)),
      browse_(new BrowseButton(this)) {
  const QString name = QString::fromStdString(ControlName(window, field));
  setObjectName(name);
  edit_->setObjectName(name + QStringLiteral("Edit"));
  browse_->setObjectName(QString::fromStdString(ControlName(window, BrowseButtonOf(field))));
  browse_->setText(QString::fromUtf8(kBrowseCaption.data(), static_cast<qsizetype>(kBrowseCaption.size())));
  browse_->setToolTip(QString::fromUtf8(kBrowseToolTip.data(), static_cast<qsizetype>(kBrowseToolTip.size())));
  // Keyboard users reach the picker by Tab: the button follows its field in the focus chain. A mouse
  // click leaves the focus where it was.
  browse_->setFocusPolicy(Qt::TabFocus);
  setFocusProxy(edit_);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(edit_, 1);
  layout->addWidget(browse_);
  browse_->setFixedHeight(edit_->sizeHint().height());

  connect(browse_, &QToolButton::clicked, this, &FolderField::Browse);
}

QString FolderField::text() const { return edit_->text(); }

void FolderField::setText(const QString& text) { edit_->setText(text); }

QString FolderField::PickerStartFolder() const {
  return QString::fromStdString(shell::PickerStartFolder(startWithLast_, edit_->text().toStdString()));
}

void FolderField::Browse() {
  const QString chosen =
      QFileDialog::getExistingDirectory(this, QString(), PickerStartFolder(), QFileDialog::ShowDirsOnly);
  if (!chosen.isEmpty()) edit_->setText(QDir::toNativeSeparators(chosen));
}

}  // namespace shell::qt

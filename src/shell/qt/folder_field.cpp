#include "shell/qt/folder_field.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace shell::qt {

FolderField::FolderField(const QString& name, bool startWithLast, QWidget* parent)
    : QWidget(parent), startWithLast_(startWithLast), edit_(new QLineEdit(this)), browse_(new QToolButton(this)) {
  setObjectName(name);
  edit_->setObjectName(name + QStringLiteral("Edit"));
  browse_->setObjectName(name + QStringLiteral("Browse"));
  browse_->setText(QStringLiteral("..."));
  browse_->setToolTip(QStringLiteral("Browse"));
  // The button belongs to the field: it is clicked, never tabbed to.
  browse_->setFocusPolicy(Qt::NoFocus);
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
  return startWithLast_ ? edit_->text() : QString();
}

void FolderField::Browse() {
  const QString chosen =
      QFileDialog::getExistingDirectory(this, QString(), PickerStartFolder(), QFileDialog::ShowDirsOnly);
  if (!chosen.isEmpty()) edit_->setText(QDir::toNativeSeparators(chosen));
}

}  // namespace shell::qt

/*
 * Builds widgets for input dialogs and gives each a parent, which then owns and deletes it.
 */
#include "app/dialog_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

QLabel* NewErrorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("LabelError"));
  QPalette red = label->palette();
  // WindowText is the palette role a label draws its text with. palette() gives a read-only
  // reference, so a copy is changed and set back.
  red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
  label->setPalette(red);
  label->hide();
  return label;
}

QDialogButtonBox* NewOkCancel(QDialog* dialog, const QString& ok) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  // Replaces the standard caption; the button keeps its accept role, so accepted() still fires.
  buttons->button(QDialogButtonBox::Ok)->setText(ok);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

/*
 * Builds a form of two text fields and turns them into a pair of metre values when the user
 * confirms. accept() passes each field to Read(), which parses it and, on failure, shows the
 * sentence from MetresProblemText() in the shared error label. The values become visible through
 * the getters only once both fields have parsed.
 */
#include "app/move_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/dialog_parts.h"
#include "correct/move.h"

using velmora::Extended;

TMoveDialog::TMoveDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("移動"));
  setObjectName(QStringLiteral("MoveDialog"));
  EditEast = new QLineEdit(this);
  EditNorth = new QLineEdit(this);
  EditEast->setObjectName(QStringLiteral("EditEast"));
  EditNorth->setObjectName(QStringLiteral("EditNorth"));
  EditEast->setPlaceholderText(QStringLiteral("0"));
  EditNorth->setPlaceholderText(QStringLiteral("0"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("東へ (m):"), EditEast);
  form->addRow(QStringLiteral("北へ (m):"), EditNorth);

  auto* note = new QLabel(QStringLiteral("西・南へは負の数 (例: -7.3)。小数点は「.」、空欄は 0。"), this);
  LabelError = NewErrorLabel(this);
  auto* buttons = NewOkCancel(this, QStringLiteral("移動"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(LabelError);
  layout->addWidget(buttons);
}

QString MetresProblemText(velmora::TMetresText result, const QString& axis, const QString& typed) {
  switch (result) {
    case velmora::TMetresText::Ok: return QString();
    case velmora::TMetresText::NotANumber: return QStringLiteral("%1の値「%2」は数値ではありません。").arg(axis, typed);
    case velmora::TMetresText::TooFar:
      return QStringLiteral("%1の値は -20000000 から 20000000 (±20,000 km) までにしてください。").arg(axis);
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // when a new one is left out.
  return QString();
}

bool TMoveDialog::Read(QLineEdit* edit, const QString& axis, Extended& metres) {
  // Full-width digits, point and minus typed through an input method count
  // as their ASCII forms; a comma stays a comma and is refused.
  const QString text = edit->text().normalized(QString::NormalizationForm_KC);
  // The normalized text is parsed, but the message quotes the field as typed, so the user
  // recognises the entry.
  const QString why = MetresProblemText(velmora::ParseMetres(text.toStdString(), metres), axis, edit->text());
  if (why.isEmpty()) return true;
  LabelError->setText(why);
  LabelError->show();
  edit->setFocus();
  edit->selectAll();
  return false;
}

void TMoveDialog::accept() {
  Extended east = 0;
  Extended north = 0;
  // East is read first and || stops at the first failure, so two bad fields give one message, for
  // east. Reading into locals keeps the pair whole: with 5 and abc typed, neither east_ nor north_
  // changes.
  if (!Read(EditEast, QStringLiteral("東"), east) || !Read(EditNorth, QStringLiteral("北"), north)) return;
  east_ = east;
  north_ = north;
  QDialog::accept();
}

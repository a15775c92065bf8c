/*
 * Lays out a single text field over a hidden-until-needed error label, and overrides accept() so
 * the text is parsed before the dialog may close.
 */
#include "app/gpx_start_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/dialog_parts.h"
#include "exchange/gpx_writer.h"

TGpxStartDialog::TGpxStartDialog(const QString& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("GPX書出"));
  setObjectName(QStringLiteral("GpxStartDialog"));
  EditStart = new QLineEdit(text, this);
  EditStart->setObjectName(QStringLiteral("EditStart"));
  EditStart->setPlaceholderText(QStringLiteral("例: 2026-12-15T09:00:00+09:00"));
  EditStart->setMinimumWidth(240);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("開始時刻:"), EditStart);
  auto* note = new QLabel(QStringLiteral("タイムゾーン付きの ISO 8601。空欄なら各点の時刻は書きません。"), this);
  LabelError = NewErrorLabel(this);
  LabelError->setWordWrap(true);
  auto* buttons = NewOkCancel(this, QStringLiteral("書出"));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addWidget(LabelError);
  layout->addWidget(buttons);
}

void TGpxStartDialog::accept() {
  QString problem;
  std::optional<QDateTime> start;
  if (!velmora::ParseStartTime(EditStart->text(), start, problem)) {
    LabelError->setText(problem);
    LabelError->show();
    EditStart->setFocus();
    // With the refused text selected, the next keystroke replaces it.
    EditStart->selectAll();
    return;
  }
  // Stored only after the parse succeeds, so a refused entry leaves start_ as it was, and before
  // QDialog::accept(), since that ends the dialog and the caller then reads Start().
  start_ = start;
  QDialog::accept();
}

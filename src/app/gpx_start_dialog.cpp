#include "app/gpx_start_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "exchange/gpx_writer.h"

TGpxStartDialog::TGpxStartDialog(const QString& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("GPX書出"));
  setObjectName(QStringLiteral("GpxStartDialog"));
  EditStart = new QLineEdit(text, this);
  EditStart->setObjectName(QStringLiteral("EditStart"));
  EditStart->setPlaceholderText(QStringLiteral("2026-12-15T09:00:00+09:00"));
  EditStart->setMinimumWidth(240);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("開始時刻:"), EditStart);
  auto* note = new QLabel(QStringLiteral("タイムゾーン付きの ISO 8601。空欄なら各点の時刻は書きません。"), this);
  LabelError = new QLabel(this);
  LabelError->setObjectName(QStringLiteral("LabelError"));
  QPalette red = LabelError->palette();
  red.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
  LabelError->setPalette(red);
  LabelError->setWordWrap(true);
  LabelError->hide();

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("書出"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TGpxStartDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TGpxStartDialog::reject);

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
    EditStart->selectAll();
    return;
  }
  start_ = start;
  QDialog::accept();
}

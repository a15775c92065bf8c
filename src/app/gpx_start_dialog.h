// The optional start of the run for a GPX export: the points get a <time>
// only when one is typed. A start that cannot be read keeps the dialog open
// with a message.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

class TGpxStartDialog : public QDialog {
  Q_OBJECT

 public:
  // text: offered in the field, the start typed last time.
  TGpxStartDialog(const QString& text, QWidget* parent = nullptr);

  QLineEdit* EditStart;
  QLabel* LabelError;

  // The start read when the dialog was accepted; none for a blank field.
  const std::optional<QDateTime>& Start() const { return start_; }

  void accept() override;

 private:
  std::optional<QDateTime> start_;
};

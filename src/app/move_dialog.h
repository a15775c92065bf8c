// The typed offset: east and north in metres, checked before the dialog
// closes, so a bad entry keeps it open with a message and moves nothing.
#pragma once

#include <QDialog>

#include "common/extended.h"
#include "correct/move.h"

class QLabel;
class QLineEdit;

class TMoveDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TMoveDialog(QWidget* parent = nullptr);

  QLineEdit* EditEast;
  QLineEdit* EditNorth;
  QLabel* LabelError;

  // The metres read when the dialog was accepted.
  velmora::Extended EastMetres() const { return east_; }
  velmora::Extended NorthMetres() const { return north_; }

  void accept() override;

 private:
  // Reads one field into metres; on a bad entry shows why, puts the cursor
  // there and returns false.
  bool Read(QLineEdit* edit, const QString& axis, velmora::Extended& metres);

  velmora::Extended east_ = 0;
  velmora::Extended north_ = 0;
};

// Why typed metres were refused, naming the axis ("東", "北") and the text as
// typed; empty for Ok.
QString MetresProblemText(velmora::TMetresText result, const QString& axis, const QString& typed);

// Parts the small input dialogs share: the red line that says why an entry
// was refused, and the OK / キャンセル row.
#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QWidget;

// Hidden until there is something to say; named "LabelError".
QLabel* NewErrorLabel(QWidget* parent);

// OK (captioned ok) and キャンセル, wired to the dialog's accept and reject.
QDialogButtonBox* NewOkCancel(QDialog* dialog, const QString& ok);

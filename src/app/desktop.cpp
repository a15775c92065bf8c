/*
 * Puts the window's questions to the user through Qt's modal dialogs and reduces the answers to
 * plain values. A TFileDialog holds its settings and last name and passes itself to its Desktop,
 * which builds a new QFileDialog from them for that one use. Cancelling has its own result in the
 * calls that allow it: a null string, SaveAnswer::Cancel or -1.
 */
#include "app/desktop.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

bool TFileDialog::Execute() {
  // Desktop must be set before this is called. On cancel FileName keeps its earlier value, so the
  // next use offers it again.
  const QString chosen = Desktop->RunFileDialog(Owner, *this);
  if (chosen.isNull()) return false;
  FileName = chosen;
  return true;
}

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  // Takes the parts two at a time: "GPX|*.gpx|All|*.*" gives "GPX (*.gpx)" and "All (*.*)". A last
  // description without a pattern is added as it stands.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
  if (parts.size() % 2 == 1) filters << parts.last();
  return filters;
}

QString TQtDesktop::RunFileDialog(QWidget* owner, const TFileDialog& dialog) {
  QFileDialog box(owner);
  const bool save = dialog.DialogKind == TFileDialog::Kind::Save;
  box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Any name may be typed, as in the load commands' own existence checks.
  box.setFileMode(QFileDialog::AnyFile);
  box.setNameFilters(QtNameFilters(dialog.Filter));
  box.setOption(QFileDialog::HideNameFilterDetails);
  // Only the save dialog asks before overwriting.
  box.setOption(QFileDialog::DontConfirmOverwrite, !save);
  if (!dialog.FileName.isEmpty()) box.selectFile(dialog.FileName);
  // The null string is what Execute tests for as cancelled.
  if (box.exec() != QDialog::Accepted) return QString();
  const QStringList files = box.selectedFiles();
  if (files.isEmpty()) return QString();
  return files.first();
}

void TQtDesktop::ShowError(QWidget* owner, const QString& title, const QString& text) {
  QMessageBox::critical(owner, title, text, QMessageBox::Ok);
}

bool TQtDesktop::AskYesNo(QWidget* owner, const QString& title, const QString& text) {
  // No is the default button, so pressing Enter at once does not agree to anything.
  return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

TDesktop::SaveAnswer TQtDesktop::AskSave(QWidget* owner, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, owner);
  QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("破棄"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
  box.setDefaultButton(save);
  // With an escape button set, Esc or closing the box counts as pressing it. The final return also
  // gives Cancel for whatever is neither of the other two buttons.
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return SaveAnswer::Save;
  if (box.clickedButton() == discard) return SaveAnswer::Discard;
  return SaveAnswer::Cancel;
}

int TQtDesktop::ChooseFromMenu(QWidget* owner, const QPoint& at, const QStringList& items) {
  QMenu menu(owner);
  for (const QString& item : items) menu.addAction(item);
  QAction* chosen = menu.exec(at);
  // The menu holds just the given items in their order, so an action's position is the item's
  // index. exec() returns null when the menu is dismissed.
  return chosen ? static_cast<int>(menu.actions().indexOf(chosen)) : -1;
}

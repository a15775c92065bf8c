// The target's moves beyond the four arrows: the typed offset, the
// automatic alignment, undo and redo, the keyboard, the read-out of the
// offset so far and the arrows' tooltips.
#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QStyleHints>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "align/align.h"
#include "app/TForm1.h"
#include "app/application.h"
#include "app/move_dialog.h"
#include "app/status_text.h"
#include "app/unit1.h"
#include "correct/nudge.h"

using namespace velmora;

namespace {

// Metres with a sign and two decimals; a sum that rounds to zero is +0.00.
QString SignedMetres(Extended metres) {
  Extended rounded = std::round(metres * 100) / 100;
  if (rounded == 0) rounded = 0;
  return (rounded >= 0 ? QStringLiteral("+") : QString()) + QString::number(static_cast<double>(rounded), 'f', 2);
}

QString OffsetText(Extended eastMetres, Extended northMetres) {
  return QStringLiteral("東 %1 m  北 %2 m").arg(SignedMetres(eastMetres), SignedMetres(northMetres));
}

// The step list's index, with no selection counting as the 1 m it moves.
int StepIndexOf(const QComboBox* list) { return list->currentIndex() < 0 ? 2 : list->currentIndex(); }

}  // namespace

void TForm1::SetUpMoveCommands() {
  connect(ButtonMove, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonMoveClick); });
  connect(ButtonUndo, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonUndoClick); });
  connect(ButtonRedo, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonRedoClick); });
  connect(ButtonAuto, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonAutoClick); });

  // Held down, an arrow goes on moving at the keyboard's repeat rate.
  const int rate = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
  for (QToolButton* arrow : {SpeedButtonE, SpeedButtonW, SpeedButtonS, SpeedButtonN}) {
    arrow->setAutoRepeat(true);
    if (rate > 0) arrow->setAutoRepeatInterval(std::max(1, 1000 / rate));
  }

  // Window-wide keys: they work whichever control has the focus, the step
  // list included, which so no longer takes the arrow keys.
  const auto key = [this](const QKeySequence& sequence, void (TForm1::*handler)()) { AddWindowKey(sequence, handler); };
  key(QKeySequence(Qt::Key_Right), &TForm1::SpeedButtonEClick);
  key(QKeySequence(Qt::Key_Left), &TForm1::SpeedButtonWClick);
  key(QKeySequence(Qt::Key_Down), &TForm1::SpeedButtonSClick);
  key(QKeySequence(Qt::Key_Up), &TForm1::SpeedButtonNClick);
  key(QKeySequence(Qt::Key_PageUp), &TForm1::LargerStep);
  key(QKeySequence(Qt::Key_PageDown), &TForm1::SmallerStep);
  key(QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::ButtonSaveRvxClick);
  key(QKeySequence(Qt::CTRL | Qt::Key_M), &TForm1::ButtonMoveClick);
  key(QKeySequence(Qt::CTRL | Qt::Key_Z), &TForm1::ButtonUndoClick);
  key(QKeySequence(Qt::CTRL | Qt::Key_Y), &TForm1::ButtonRedoClick);
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &TForm1::ButtonRedoClick);
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), &TForm1::ButtonAutoClick);

  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { UpdateArrowHints(); });
  UpdateArrowHints();
  UpdateMoveControls();
}

void TForm1::AddWindowKey(const QKeySequence& sequence, void (TForm1::*handler)()) {
  auto* shortcut = new QShortcut(sequence, this);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this, handler] { RunCommand(handler); });
}

void TForm1::MoveTargetBy(Extended eastMetres, Extended northMetres) {
  if (!Unit1::TargetLoaded) return;
  Unit1::TargetHistory.Move(Unit1::TargetTrack, eastMetres, northMetres);
  MarkTargetMoved(Unit1::TargetHistory.MovedSinceMark());
  UpdateMoveControls();
  RepaintSoon();
}

void TForm1::ButtonMoveClick() {
  if (!Unit1::TargetLoaded) return;
  TMoveDialog dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  MoveTargetBy(dialog.EastMetres(), dialog.NorthMetres());
}

// Lays the target on the base as one typed offset of the fitted metres, so
// it is one undo step and adds to the read-out like any other move.
void TForm1::ButtonAutoClick() {
  if (!Unit1::BaseLoaded || !Unit1::TargetLoaded) return;
  const TAlignResult fit = AlignTarget(Unit1::BaseTrack, Unit1::TargetTrack, Unit1::RefLat);
  if (!fit.Found) {
    desktop_.ShowError(this, ApplicationTitle(),
                       QStringLiteral("自動で重ねられませんでした。基準と補正対象に同じ形の部分が見つかりません。"
                                      "補正対象は動かしていません。"));
    return;
  }
  MoveTargetBy(fit.East, fit.North);
  ShowStatus(AlignStatusText(fit));
}

void TForm1::ButtonUndoClick() {
  if (!Unit1::TargetLoaded || !Unit1::TargetHistory.CanUndo()) return;
  Unit1::TargetHistory.Undo(Unit1::TargetTrack);
  ShowHistoryStep();
}

void TForm1::ButtonRedoClick() {
  if (!Unit1::TargetLoaded || !Unit1::TargetHistory.CanRedo()) return;
  Unit1::TargetHistory.Redo(Unit1::TargetTrack);
  ShowHistoryStep();
}

void TForm1::ShowHistoryStep() {
  // Back at the saved or loaded bytes, the run counts as unmoved again.
  MarkTargetMoved(Unit1::TargetHistory.MovedSinceMark());
  UpdateMoveControls();
  RepaintSoon();
}

void TForm1::LargerStep() { ComboBox1->setCurrentIndex(std::min(StepIndexOf(ComboBox1) + 1, ComboBox1->count() - 1)); }

void TForm1::SmallerStep() { ComboBox1->setCurrentIndex(std::max(StepIndexOf(ComboBox1) - 1, 0)); }

void TForm1::UpdateMoveControls() {
  LabelOffset->setText(Unit1::TargetLoaded ? OffsetText(Unit1::TargetHistory.EastMetres(), Unit1::TargetHistory.NorthMetres())
                                    : QString());
  ButtonMove->setEnabled(Unit1::TargetLoaded);
  ButtonAuto->setEnabled(Unit1::BaseLoaded && Unit1::TargetLoaded);
  ButtonUndo->setEnabled(Unit1::TargetLoaded && Unit1::TargetHistory.CanUndo());
  ButtonRedo->setEnabled(Unit1::TargetLoaded && Unit1::TargetHistory.CanRedo());
}

void TForm1::UpdateArrowHints() {
  // With no step selected the arrows move 1 m.
  const QString step = ComboBox1->currentIndex() < 0 ? QStringLiteral("1m") : ComboBox1->currentText();
  SpeedButtonE->setToolTip(QStringLiteral("東へ %1 移動").arg(step));
  SpeedButtonW->setToolTip(QStringLiteral("西へ %1 移動").arg(step));
  SpeedButtonS->setToolTip(QStringLiteral("南へ %1 移動").arg(step));
  SpeedButtonN->setToolTip(QStringLiteral("北へ %1 移動").arg(step));
}

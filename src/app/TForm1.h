// The main window: tool panel along the top, drawing surface below, and the
// load, save, move and course map commands.
#pragma once

#include <QKeySequence>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/desktop.h"
#include "correct/nudge.h"
#include "exchange/course_exchange.h"
#include "rundata/lap_track.h"
#include "view/canvas.h"
#include "view/projection.h"
#include "ui_TForm1.h"

class TForm1 : public QWidget, public Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(TDesktop& desktop, QWidget* parent = nullptr);

  TFileDialog OpenDialog1;  // base
  TFileDialog OpenDialog2;  // target
  TFileDialog SaveDialog1;  // corrected target
  TFileDialog OpenDialog3;  // course map
  TFileDialog SaveDialog2;  // GPX export

  void ButtonLdBasClick();
  void ButtonLdRvxClick();
  void ButtonSaveRvxClick();
  void SpeedButtonEClick();
  void SpeedButtonWClick();
  void SpeedButtonSClick();
  void SpeedButtonNClick();
  void ButtonPathClick();
  void ButtonAutoClick();
  void PaintBox1Paint();
  void ButtonMoveClick();
  void ButtonUndoClick();
  void ButtonRedoClick();
  // Back to the fitted view: ButtonFit, Home and a double-click.
  void ButtonFitClick();
  void ButtonExportGpxClick();

  // Moves the target east-west, then north-south, as one step of its
  // history, and repaints; nothing without a loaded target.
  void MoveTargetBy(velmora::Extended eastMetres, velmora::Extended northMetres);

  // Load as if path had been chosen in the command's dialog (the command
  // line and dropped files); an error goes to the error box.
  void OpenBase(const QString& path);
  void OpenTarget(const QString& path);
  void OpenCourse(const QString& path);

  // The status line at the bottom: text for ms milliseconds (0: until the
  // next one), in front of the loaded files' summary.
  static constexpr int kStatusMs = 8000;
  void ShowStatus(const QString& text, int ms = kStatusMs);
  // What the status line shows now: the latest text, or the summary.
  QString StatusText() const;

  // Whether the target has been moved since it was loaded or last saved.
  // Every command that moves it calls MarkTargetMoved(); an undo that
  // returns to the saved state may call MarkTargetMoved(false).
  void MarkTargetMoved(bool moved = true) { targetMoved_ = moved; }
  bool TargetMoved() const { return targetMoved_; }

 signals:
  // The target was written to a file and counts as unmoved again.
  void TargetSaved();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Unsaved moves are asked about before the window goes.
  void closeEvent(QCloseEvent* event) override;
  // Dropped files: course maps (.pth and the other track tools' formats) as
  // the course map, .rvx as base or target.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // What the load commands do once their dialog has given a path.
  void BaseChosen();
  void TargetChosen();
  void CourseChosen();

  void LoadBaseTrack(const QString& path);
  void LoadTargetTrack(const QString& path);
  // A course map of GPX, KML or GeoJSON.
  void LoadSharedCourseMap(const QString& name, velmora::TCourseFormat format);
  // One step of the selected size; nothing without a loaded target.
  void MoveTarget(velmora::TNudge direction);
  void SetUpMoveCommands();
  void SetUpZoomCommands();
  // A key that runs the handler as a command whichever control has the
  // focus.
  void AddWindowKey(const QKeySequence& sequence, void (TForm1::*handler)());
  // The surface's mouse, wheel and pinch: zoom about the pointer, drag to
  // pan, double-click for the fit. True when the event was used.
  bool PaintBoxEvent(QEvent* event);
  // Zooms by factor about (x, y) on the surface, as the user sees it now.
  void ZoomAt(long double factor, QPointF at);
  void ZoomIn();
  void ZoomOut();
  // ButtonFit is live while zoomed; the surface shows a hand while it can
  // be dragged.
  void UpdateZoomControls();
  void SetUpExportCommand();
  void LargerStep();
  void SmallerStep();
  // The offset read-out and the greying of the move, undo, redo and
  // automatic alignment buttons.
  void UpdateMoveControls();
  // What follows an undo or a redo: the unsaved mark, the buttons, the view.
  void ShowHistoryStep();
  // Each arrow's tooltip names its direction and the selected step.
  void UpdateArrowHints();
  // Draws with the projection PaintBox1Paint built, so only from the paint.
  void DrawTrack(TPaintBox* box, const velmora::TLapDtRec& track, velmora::TColor color, bool withCourse);

  // Runs one command. An error it raises ends it and is shown in the error
  // box; the program goes on.
  void RunCommand(void (TForm1::*handler)());
  void RunCommand(const std::function<void()>& command);

  // Redraws the drawing surface at once, before the command returns.
  void Repaint();
  // Asks for a repaint after the input already waiting; a move uses it, so
  // clicks never wait behind painting.
  void RepaintSoon();
  // Runs a load and repaints if it raises, before the error reaches the box.
  void RepaintIfItFails(const std::function<void()>& load);

  // dialog.FileName under the extension ext (".rvx"), asking again before
  // replacing a file the dialog did not ask about. False when the user
  // declines.
  bool TakeNameWithExtension(TFileDialog& dialog, const char* ext);

  // Before unsaved moves would be lost: asks, and saves if told to. True
  // when the caller may go on.
  bool MayDropTheTarget();

  // After every command: the summary of what is loaded, and the commands
  // that need a target greyed while there is none.
  void ShowState();

  TDesktop& desktop_;
  // The status line shows message_ while there is one, else summary_.
  void ShowStatusLine();
  QString summary_;
  QString message_;
  QTimer messageTimer_;
  QString courseName_;           // the course map's file name while it is loaded
  // The file a load or save is working on; an error box names it.
  QString fileInUse_;
  bool targetMoved_ = false;
  QString gpxStart_;            // the export's start as typed last
  QString targetPath_;          // the target's file, absolute, as last loaded
  bool repaintPosted_ = false;  // a paint is asked for, after the queued input
  // The view extent projected onto PaintBox1, built once at each paint:
  // the view drawn, zoomed or not, and the fit it was made from.
  std::optional<velmora::TProjection> paintProjection_;
  std::optional<velmora::TProjection> paintFit_;
  std::optional<QPointF> dragFrom_;  // where the last drag step ended
};

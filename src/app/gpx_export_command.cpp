// "GPX書出": the target, or with no target the base, written as a GPX track
// for the track tools users already have.
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "app/TForm1.h"
#include "app/gpx_start_dialog.h"
#include "app/unit1.h"
#include "exchange/gpx_writer.h"

using namespace velmora;

void TForm1::SetUpExportCommand() {
  connect(ButtonExportGpx, &QPushButton::clicked, this, [this] { RunCommand(&TForm1::ButtonExportGpxClick); });
  AddWindowKey(QKeySequence(Qt::CTRL | Qt::Key_E), &TForm1::ButtonExportGpxClick);
}

void TForm1::ButtonExportGpxClick() {
  if (!Unit1::TargetLoaded && !Unit1::BaseLoaded) return;
  const TLapDtRec& track = Unit1::TargetLoaded ? Unit1::TargetTrack : Unit1::BaseTrack;
  if (SaveDialog2.FileName.isEmpty()) {
    // First offered beside the run, under its name.
    const QString run = Unit1::TargetLoaded ? OpenDialog2.FileName : OpenDialog1.FileName;
    const QFileInfo file(run);
    if (!run.isEmpty()) SaveDialog2.FileName = file.absolutePath() + u'/' + file.completeBaseName() + QStringLiteral(".gpx");
  }
  if (!SaveDialog2.Execute()) return;
  if (!TakeNameWithExtension(SaveDialog2, ".gpx")) return;
  TGpxStartDialog startDialog(gpxStart_, this);
  if (startDialog.exec() != QDialog::Accepted) return;
  gpxStart_ = startDialog.EditStart->text().trimmed();
  const QString name = SaveDialog2.FileName;
  fileInUse_ = name;
  ExportTrackGpx(name, track, startDialog.Start());
  ShowStatus(QStringLiteral("GPX に書き出しました: %1 (%2 点)").arg(name, QLocale().toString(static_cast<qlonglong>(track.Count))));
}

// "GPX書出" through the window: which run it writes, the file dialog and its
// .gpx rule, the start-time dialog, the status line, and a failed export that
// leaves the old file.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <functional>

#include "app/gpx_start_dialog.h"
#include "exchange/course_exchange.h"
#include "form_fixture.h"
#include "modal_dialog.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// Twelve fixes: latitude climbs by 0.0001 degrees each time, longitude steps west by 0.00013 and
// jumps back after every fifth. Record i has 0.001 * (i + 1) elapsed days, so even the first is
// not at zero.
std::vector<TRunDtRec> RunNear(Extended lat, Extended lon) {
  std::vector<TRunDtRec> records;
  for (int i = 0; i < 12; ++i) records.push_back(MakeRecord(i, lat + 0.0001L * i, lon - 0.00013L * (i % 5), 0.001 * (i + 1)));
  return records;
}

std::string TextOf(const std::string& path) {
  const Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class GpxExportTest : public FormFileTest {
 protected:
  // The trigger opens the modal dialog and does not return until it closes, so the answer has to
  // run while the trigger is still waiting. An answer must therefore end by closing the dialog
  // with Ok or Cancel.
  void WithStartDialog(const std::function<void()>& trigger, const std::function<void(TGpxStartDialog&)>& answer) {
    WithModalDialog<TGpxStartDialog>(trigger, answer);
  }
  static QPushButton* Button(TGpxStartDialog& dialog, QDialogButtonBox::StandardButton which) {
    return dialog.findChild<QDialogButtonBox*>()->button(which);
  }
  // Clicks GPX書出, names the file path and types start.
  void Export(const QString& path, const QString& start) {
    // Queued before the click, because the file dialog comes first and takes its answer during it;
    // the start dialog follows.
    desktop.answers.push_back(path);
    WithStartDialog([&] { form->ButtonExportGpx->click(); },
                    [&](TGpxStartDialog& dialog) {
                      dialog.EditStart->setText(start);
                      Button(dialog, QDialogButtonBox::Ok)->click();
                    });
  }
  // The points the exported file gives back as a course map.
  static TPathPoints PointsOf(const std::string& path) {
    const TPaths paths = ReadCourseExchange(Q(path), TCourseFormat::Gpx);
    // EXPECT rather than ASSERT, since ASSERT can only leave a function that returns void. The
    // next line then guards the index against an empty result.
    EXPECT_EQ(paths.size(), 1u);
    return paths.empty() ? TPathPoints{} : paths[0].Points;
  }
  static void ExpectSamePoints(const TPathPoints& points, const TLapDtRec& track) {
    // Must stop here on a mismatch: the loop below indexes the track by the number of points read.
    ASSERT_EQ(static_cast<std::int64_t>(points.size()), track.Count);
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Positions are written with ten decimals, so rounding alone costs up to 5e-11 degrees;
      // 1e-10 leaves room for that and for nothing larger.
      EXPECT_LE(std::fabs(points[i].Lat - track.Data[i].Lat()), 1e-10L) << i;
      EXPECT_LE(std::fabs(points[i].Lon - track.Data[i].Lon()), 1e-10L) << i;
    }
  }
};

TEST_F(GpxExportTest, GreyedUntilARunIsLoadedAndCtrlEDoesNothingThen) {
  EXPECT_EQ(form->ButtonExportGpx->geometry(), QRect(136, 3, 75, 25));
  EXPECT_FALSE(form->ButtonExportGpx->isEnabled());
  QApplication::setActiveWindow(form.get());
  QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
  QApplication::sendEvent(form.get(), &press);
  // The same key press does open the dialogs in WithoutATargetTheBaseIsWritten, so their absence
  // here comes from having no run loaded.
  EXPECT_TRUE(desktop.dialogsShown.isEmpty());

  Click(form->ButtonLdBas, Q(File("base.rvx", RecordsToBytes(RunNear(35, 139)))));
  EXPECT_TRUE(form->ButtonExportGpx->isEnabled()) << "the base alone can be exported";
  // A hundred bytes of 1 are refused as a run. The failed load must leave the target unloaded
  // without taking the base's export away.
  Click(form->ButtonLdRvx, Q(File("bad.rvx", Bytes(100, 1))));
  EXPECT_FALSE(TargetLoaded);
  EXPECT_TRUE(form->ButtonExportGpx->isEnabled());
}

TEST_F(GpxExportTest, WritesTheMovedTargetUnderTheGpxExtension) {
  Click(form->ButtonLdBas, Q(File("base.rvx", RecordsToBytes(RunNear(35, 139)))));
  Click(form->ButtonLdRvx, Q(File("target.rvx", RecordsToBytes(RunNear(35.001L, 139.002L)))));
  // Moved after loading, so the file on disk and TargetTrack now differ. An export that took its
  // points from the file would miss the comparison below.
  form->MoveTargetBy(25, -10);

  // Named without an extension: the result is expected as moved.gpx.
  Export(Q(dir.File("moved")), QString());
  // The whole list is compared, so a further dialog, or one out of order, fails too.
  EXPECT_EQ(desktop.dialogSettings, (QStringList{"OpenDialog1 Open 走行データファイル|*.rvx",
                                                 "OpenDialog2 Open 走行データファイル|*.rvx",
                                                 "SaveDialog2 Save GPX ファイル|*.gpx"}));
  EXPECT_EQ(desktop.dialogsShown.last(), QStringLiteral("SaveDialog2: ") + Q(dir.File("target.gpx")))
      << "first offered beside the target, under its name";
  ExpectSamePoints(PointsOf(dir.File("moved.gpx")), TargetTrack);
  EXPECT_EQ(TextOf(dir.File("moved.gpx")).find("<time>"), std::string::npos) << "no start, no time";
  EXPECT_EQ(form->StatusText(), QStringLiteral("GPX に書き出しました: %1 (12 点)").arg(Q(dir.File("moved.gpx"))));
  EXPECT_TRUE(desktop.errors.isEmpty());
  EXPECT_TRUE(form->TargetMoved()) << "an export is no save of the run";
}

TEST_F(GpxExportTest, WithoutATargetTheBaseIsWritten) {
  // South of the equator, so the sign of the latitude has to survive the round trip as well.
  Click(form->ButtonLdBas, Q(File("base.rvx", RecordsToBytes(RunNear(-33.9L, 151.2L)))));
  QApplication::setActiveWindow(form.get());
  // The answer differs from the default only in being given; it has to be queued before the key
  // press that asks for it.
  desktop.answers.push_back(Q(dir.File("base.gpx")));
  WithStartDialog(
      [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
        QApplication::sendEvent(form.get(), &press);
      },
      [&](TGpxStartDialog& dialog) { Button(dialog, QDialogButtonBox::Ok)->click(); });
  ExpectSamePoints(PointsOf(dir.File("base.gpx")), BaseTrack);
}

TEST_F(GpxExportTest, AStartNeedsAZoneAndGivesEachPointItsTime) {
  Click(form->ButtonLdRvx, Q(File("target.rvx", RecordsToBytes(RunNear(35, 139)))));
  desktop.answers.push_back(Q(dir.File("timed.gpx")));
  QString refusal;
  WithStartDialog([&] { form->ButtonExportGpx->click(); },
                  [&](TGpxStartDialog& dialog) {
                    // Refused on the first Ok. The second start is typed into the same dialog,
                    // which shows that a refusal loses neither the dialog nor the export.
                    dialog.EditStart->setText(QStringLiteral("2026-12-15 09:00"));
                    Button(dialog, QDialogButtonBox::Ok)->click();
                    EXPECT_TRUE(dialog.isVisible()) << "a start without a zone keeps the dialog open";
                    // Copied while the dialog is open, as the label may not outlive it; the text
                    // is checked afterwards.
                    refusal = dialog.LabelError->text();
                    dialog.EditStart->setText(QStringLiteral("2026-12-15T09:00:00+09:00"));
                    Button(dialog, QDialogButtonBox::Ok)->click();
                  });
  EXPECT_TRUE(refusal.contains(QStringLiteral("タイムゾーン付き"))) << refusal.toStdString();
  const std::string text = TextOf(dir.File("timed.gpx"));
  // Record i is at 0.001 * (i + 1) days: 86.4 s apart, the first 86.4 s in.
  EXPECT_NE(text.find("<time>2026-12-15T00:01:26.400Z</time>"), std::string::npos) << text.substr(0, 600);
  // The last of the twelve records: 0.012 days are 1036.8 s, or 17 min 16.8 s. The start, 09:00 at
  // +09:00, is midnight UTC, so these offsets show directly as the time of day.
  EXPECT_NE(text.find("<time>2026-12-15T00:17:16.800Z</time>"), std::string::npos);

  // The start typed is offered again next time.
  desktop.answers.push_back(QString());
  // The empty answer cancels the file dialog, so no start dialog follows and a plain click returns
  // by itself. The remembered start has to outlast this cancelled export as well.
  form->ButtonExportGpx->click();
  desktop.answers.push_back(Q(dir.File("again.gpx")));
  WithStartDialog([&] { form->ButtonExportGpx->click(); },
                  [&](TGpxStartDialog& dialog) {
                    EXPECT_EQ(dialog.EditStart->text(), QStringLiteral("2026-12-15T09:00:00+09:00"));
                    Button(dialog, QDialogButtonBox::Cancel)->click();
                  });
  EXPECT_FALSE(QFile::exists(Q(dir.File("again.gpx")))) << "cancelled in the start dialog";
}

TEST_F(GpxExportTest, AFailedExportShowsWhyAndKeepsTheOldFile) {
  // The first fix is a hundredth of a degree from the pole and the second a thousandth. The same
  // move takes only the second past 90, and the message counts points from 1, hence "2 番目".
  Click(form->ButtonLdRvx, Q(File("target.rvx", RecordsToBytes({MakeRecord(0, 89.99L, 1), MakeRecord(1, 89.999L, 1)}))));
  // Moved beyond the pole the second fix has no place in GPX.
  form->MoveTargetBy(0, 1000);
  const std::string old = File("keep.gpx", Bytes{'o', 'l', 'd'});
  Export(Q(old), QString());
  ASSERT_EQ(desktop.errors.size(), 1);
  EXPECT_TRUE(desktop.errors[0].startsWith(QStringLiteral("2 番目の点の位置"))) << desktop.errors[0].toStdString();
  EXPECT_TRUE(desktop.errorBoxes[0].endsWith(u'\n' + Q(old))) << "the box names the file";
  EXPECT_EQ(ReadBytes(old), (Bytes{'o', 'l', 'd'}));
  // The listing would also show a temporary file left behind by the failed export.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"keep.gpx", "target.rvx"}));
}

TEST_F(GpxExportTest, ANameTheExtensionChangesIsAskedAboutBeforeReplacing) {
  Click(form->ButtonLdRvx, Q(File("target.rvx", RecordsToBytes(RunNear(35, 139)))));
  // The name typed below is run.txt, but the extension rule turns it into run.gpx. That is the
  // file at risk, so the question must name it and not the one typed.
  const std::string taken = File("run.gpx", Bytes{'o', 'l', 'd'});
  desktop.yesNoAnswers.push_back(false);
  desktop.answers.push_back(Q(dir.File("run.txt")));
  // A plain click is enough here: after the answer No the export ends before the start dialog,
  // which would otherwise block the test.
  form->ButtonExportGpx->click();
  EXPECT_EQ(desktop.questions, QStringList{QStringLiteral("run.gpx は既に存在します。\n置き換えますか?")});
  EXPECT_EQ(ReadBytes(taken), (Bytes{'o', 'l', 'd'}));

  // The same name again, now with Yes: the old file is replaced, and nothing is left under the
  // name as typed.
  desktop.yesNoAnswers.push_back(true);
  Export(Q(dir.File("run.txt")), QString());
  ExpectSamePoints(PointsOf(taken), TargetTrack);
  EXPECT_FALSE(QFile::exists(Q(dir.File("run.txt"))));
}

}  // namespace
}  // namespace velmora::testing

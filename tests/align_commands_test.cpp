// The automatic alignment through the window: its button and key, greyed
// without both runs, one move equal to a typed offset and one undo step, and
// a run that cannot be fitted left where it was.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <cstdio>

#include "align/align.h"
#include "app/status_text.h"
#include "driven_run.h"
#include "form_fixture.h"
#include "move_dialog_driver.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// Metres as typed text that reads back to exactly the same Extended.
QString ExactText(Extended metres) {
  char text[64];
  std::snprintf(text, sizeof text, "%.25Le", metres);
  return QString::fromLatin1(text);
}

class AlignCommandsTest : public FormFileTest {
 protected:
  std::string Run(const std::string& name, Course course, std::uint64_t seed, Extended east, Extended north) {
    TLapDtRec run =
        PlaceRun(DriveCourse({.course = course, .laps = 3, .hz = 10, .noise = 0.3, .seed = seed}), 43.7L, 7.26L);
    ShiftDegrees(run, 43.7L, east, north);
    return File(name, TrackBytes(run));
  }
  void LoadBoth(const std::string& base, const std::string& target) {
    Click(form->ButtonLdBas, Q(base));
    Click(form->ButtonLdRvx, Q(target));
    ASSERT_TRUE(BaseLoaded && TargetLoaded);
  }
  // Ctrl+Shift+A in the active window, as the keyboard gives it.
  void AutoKey() {
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();  // the repaint comes after the queued input
  }
  QString ReadOut() const { return form->LabelOffset->text(); }
};

TEST_F(AlignCommandsTest, GreyedUnlessBothRunsAreLoaded) {
  EXPECT_FALSE(form->ButtonAuto->isEnabled());
  Click(form->ButtonLdRvx, Q(Run("target.rvx", Course::Lobed, 2, 40, 25)));
  EXPECT_FALSE(form->ButtonAuto->isEnabled()) << "target only";
  Click(form->ButtonLdBas, Q(Run("base.rvx", Course::Lobed, 1, 0, 0)));
  EXPECT_TRUE(form->ButtonAuto->isEnabled());
  // A target load that fails takes the command away again, and the key
  // does nothing then.
  Click(form->ButtonLdRvx, Q(File("short.rvx", Bytes(200, 1))));
  ASSERT_TRUE(BaseLoaded);
  EXPECT_FALSE(form->ButtonAuto->isEnabled()) << "base only";
  const Bytes before = SlotBytes();
  AutoKey();
  EXPECT_EQ(SlotBytes(), before);
  EXPECT_TRUE(desktop.errors.isEmpty());
}

// The button and the key each move exactly as 移動... with the fitted metres
// typed in, add to the offset already made, and come off with one undo.
TEST_F(AlignCommandsTest, OneMoveAsTheTypedOffsetOfTheFittedMetres) {
  LoadBoth(Run("base.rvx", Course::Street, 1, 0, 0), Run("target.rvx", Course::Street, 2, -70, 130));
  TypeOffset(*form, QStringLiteral("5"), QStringLiteral("-2"));
  const Bytes before = SlotBytes();
  const QString readOutBefore = ReadOut();
  ASSERT_EQ(readOutBefore, QStringLiteral("東 +5.00 m  北 -2.00 m"));

  const TAlignResult fit = AlignTarget(BaseTrack, TargetTrack, RefLat);
  ASSERT_TRUE(fit.Found);
  EXPECT_NEAR(static_cast<double>(fit.East), 65, 0.05);
  EXPECT_NEAR(static_cast<double>(fit.North), -128, 0.05);

  TypeOffset(*form, ExactText(fit.East), ExactText(fit.North));
  const Bytes typed = SlotBytes();
  const TLapDtRec typedTrack = TargetTrack;
  const QString typedReadOut = ReadOut();
  EXPECT_EQ(typedReadOut, QString::asprintf("東 %+.2f m  北 %+.2f m", static_cast<double>(5 + fit.East),
                                            static_cast<double>(-2 + fit.North)));
  form->ButtonUndo->click();
  ASSERT_EQ(SlotBytes(), before);

  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Ctrl+Shift+A" : "button");
    form->MarkTargetMoved(false);
    if (byKey) {
      AutoKey();
    } else {
      form->ButtonAuto->click();
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(SlotBytes(), typed);
    EXPECT_EQ(TargetTrack.MinLon, typedTrack.MinLon);
    EXPECT_EQ(TargetTrack.MaxLon, typedTrack.MaxLon);
    EXPECT_EQ(TargetTrack.MinLat, typedTrack.MinLat);
    EXPECT_EQ(TargetTrack.MaxLat, typedTrack.MaxLat);
    EXPECT_EQ(ReadOut(), typedReadOut);
    EXPECT_EQ(form->StatusText(), AlignStatusText(fit));
    EXPECT_TRUE(form->TargetMoved());
    EXPECT_TRUE(desktop.errors.isEmpty());

    // One undo takes back both axes to the bytes before, and only that:
    // the typed offset before it is still there to undo.
    form->ButtonUndo->click();
    EXPECT_EQ(SlotBytes(), before);
    EXPECT_EQ(ReadOut(), readOutBefore);
    EXPECT_TRUE(form->ButtonUndo->isEnabled());
  }
}

TEST_F(AlignCommandsTest, NoFitSaysSoAndMovesNothing) {
  LoadBoth(Run("base.rvx", Course::Lobed, 1, 0, 0), Run("target.rvx", Course::Street, 2, 0, 0));
  const Bytes before = SlotBytes();
  PaintCounter counter(form->PaintBox1);
  form->ButtonAuto->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(SlotBytes(), before);
  EXPECT_EQ(counter.paints, 0);
  EXPECT_FALSE(form->ButtonUndo->isEnabled()) << "no step in the history";
  EXPECT_FALSE(form->TargetMoved());
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +0.00 m  北 +0.00 m"));
  ASSERT_EQ(desktop.errors.size(), 1);
  EXPECT_EQ(desktop.errors[0], QStringLiteral("自動で重ねられませんでした。基準と補正対象に同じ形の部分が見つかりません。"
                                              "補正対象は動かしていません。"));
}

}  // namespace
}  // namespace velmora::testing

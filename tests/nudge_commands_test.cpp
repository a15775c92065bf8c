// The four arrows, clicked as the user clicks them, through to the saved file.
#include <QToolButton>
#include <cmath>
#include <limits>

#include "app/application.h"
#include "common/ground.h"
#include "correct/nudge.h"
#include "form_fixture.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// Twenty records, each 0.0001 degrees (about 11 m) north of the one before, with longitudes that
// repeat every seven. Record 0 lies exactly at firstLat and 139.7, which the saved-file test uses
// as its starting point.
std::vector<TRunDtRec> SmallRun(Extended firstLat) {
  std::vector<TRunDtRec> records;
  for (int i = 0; i < 20; ++i) {
    records.push_back(MakeRecord(i, firstLat + 0.0001L * i, 139.7L + 0.00013L * (i % 7), 0.0001 * (i + 1)));
  }
  return records;
}

class NudgeCommandsTest : public FormTest {
 protected:
  ScratchDir dir;
  std::string targetPath;

  // Loads through the button, as a user would. A failed ASSERT here returns from this helper
  // alone, so the calling test would still run on.
  void LoadTarget(const std::vector<TRunDtRec>& records) {
    targetPath = dir.File("target.rvx");
    WriteBytes(targetPath, RecordsToBytes(records));
    Click(form->ButtonLdRvx, Q(targetPath));
    ASSERT_TRUE(TargetLoaded);
  }
};

TEST_F(NudgeCommandsTest, ArrowsDoNothingWithoutALoadedTarget) {
  PaintCounter counter(form->PaintBox1);
  for (QToolButton* arrow : Arrows()) arrow->click();
  EXPECT_EQ(counter.paints, 0);

  // A failed load leaves the earlier records in the slot; they must not move.
  LoadTarget(SmallRun(35.0L));
  WriteBytes(dir.File("short.rvx"), Bytes(200, 1));
  Click(form->ButtonLdRvx, Q(dir.File("short.rvx")));
  ASSERT_FALSE(TargetLoaded);
  // Taken after the failed load, so the comparison below covers the arrow clicks and nothing the
  // loader did.
  const Bytes before = SlotBytes();
  const int paintsBefore = counter.paints;
  for (QToolButton* arrow : Arrows()) arrow->click();
  EXPECT_EQ(SlotBytes(), before);
  EXPECT_EQ(counter.paints, paintsBefore);
  EXPECT_TRUE(desktop.errors.isEmpty());
}

TEST_F(NudgeCommandsTest, EachClickMovesByTheSelectedStepAndRepaintsOnceTheEventsAreHandled) {
  LoadTarget(SmallRun(35.0L));
  PaintCounter counter(form->PaintBox1);
  // Degrees of latitude in one metre; dividing a latitude change by it gives metres.
  const Extended metre = LatDegreesOf(1);
  const struct {
    int index;
    // Index -1 is a combo box with nothing selected, where a click is expected to move 1 m.
    Extended metres;
  } cases[] = {{0, 0.1L}, {1, 0.5L}, {2, 1}, {3, 5}, {4, 10}, {5, 30}, {-1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    form->ComboBox1->setCurrentIndex(c.index);
    // Read afresh for each case because the moves add up on the same track.
    const Extended before = TargetTrack.Data[7].Lat();
    const int paints = counter.paints;
    form->SpeedButtonN->click();
    // The repaint is delivered with the queued events, so the count is compared only after they
    // have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, paints + 1) << "repainted once the click was handled";
    EXPECT_NEAR(static_cast<double>((TargetTrack.Data[7].Lat() - before) / metre), static_cast<double>(c.metres),
                1e-9);
  }
  for (QToolButton* arrow : Arrows()) {
    const int paints = counter.paints;
    arrow->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, paints + 1) << arrow->objectName().toStdString();
  }
}

TEST_F(NudgeCommandsTest, RedRunMovesOnTheSurface) {
  LoadTarget(SmallRun(35.0L));
  form->ComboBox1->setCurrentIndex(5);  // 30 m
  // Leftmost and rightmost columns holding opaque pure red. With no such pixel the maximum stays
  // -1, which the ASSERT below catches before the columns are compared.
  auto redColumns = [&] {
    const QImage image = SurfaceImage(*form);
    int minX = image.width();
    int maxX = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == 0xFFFF0000) minX = std::min(minX, x), maxX = std::max(maxX, x);
    return std::pair(minX, maxX);
  };
  const auto before = redColumns();
  ASSERT_GE(before.second, 0);
  form->SpeedButtonE->click();
  const auto after = redColumns();
  // Without a base the view grows to hold the old and the new box, so the
  // run moves right on the surface.
  EXPECT_GT(after.first, before.first);
  // In whole columns this means no less than before: the right edge may stay where it was but not
  // go left.
  EXPECT_GT(after.second, before.second - 1);
}

TEST_F(NudgeCommandsTest, NonFiniteFirstLatitudeIsReportedAndMovesNothing) {
  std::vector<TRunDtRec> records = SmallRun(35.0L);
  // East and west steps are converted to degrees at the first record's latitude, so one NaN there
  // is enough to refuse the move for all twenty records.
  records[0].SetLat(std::numeric_limits<Extended>::quiet_NaN());
  LoadTarget(records);
  const Bytes before = SlotBytes();
  form->SpeedButtonE->click();
  form->SpeedButtonW->click();
  EXPECT_EQ(SlotBytes(), before);
  // One report for each refused click. ASSERT, because the lines below index into the list.
  ASSERT_EQ(desktop.errors.size(), 2);
  EXPECT_EQ(desktop.errors[0].toStdString(), "不正な浮動小数点数演算命令");
  EXPECT_EQ(desktop.errorTitles[0].toStdString(), ApplicationTitle().toStdString());
  // North and south do not depend on it.
  form->SpeedButtonN->click();
  // Record 0 stays NaN, but the other latitudes shift and change the bytes.
  EXPECT_NE(SlotBytes(), before);
  EXPECT_EQ(desktop.errors.size(), 2);
}

// A user's session: move, save, and the file differs from the one loaded
// only in latitude and longitude bytes.
TEST_F(NudgeCommandsTest, SavedFileDiffersOnlyInCoordinateBytes) {
  LoadTarget(SmallRun(35.0L));
  form->ComboBox1->setCurrentIndex(3);
  form->SpeedButtonE->click();
  form->SpeedButtonE->click();
  form->SpeedButtonN->click();
  form->ComboBox1->setCurrentIndex(0);
  form->SpeedButtonW->click();
  // Saved under another name, so the loaded file is still there to compare with.
  Click(form->ButtonSaveRvx, Q(dir.File("moved.rvx")));
  ASSERT_TRUE(desktop.errors.isEmpty());

  const Bytes original = ReadBytes(targetPath);
  const Bytes saved = ReadBytes(dir.File("moved.rvx"));
  // The loop below indexes both files by the original's size, so it must not run if they differ.
  ASSERT_EQ(saved.size(), original.size());
  int latChanged = 0;
  int lonChanged = 0;
  for (std::size_t r = 0; r < original.size() / TRunDtRec::kSize; ++r) {
    for (std::size_t b = 0; b < TRunDtRec::kSize; ++b) {
      const std::size_t i = r * TRunDtRec::kSize + b;
      if (saved[i] == original[i]) continue;
      // An Extended takes 10 bytes in the record: 8 of significand, then 2 of sign and exponent.
      const bool lat = b >= TRunDtRec::kLatOffset && b < TRunDtRec::kLatOffset + 10;
      const bool lon = b >= TRunDtRec::kLonOffset && b < TRunDtRec::kLonOffset + 10;
      EXPECT_TRUE(lat || lon) << "record " << r << " byte " << b;
      latChanged += lat;
      lonChanged += lon;
    }
  }
  // Without these two checks a file saved with no move at all would pass.
  EXPECT_GT(latChanged, 0);
  EXPECT_GT(lonChanged, 0);
  // 10 m east less 10 cm west, 5 m north.
  TRunDtRec first;
  std::copy(saved.begin(), saved.begin() + TRunDtRec::kSize, first.Bytes);
  EXPECT_NEAR(static_cast<double>((first.Lat() - 35.0L) / LatDegreesOf(1)), 5.0, 1e-9);
  // 2 * 5 - 0.1 = 9.9. The west step is taken 5 m further north, where a degree of longitude is
  // slightly shorter; on 10 cm that makes well under 1e-6 m, hence the wider tolerance than for
  // latitude.
  EXPECT_NEAR(static_cast<double>((first.Lon() - 139.7L) / LonDegreesOf(35.0L, 1)), 9.9, 1e-6);
}

}  // namespace
}  // namespace velmora::testing

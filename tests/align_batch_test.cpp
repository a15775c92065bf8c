// velmora align as run from a terminal: the file it writes, what it prints
// and its exit status.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "align/align.h"
#include "correct/move.h"
#include "driven_run.h"
#include "table_row.h"
#include "program_run.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

// Runs the align command on generated tracks in a scratch folder and checks its exit code, its
// text and the files left behind. The fixture keeps each track in memory as well as on disk, so
// the success test can repeat the fit in process and demand identical bytes. The failure cases
// share one body, which picks its arguments by case name.
QString Q(const std::string& path) { return QString::fromStdString(path); }

class AlignBatch : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Laps, rate and noise level are fixed, so two runs of one course differ only by seed and by the
  // shift in metres.
  TLapDtRec Run(Course course, std::uint64_t seed, Extended east, Extended north) {
    TLapDtRec run =
        PlaceRun(DriveCourse({.course = course, .laps = 3, .hz = 10, .noise = 0.3, .seed = seed}), -22.9L, -43.2L);
    ShiftDegrees(run, -22.9L, east, north);
    return run;
  }
  std::string Write(const std::string& name, const TLapDtRec& run) {
    WriteBytes(dir.File(name), TrackBytes(run));
    return dir.File(name);
  }
};

TEST_F(AlignBatch, WritesTheMovedTargetAndPrintsTheFit) {
  const TLapDtRec base = Run(Course::Lobed, 1, 0, 0);
  TLapDtRec target = Run(Course::Lobed, 2, 310, -45);
  const std::string basePath = Write("base.rvx", base), targetPath = Write("target.rvx", target);
  const std::string out = dir.File("out.rvx");

  const ProgramRun run = RunProgram({"align", Q(basePath), Q(targetPath), "-o", Q(out)});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();

  // The same bytes as the typed offset of the fitted metres, and so only the
  // coordinates differ from the target's file.
  const TAlignResult fit = AlignTarget(base, target, base.Data[0].Lat());
  ASSERT_TRUE(fit.Found);
  // Moves the in-memory target in place, so it has to follow the fit; the file at targetPath was
  // written earlier and still holds the unmoved bytes.
  MoveTrack(target, fit.East, fit.North);
  const Bytes written = ReadBytes(out);
  EXPECT_EQ(written, TrackBytes(target));
  const Bytes original = ReadBytes(targetPath);
  ASSERT_EQ(written.size(), original.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    // Records lie back to back from byte 0, so the remainder is the position within a record.
    // Latitude and longitude take ten bytes each.
    const std::size_t at = i % TRunDtRec::kSize;
    const bool coordinate = (at >= TRunDtRec::kLatOffset && at < TRunDtRec::kLatOffset + 10) ||
                            (at >= TRunDtRec::kLonOffset && at < TRunDtRec::kLonOffset + 10);
    if (!coordinate) {
      ASSERT_EQ(written[i], original[i]) << "byte " << i;
    }
  }
  EXPECT_TRUE(run.out.contains(QString::asprintf("東 %+.2f m", static_cast<double>(fit.East)))) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QString::asprintf("北 %+.2f m", static_cast<double>(fit.North))));
  EXPECT_TRUE(run.out.contains(QStringLiteral("中央値")));
  // The fit is the move that brings the target back, so its signs oppose the shift: 310 east and
  // -45 north give -310 and +45.
  EXPECT_NEAR(static_cast<double>(fit.East), -310, 0.05);
  EXPECT_NEAR(static_cast<double>(fit.North), 45, 0.05);
  EXPECT_EQ(dir.Entries().size(), 3u);  // no temporary file left
}

struct FailCase {
  const char* name;
  int code;
  const char* says;
};

class AlignBatchFails : public AlignBatch, public ::testing::WithParamInterface<FailCase> {};

TEST_P(AlignBatchFails, SaysWhyAndWritesNothing) {
  const FailCase& c = GetParam();
  const std::string base = Write("base.rvx", Run(Course::Lobed, 1, 0, 0));
  const std::string other = Write("other.rvx", Run(Course::Street, 2, 0, 0));
  const std::string out = dir.File("out.rvx");
  QStringList args{"align"};
  // A name that matches no branch would run align with no arguments, so a new row in the table
  // needs its own branch here.
  const std::string name = c.name;
  if (name == "NoOutput") args << Q(base) << Q(other);
  if (name == "OneRun") args << Q(base) << "-o" << Q(out);
  if (name == "MissingBase") args << Q(dir.File("gone.rvx")) << Q(other) << "-o" << Q(out);
  if (name == "NoCommonShape") args << Q(base) << Q(other) << "-o" << Q(out);
  const ProgramRun run = RunProgram(args);
  EXPECT_EQ(run.code, c.code) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Q(out)));
}

// Code 2 goes with an incomplete command line, code 1 with a complete one whose base file is
// absent or whose tracks cannot be fitted.
const FailCase kFails[] = {
    {"NoOutput", 2, "-o"},
    {"OneRun", 2, "基準と補正対象"},
    {"MissingBase", 1, "ファイルがありません"},
    {"NoCommonShape", 1, "自動で重ねられませんでした"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AlignBatchFails, ::testing::ValuesIn(kFails),
                         testing::RowName<FailCase>);

}  // namespace
}  // namespace velmora::testing

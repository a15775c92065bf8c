// The batch commands shift, info and export-gpx, run as the real program with
// no display: their output, their exit codes, and that a failure writes
// nothing.
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "app/run_file_save.h"
#include "exchange/course_exchange.h"
#include "form_fixture.h"
#include "program_run.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// Three fixes two and a half minutes apart in all, near 35.5 N, 139.25 E.
std::vector<TRunDtRec> ShortRun() {
  // Times are fractions of a day, so 1.0 / 1440 is one minute and 2.5 / 1440 is 0:02:30. The
  // longitude and speed extremes sit in the middle or last record, so a range taken from the first
  // and last fix alone would be wrong.
  return {MakeRecord(0, 35.5L, 139.25L, 0.0, 0.0L, 10, 12), MakeRecord(1, 35.502L, 139.2475L, 1.0 / 1440, 1.2L, 72, 15.5L),
          MakeRecord(2, 35.501L, 139.251L, 2.5 / 1440, 3.0L, 36, 9)};
}

class BatchCommandTest : public FormFileTest {
 protected:
  void SetUp() override {
    // GoogleTest calls only the most derived SetUp, so the base one has to be called here, before
    // the run is written.
    FormFileTest::SetUp();
    run = File("run.rvx", RecordsToBytes(ShortRun()));
  }
  // "{dir}" in an argument stands for the scratch folder.
  ProgramRun Run(const QStringList& args) const {
    QStringList real;
    // replace edits in place, so it works on a copy of the const argument. Arguments without the
    // mark pass through unchanged.
    for (const QString& a : args) real << QString(a).replace(QStringLiteral("{dir}"), Q(dir.path()));
    return RunProgram(real);
  }
  std::string run;
};

TEST_F(BatchCommandTest, HelpListsTheCommandsAndDescribesEach) {
  const ProgramRun list = Run({"help"});
  EXPECT_EQ(list.code, 0);
  for (const char* name : {"shift", "info", "export-gpx"}) {
    // The two spaces before and one after the name match an entry in the command list, not a
    // mention of the word inside a sentence.
    EXPECT_TRUE(list.out.contains(QStringLiteral("  %1 ").arg(QLatin1String(name)))) << list.out.toStdString();
  }
  const struct {
    const char* command;
    QStringList options;
  } described[] = {{"shift", {"--east", "--north", "--output", "TARGET.rvx"}},
                   {"info", {"RUN.rvx"}},
                   {"export-gpx", {"--output", "--start", "RUN.rvx"}}};
  for (const auto& d : described) {
    const ProgramRun help = Run({QString::fromLatin1(d.command), "--help"});
    EXPECT_EQ(help.code, 0) << d.command;
    for (const QString& option : d.options) EXPECT_TRUE(help.out.contains(option)) << d.command << help.out.toStdString();
  }
}

// The window's typed move and the command give the same file, byte for byte.
struct ShiftCase {
  // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  QStringList options;
  // The same move as in the options, as numbers for the window; an option left out is 0 here.
  // Fractions carry the L suffix, since 0.1 rounded to double first is another value and could
  // change the last bytes.
  Extended east, north;
};

class ShiftMatchesTheWindow : public BatchCommandTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftMatchesTheWindow, ByteForByte) {
  const ShiftCase& c = GetParam();
  Click(form->ButtonLdRvx, Q(run));
  ASSERT_TRUE(TargetLoaded);
  form->MoveTargetBy(c.east, c.north);
  // The window's result goes to a file of its own, because the command still has to read run.rvx
  // unmoved.
  SaveRunFile(Q(dir.File("window.rvx")), TargetTrack);

  QStringList args = {"shift"};
  args << c.options << "-o" << "{dir}/batch.rvx" << "{dir}/run.rvx";
  const ProgramRun shifted = Run(args);
  ASSERT_EQ(shifted.code, 0) << shifted.err.toStdString();
  EXPECT_TRUE(shifted.err.isEmpty()) << shifted.err.toStdString();
  EXPECT_TRUE(shifted.out.contains(QStringLiteral("3 点"))) << shifted.out.toStdString();
  const Bytes batch = ReadBytes(dir.File("batch.rvx"));
  EXPECT_TRUE(batch == ReadBytes(dir.File("window.rvx")));

  // Only latitude and longitude bytes may differ from the input.
  const Bytes input = ReadBytes(run);
  // The loop below indexes both files by one counter, so unequal sizes must stop the test here.
  ASSERT_EQ(batch.size(), input.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    // Offset within the record: with 128-byte records, byte 160 is offset 32 of the second one.
    const std::size_t at = i % TRunDtRec::kSize;
    // Each range is the ten bytes of one extended value. The six bytes between them, 42 to 47, are
    // still compared, so a write that runs past the value shows.
    if ((at >= 32 && at < 42) || (at >= 48 && at < 58)) continue;
    ASSERT_EQ(batch[i], input[i]) << "byte " << i;
  }
  // A real move must change something, and a zero move must give an exact copy. Without this, a
  // window and a command that both did nothing would still agree.
  EXPECT_EQ(batch != input, c.east != 0 || c.north != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ShiftMatchesTheWindow,
    ::testing::Values(ShiftCase{"EastAndSouth", {"--east", "12.5", "--north", "-7.25"}, 12.5L, -7.25L},
                      ShiftCase{"WestOnly", {"--east=-1000"}, -1000, 0},
                      ShiftCase{"NorthOnlyTenthOfAMetre", {"--north", "0.1"}, 0, 0.1L},
                      ShiftCase{"NoMoveCopies", {"--east", "0"}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchCommandTest, InfoShowsWhatTheLoadMakesOfTheFile) {
  const ProgramRun info = Run({"info", "{dir}/run.rvx"});
  ASSERT_EQ(info.code, 0) << info.err.toStdString();
  // The whole output is compared, with its order and last line break. The average is distance over
  // time, 3.0 / (2.5 / 60) = 72, not the mean of the three speeds, which would be about 39.3.
  EXPECT_EQ(info.out, QStringLiteral("ファイル: %1\n"
                                     "点数: 3\n"
                                     "時間: 0:00:00.000 〜 0:02:30.000\n"
                                     "距離: 3.000\n"
                                     "平均速度: 72.000 (距離/時)\n"
                                     "速度: 10.000 〜 72.000\n"
                                     "高度: 9.000 〜 15.500\n"
                                     "緯度: 35.5000000000 〜 35.5020000000\n"
                                     "経度: 139.2475000000 〜 139.2510000000\n"
                                     "基準緯度 (基準として読んだとき): 35.5000000000\n")
                          .arg(QFileInfo(Q(run)).absoluteFilePath()));
  EXPECT_TRUE(info.err.isEmpty());
}

TEST_F(BatchCommandTest, ExportGpxWritesEveryPointWithTimesOnlyFromAStart) {
  const ProgramRun plain = Run({"export-gpx", "{dir}/run.rvx", "-o", "{dir}/plain.gpx"});
  ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
  const TPaths back = ReadCourseExchange(Q(dir.File("plain.gpx")), TCourseFormat::Gpx);
  // Stops the test before back[0] is read from an empty result.
  ASSERT_EQ(back.size(), 1u);
  const std::vector<TRunDtRec> records = ShortRun();
  ASSERT_EQ(back[0].Points.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The coordinates have been through decimal text, so they are compared within 1e-10 degree,
    // about a hundredth of a millimetre on the ground, and not bit for bit.
    EXPECT_LE(std::fabs(back[0].Points[i].Lat - records[i].Lat()), 1e-10L) << i;
    EXPECT_LE(std::fabs(back[0].Points[i].Lon - records[i].Lon()), 1e-10L) << i;
  }
  const Bytes plainText = ReadBytes(dir.File("plain.gpx"));
  EXPECT_EQ(std::string(plainText.begin(), plainText.end()).find("<time>"), std::string::npos);

  // 09:00 at +09:00 is 00:00 UTC, and each record's time is added to it: 2.5 / 1440 of a day gives
  // 00:02:30.000Z.
  const ProgramRun timed = Run({"export-gpx", "--start", "2026-12-15T09:00:00+09:00", "{dir}/run.rvx", "-o", "{dir}/timed.gpx"});
  ASSERT_EQ(timed.code, 0) << timed.err.toStdString();
  const Bytes timedBytes = ReadBytes(dir.File("timed.gpx"));
  const std::string text(timedBytes.begin(), timedBytes.end());
  for (const char* time : {"<time>2026-12-15T00:00:00.000Z</time>", "<time>2026-12-15T00:01:00.000Z</time>",
                           "<time>2026-12-15T00:02:30.000Z</time>"}) {
    EXPECT_NE(text.find(time), std::string::npos) << time;
  }
}

// Each refusal: its exit code and message, and no file written or changed,
// whether or not the output file was there before.
struct FailureCase {
  const char* name;
  QStringList args;  // "{out}" is the output file in the scratch folder
  // 2 when the command line itself is refused, 1 when the command line is accepted but the work
  // fails.
  int code;
  const char* errHas;
};

// GoogleTest finds this by argument lookup, so it must stay in the struct's namespace; otherwise a
// failure prints the raw bytes of the case.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class BatchFailure : public BatchCommandTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BatchFailure, SaysWhyAndWritesNothing) {
  const FailureCase& c = GetParam();
  // 300 is two records of 128 bytes and 44 bytes over.
  File("odd.rvx", Bytes(300, 1));
  // The first point lies just short of the pole and is still a valid latitude; the second, at 95,
  // is not. The export therefore has to name point 2.
  File("pole.rvx", RecordsToBytes({MakeRecord(0, 89.9999999L, 10, 0.001), MakeRecord(1, 95, 10, 0.002)}));
  const bool gpx = c.args.constFirst() == u"export-gpx";
  const QString out = gpx ? QStringLiteral("{dir}/out.gpx") : QStringLiteral("{dir}/out.rvx");
  QStringList args;
  // {out} turns into a path that itself begins with {dir}, so this must come before Run, which
  // fills in the folder.
  for (const QString& a : c.args) args << QString(a).replace(QStringLiteral("{out}"), out);
  const std::string outPath = dir.File(gpx ? "out.gpx" : "out.rvx");

  // The pass without an output file has to come first, as the second pass creates one.
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "output there before" : "no output before");
    if (existed) WriteBytes(outPath, Bytes{'o', 'l', 'd'});
    // Taken after the old file is written, so that file is part of the list. A leftover temporary
    // file would show as well as an output.
    const std::vector<std::string> before = dir.Entries();
    const ProgramRun failed = Run(args);
    EXPECT_EQ(failed.code, c.code) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains(QString::fromUtf8(c.errHas))) << failed.err.toStdString();
    EXPECT_TRUE(failed.out.isEmpty()) << failed.out.toStdString();
    EXPECT_EQ(dir.Entries(), before);
    if (existed) {
      // The list of entries would not show an overwritten file, so the content is checked too.
      EXPECT_EQ(ReadBytes(outPath), (Bytes{'o', 'l', 'd'}));
    }
  }
}

// Cases that don't use {out} still run both passes, so an out.rvx they never name must also stay
// as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchFailure,
    ::testing::Values(
        FailureCase{"ShiftWithoutOutput", {"shift", "--east", "1", "{dir}/run.rvx"}, 2, "-o で指定"},
        FailureCase{"ShiftWithoutInput", {"shift", "--east", "1", "-o", "{out}"}, 2, "使い方: velmora shift"},
        FailureCase{"ShiftTwoInputs", {"shift", "{dir}/run.rvx", "{dir}/run.rvx", "-o", "{out}"}, 2, "1 つだけ"},
        FailureCase{"ShiftCommaDecimal", {"shift", "--east", "1,5", "{dir}/run.rvx", "-o", "{out}"}, 2,
                    "東の値「1,5」は数値ではありません"},
        FailureCase{"ShiftTooFar", {"shift", "--north", "20000001", "{dir}/run.rvx", "-o", "{out}"}, 2, "北の値は"},
        FailureCase{"ShiftUnknownOption", {"shift", "--west", "3", "{dir}/run.rvx", "-o", "{out}"}, 2, "west"},
        FailureCase{"ShiftMissingFile", {"shift", "--east", "1", "{dir}/gone.rvx", "-o", "{out}"}, 1, "ファイルがありません"},
        FailureCase{"ShiftOddSize", {"shift", "--east", "1", "{dir}/odd.rvx", "-o", "{out}"}, 1, "128 バイトの倍数"},
        FailureCase{"ShiftEastAtThePole", {"shift", "--east", "100000", "{dir}/pole.rvx", "-o", "{out}"}, 1,
                    "shift: 不正な浮動小数点数演算命令"},
        FailureCase{"ShiftIntoAMissingFolder", {"shift", "--east", "1", "{dir}/run.rvx", "-o", "{dir}/none/out.rvx"}, 1,
                    "none/out.rvx"},
        FailureCase{"InfoWithoutFile", {"info"}, 2, "使い方: velmora info RUN.rvx"},
        FailureCase{"InfoMissingFile", {"info", "{dir}/gone.rvx"}, 1, "ファイルがありません"},
        FailureCase{"InfoOddSize", {"info", "{dir}/odd.rvx"}, 1, "odd.rvx"},
        FailureCase{"ExportWithoutOutput", {"export-gpx", "{dir}/run.rvx"}, 2, "-o で指定"},
        FailureCase{"ExportStartWithoutZone", {"export-gpx", "--start", "2026-12-15T09:00:00", "{dir}/run.rvx", "-o", "{out}"},
                    2, "タイムゾーン付き"},
        FailureCase{"ExportPointBeyondThePole", {"export-gpx", "{dir}/pole.rvx", "-o", "{out}"}, 1,
                    "2 番目の点の位置"},
        FailureCase{"ExportMissingFile", {"export-gpx", "{dir}/gone.rvx", "-o", "{out}"}, 1, "ファイルがありません"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing

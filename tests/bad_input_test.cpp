// Inputs a user's files can hold or a file system can throw at the window.
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>

#include "common/ground.h"
#include "correct/nudge.h"
#include "form_fixture.h"
#include "test_files.h"
#include "view/projection.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

constexpr Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

const char kInvalidOp[] = "不正な浮動小数点数演算命令";

// The centre of the 800 x 512 grid on the 854 x 562 surface.
constexpr int kCentreX = 27 + 400;
constexpr int kCentreY = 25 + 256;

struct Spread {
  int count = 0;
  int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
};

Spread SpreadOf(const QImage& image, QRgb colour) {
  Spread s;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != colour) continue;
      ++s.count;
      s.minX = std::min(s.minX, x), s.maxX = std::max(s.maxX, x);
      s.minY = std::min(s.minY, y), s.maxY = std::max(s.maxY, y);
    }
  }
  return s;
}

// The base every target row is shown beside: a closed box of 41 fixes,
// 35.000-35.001 N, 139.000-139.002 E.
std::vector<TRunDtRec> BaseLoop() { return BoxRun(35.0L, 35.001L, 139.0L, 139.002L, 10); }

// Ten fixes zig-zagging inside the base's box, away from its sides; rows
// spoil one field of the first or of the middle fix.
std::vector<TRunDtRec> Zigzag() {
  std::vector<TRunDtRec> records;
  for (int i = 0; i < 10; ++i) {
    records.push_back(MakeRecord(i, 35.0002L + 0.00006L * i, 139.0005L + 0.0008L * (i % 2), 0.0005 * (i + 1),
                                 0.05L * (i + 1)));
  }
  return records;
}

constexpr int kFirst = 0;
constexpr int kMiddle = 5;
constexpr std::size_t kLat = TRunDtRec::kLatOffset;
constexpr std::size_t kLon = TRunDtRec::kLonOffset;

Bytes ZigzagWith(int record, std::size_t field, Extended value) {
  std::vector<TRunDtRec> records = Zigzag();
  StoreExtended(records[record].Bytes + field, value);
  return RecordsToBytes(records);
}

// The ten bytes written as they stand, for encodings no arithmetic produces.
Bytes ZigzagWithRaw(int record, std::size_t field, std::uint64_t significand, std::uint16_t signExponent) {
  Bytes bytes = RecordsToBytes(Zigzag());
  std::uint8_t* at = bytes.data() + record * TRunDtRec::kSize + field;
  std::memcpy(at, &significand, 8);
  std::memcpy(at + 8, &signExponent, 2);
  return bytes;
}

Bytes Along(Extended lat0, Extended lat1, Extended lon0, Extended lon1) {
  std::vector<TRunDtRec> records;
  for (int i = 0; i <= 20; ++i) {
    records.push_back(MakeRecord(i, lat0 + (lat1 - lat0) * i / 20, lon0 + (lon1 - lon0) * i / 20, 0.001 * (i + 1)));
  }
  return RecordsToBytes(records);
}

Bytes OneFix() { return RecordsToBytes({MakeRecord(0, 35.0005L, 139.0005L, 0.002, 0.5L)}); }

// What the file holds after the east arrow (unless it was refused) and then
// the north arrow, each of 1 m: every Lon plus the east step at the first
// fix's latitude, every Lat plus the north step, the x87's sums of what was
// read, whatever that was. No other byte differs.
Bytes AfterEastAndNorth(Bytes bytes, bool eastMoved) {
  const Extended eastStep = LonDegreesOf(DecodeExtended(bytes.data() + kLat), 1);
  const Extended northStep = LatDegreesOf(1);
  for (std::size_t r = 0; r < bytes.size(); r += TRunDtRec::kSize) {
    std::uint8_t* rec = bytes.data() + r;
    if (eastMoved) EncodeExtended(rec + kLon, DecodeExtended(rec + kLon) + eastStep);
    EncodeExtended(rec + kLat, DecodeExtended(rec + kLat) + northStep);
  }
  return bytes;
}

// Where two files first differ, and in how many bytes; empty when they are
// the same.
std::string FirstDifference(const Bytes& got, const Bytes& want) {
  if (got.size() != want.size()) return std::to_string(got.size()) + " bytes, not " + std::to_string(want.size());
  std::string first;
  int differing = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    if (differing++ == 0) {
      first = "record " + std::to_string(i / TRunDtRec::kSize) + " byte " + std::to_string(i % TRunDtRec::kSize) +
              ": " + std::to_string(got[i]) + ", not " + std::to_string(want[i]);
    }
  }
  return differing == 0 ? "" : first + " (" + std::to_string(differing) + " bytes differ)";
}

// What one colour shows on the surface.
enum class Picture {
  None,      // nothing of it
  Drawn,     // something
  Full,      // a run at full scale: hundreds of pixels
  Small,     // squeezed into a corner of the view: a few pixels at most
  Meridian,  // one column through the centre, top to bottom of the grid
  Parallel,  // one row through the centre, left to right of the grid
  Centre,    // a single fix: nothing visible, its pixel the centre
};

const char* NameOf(Picture p) {
  switch (p) {
    case Picture::None: return "None";
    case Picture::Drawn: return "Drawn";
    case Picture::Full: return "Full";
    case Picture::Small: return "Small";
    case Picture::Meridian: return "Meridian";
    case Picture::Parallel: return "Parallel";
    case Picture::Centre: return "Centre";
  }
  return "?";
}

struct RunCase {
  const char* name;
  Bytes bytes;
  bool loads;
  Picture asBase;      // black, loaded as the base alone
  Picture asTarget;    // red, loaded as the target alone
  Picture besideBase;  // the base loop's black, with this loaded as the target
  const char* eastError;  // what the east arrow shows for this target
  std::function<void(const QImage&)> redBesideBase = nullptr;
};

// Fixes 6000 degrees east and west of the base's centre and 1000 north and
// south, in pairs, so the target's centre stays in the base's box and the
// view with it. East and west lie beyond 32-bit pixels; north and south do
// not.
Bytes FarOnAllSides() {
  std::vector<TRunDtRec> records = Zigzag();
  records[3].SetLon(139.001L + 6000);
  records[6].SetLon(139.001L - 6000);
  records[7].SetLat(35.0005L + 1000);
  records[8].SetLat(35.0005L - 1000);
  return RecordsToBytes(records);
}

// The pen lifts at the east and west fixes, so no line runs off sideways;
// the north-south pair is joined by a line across the whole surface, and
// the south fix to the next by one reaching the bottom edge.
void NothingRunsOffSideways(const QImage& image) {
  const Spread red = SpreadOf(image, kRedPx);
  EXPECT_GE(red.minX, 220);
  EXPECT_LE(red.maxX, 560);
  EXPECT_EQ(red.minY, 0);
  EXPECT_EQ(red.maxY, image.height() - 1);
  int acrossTop = 0;
  for (int x = 370; x <= 400; ++x) acrossTop += image.pixel(x, 5) == kRedPx;
  EXPECT_GT(acrossTop, 0);
}

class BadInputTest : public FormFileTest {
 protected:
  // The surface, painted again; a paint never adds to the error box.
  QImage Paint() {
    const QStringList before = desktop.errors;
    const QImage image = SurfaceImage(*form);
    EXPECT_EQ(desktop.errors, before) << "the paint reported an error";
    return image;
  }
  void ExpectPicture(const QImage& image, QRgb colour, Picture want, const Bytes& run) {
    SCOPED_TRACE(std::string("picture ") + NameOf(want) + " in " + Hex(colour));
    const Spread s = SpreadOf(image, colour);
    switch (want) {
      case Picture::None: EXPECT_EQ(s.count, 0); break;
      case Picture::Drawn: EXPECT_GT(s.count, 0); break;
      case Picture::Full: EXPECT_GT(s.count, 300); break;
      case Picture::Small: EXPECT_LT(s.count, 20); break;
      case Picture::Meridian:
        EXPECT_EQ(s.minX, s.maxX);
        EXPECT_NEAR(s.minX, kCentreX, 1);
        EXPECT_LE(s.minY, 27);
        EXPECT_GE(s.maxY, 535);
        break;
      case Picture::Parallel:
        EXPECT_EQ(s.minY, s.maxY);
        EXPECT_NEAR(s.minY, kCentreY, 1);
        EXPECT_LE(s.minX, 28);
        EXPECT_GE(s.maxX, 825);
        break;
      case Picture::Centre: {
        EXPECT_EQ(s.count, 0) << "a lone fix is a move of the pen, not a line";
        const auto centre = ProjectedPixel(DecodeExtended(run.data() + kLat), DecodeExtended(run.data() + kLon));
        ASSERT_TRUE(centre.has_value());
        EXPECT_NEAR(centre->x(), kCentreX, 1);
        EXPECT_NEAR(centre->y(), kCentreY, 1);
        break;
      }
    }
  }
};

// One table of run-data files. Each row is loaded three ways, each a test
// of its own: as the base alone, as the target beside a base, and as the
// target alone, which is then saved, moved east and north, and saved again.
std::vector<RunCase> RunFiles() {
  Bytes oneByteLong = RecordsToBytes(Zigzag());
  oneByteLong.push_back(0x42);
  return {
      // Sizes.
      {"0 bytes", Bytes{}, false, Picture::None, Picture::None, Picture::Full, nullptr},
      {"127 bytes", Bytes(127, 0x5A), false, Picture::None, Picture::None, Picture::Full, nullptr},
      {"10 records and 1 byte", oneByteLong, false, Picture::None, Picture::None, Picture::Full, nullptr},
      {"one record", OneFix(), true, Picture::Centre, Picture::Centre, Picture::Full, nullptr},
      // Values that are not numbers. A non-finite first latitude leaves the
      // base's reference latitude without a cosine, and an infinite bound
      // leaves the view without a size: nothing can be drawn then.
      {"NaN Lat, first fix", ZigzagWith(kFirst, kLat, kNaN), true, Picture::None, Picture::Full, Picture::Full,
       kInvalidOp},
      {"NaN Lon, middle fix", ZigzagWith(kMiddle, kLon, kNaN), true, Picture::Full, Picture::Full, Picture::Full,
       nullptr},
      {"+inf Lat, first fix", ZigzagWith(kFirst, kLat, kInf), true, Picture::None, Picture::None, Picture::None,
       kInvalidOp},
      {"-inf Lat, middle fix", ZigzagWith(kMiddle, kLat, -kInf), true, Picture::None, Picture::None,
       Picture::None, nullptr},
      {"+inf Lon, first fix", ZigzagWith(kFirst, kLon, kInf), true, Picture::None, Picture::None, Picture::None,
       nullptr},
      {"-inf Lon, middle fix", ZigzagWith(kMiddle, kLon, -kInf), true, Picture::None, Picture::None,
       Picture::None, nullptr},
      // Encodings the x87 refuses to compute with, and one it takes as the
      // smallest normal.
      // 35 with the significand one place right and the exponent one up: the
      // integer bit is clear.
      {"unnormal Lat, first fix", ZigzagWithRaw(kFirst, kLat, 0x4600000000000000ull, 0x4005), true,
       Picture::None, Picture::Full, Picture::Full, kInvalidOp},
      {"pseudo-infinity Lon, middle fix", ZigzagWithRaw(kMiddle, kLon, 0, 0x7FFF), true, Picture::Full,
       Picture::Full, Picture::Full, nullptr},
      {"pseudo-NaN Lat, middle fix", ZigzagWithRaw(kMiddle, kLat, 0x4000000000000001ull, 0xFFFF), true,
       Picture::Full, Picture::Full, Picture::Full, nullptr},
      {"pseudo-denormal Lat, first fix", ZigzagWithRaw(kFirst, kLat, 0x8000000000000000ull, 0), true,
       Picture::Drawn, Picture::Drawn, Picture::Small, nullptr},
      // Far off the globe but finite: the view stretches to take them in.
      {"Lat 1e4000, middle fix", ZigzagWith(kMiddle, kLat, 1e4000L), true, Picture::Drawn, Picture::Drawn,
       Picture::Small, nullptr},
      {"Lon -1e300, middle fix", ZigzagWith(kMiddle, kLon, -1e300L), true, Picture::Drawn, Picture::Drawn,
       Picture::Small, nullptr},
      {"Lat 500, first fix", ZigzagWith(kFirst, kLat, 500), true, Picture::Drawn, Picture::Drawn,
       Picture::Small, nullptr},
      {"Lon 1e-4000, middle fix", ZigzagWith(kMiddle, kLon, 1e-4000L), true, Picture::Drawn, Picture::Drawn,
       Picture::Small, nullptr},
      {"far on all sides, centre kept", FarOnAllSides(), true, Picture::Drawn, Picture::Drawn, Picture::Full,
       nullptr, NothingRunsOffSideways},
      // Runs without width or height, drawn through the centre.
      {"along a meridian", Along(35.0L, 35.001L, 139.0005L, 139.0005L), true, Picture::Meridian,
       Picture::Meridian, Picture::Full, nullptr},
      {"along a parallel", Along(35.0005L, 35.0005L, 139.0L, 139.002L), true, Picture::Parallel,
       Picture::Parallel, Picture::Full, nullptr},
  };
}

class RunFile : public BadInputTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  std::string Path() { return File("run.rvx", GetParam().bytes); }
  const QStringList loadErrors;  // no row's load shows anything
};

TEST_P(RunFile, AsTheBaseAlone) {
  const RunCase& c = GetParam();
  Click(form->ButtonLdBas, Q(Path()));
  EXPECT_EQ(BaseLoaded, c.loads);
  EXPECT_EQ(desktop.errors, loadErrors);
  if (c.loads) {
    std::uint8_t refLat[10];
    EncodeExtended(refLat, RefLat);
    EXPECT_EQ(0, std::memcmp(refLat, c.bytes.data() + kLat, 10)) << "RefLat is the first fix's own value";
  }
  ExpectPicture(Paint(), kBlackPx, c.asBase, c.bytes);
  for (QToolButton* arrow : Arrows()) arrow->click();  // no target: nothing to move
  EXPECT_EQ(desktop.errors, loadErrors);
}

TEST_P(RunFile, AsTheTargetBesideABase) {
  const RunCase& c = GetParam();
  Click(form->ButtonLdBas, Q(File("base loop.rvx", RecordsToBytes(BaseLoop()))));
  ASSERT_TRUE(BaseLoaded);
  Click(form->ButtonLdRvx, Q(Path()));
  EXPECT_EQ(TargetLoaded, c.loads);
  EXPECT_EQ(desktop.errors, loadErrors);
  const QImage image = Paint();
  ExpectPicture(image, kBlackPx, c.besideBase, c.bytes);
  if (c.redBesideBase) c.redBesideBase(image);
}

TEST_P(RunFile, AsTheTargetAloneSavedMovedAndSavedAgain) {
  const RunCase& c = GetParam();
  const std::string path = Path();
  Click(form->ButtonLdRvx, Q(path));
  EXPECT_EQ(TargetLoaded, c.loads);
  EXPECT_EQ(desktop.errors, loadErrors);
  EXPECT_EQ(form->SaveDialog1.FileName, Q(path));
  ExpectPicture(Paint(), kRedPx, c.asTarget, c.bytes);
  const std::string unchanged = dir.File("unchanged.rvx");
  const std::string moved = dir.File("moved.rvx");
  if (!c.loads) {
    const Bytes held = SlotBytes();
    for (QToolButton* arrow : Arrows()) arrow->click();
    EXPECT_EQ(SlotBytes(), held);
    form->ButtonSaveRvx->click();
    EXPECT_TRUE(desktop.dialogsShown.filter("SaveDialog1").isEmpty());
    EXPECT_FALSE(std::filesystem::exists(unchanged));
    EXPECT_TRUE(desktop.errors.isEmpty());
    return;
  }
  Click(form->ButtonSaveRvx, Q(unchanged));
  EXPECT_EQ(ReadBytes(unchanged), c.bytes);

  const Bytes beforeEast = SlotBytes();
  form->SpeedButtonE->click();
  if (c.eastError) {
    EXPECT_EQ(desktop.errors, QStringList{QString::fromUtf8(c.eastError)});
    EXPECT_EQ(SlotBytes(), beforeEast) << "a refused step moves nothing";
  } else {
    EXPECT_TRUE(desktop.errors.isEmpty());
  }
  const QStringList afterEast = desktop.errors;
  form->SpeedButtonN->click();
  EXPECT_EQ(desktop.errors, afterEast) << "north never depends on the values";
  Paint();
  Click(form->ButtonSaveRvx, Q(moved));
  EXPECT_EQ(desktop.errors, afterEast);
  EXPECT_EQ(FirstDifference(ReadBytes(moved), AfterEastAndNorth(c.bytes, c.eastError == nullptr)), "");
}

INSTANTIATE_TEST_SUITE_P(BadInputTest, RunFile, ::testing::ValuesIn(RunFiles()), RowName<RunCase>);

// Course maps of every shape, loaded under a base with a target beside it.
struct CourseCase {
  const char* name;
  std::string text;
  std::vector<std::int64_t> counts;  // points of each path
  Picture course;
  bool westward;  // a line from the centre to the surface's left edge
};

std::vector<CourseCase> CourseMapFiles() {
  std::mt19937 rng(4711);
  auto randomBytes = [&](std::size_t n, bool withBreaks) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
      char ch = static_cast<char>(rng() & 0xFF);
      if (!withBreaks && (ch == '\0' || ch == '\r' || ch == '\n' || ch == ',')) ch = static_cast<char>(0xFF);
      s += ch;
    }
    return s;
  };
  // Text before the NUL counts: one path whose middle line is not numbers,
  // then a long line of noise without a comma, and no end marker. Nothing
  // after the NUL counts, not even a well-formed block.
  std::string garbage = "\xFF\xFE<path>\n<path>\r\n139.0001,35.0001\r\n\xFF\xFE,\x80\x01\r\n139.0019,35.0001\r\n";
  garbage += randomBytes(5000, false);
  garbage += '\0';
  garbage += randomBytes(3000, true) + "\n<path>\n139.0,35.0\n139.002,35.001\n</path>\n" + randomBytes(500, true);
  // A point whose longitude is four million digits: beyond any range, so 0,
  // a point far to the west. Then a line of three million bytes with no
  // break at all to the end of the file.
  std::string longLines = "<path>\n139.0010,35.0005\n" + std::string(4'000'000, '7') + ",35.0005\n</path>\n";
  longLines += std::string(3'000'000, 'x');

  return {
      CourseCase{"a path with no points", "<path>\n</path>\n", {0}, Picture::None, false},
      CourseCase{"a path of one point", "<path>\n139.001,35.0005\n</path>\n", {1}, Picture::None, false},
      CourseCase{"binary garbage", garbage, {3}, Picture::Drawn, false},
      CourseCase{"lines of megabytes", longLines, {2}, Picture::Drawn, true},
  };
}

class CourseMapFile : public BadInputTest, public ::testing::WithParamInterface<CourseCase> {};

TEST_P(CourseMapFile, LoadsUnderABaseWithATargetBeside) {
  const CourseCase& c = GetParam();
  Click(form->ButtonLdBas, Q(File("base.rvx", RecordsToBytes(BaseLoop()))));
  Click(form->ButtonLdRvx, Q(File("target.rvx", RecordsToBytes(Zigzag()))));
  ASSERT_TRUE(BaseLoaded && TargetLoaded);
  const std::string course = dir.File("course.pth");
  WriteBytes(course, Bytes(c.text.begin(), c.text.end()));

  Click(form->ButtonPath, Q(course));
  EXPECT_TRUE(desktop.errors.isEmpty());
  ASSERT_EQ(PathCount, static_cast<std::int64_t>(c.counts.size()));
  ASSERT_EQ(Paths.size(), c.counts.size());
  for (std::size_t p = 0; p < c.counts.size(); ++p) {
    EXPECT_EQ(Paths[p].Count, c.counts[p]) << "path " << p;
    EXPECT_EQ(Paths[p].Points.size(), static_cast<std::size_t>(c.counts[p])) << "path " << p;
  }
  const QImage image = Paint();
  ExpectPicture(image, kCoursePx, c.course, {});
  EXPECT_GT(SpreadOf(image, kBlackPx).count, 300) << "the base is drawn over it";
  if (c.westward) {
    const auto start = ProjectedPixel(35.0005L, 139.0010L);
    ASSERT_TRUE(start.has_value());
    for (int x : {1, 10, 100, 200, start->x() - 10}) {
      EXPECT_EQ(Hex(image.pixel(x, start->y())), Hex(kCoursePx)) << "x " << x;
    }
    for (int x : {start->x() + 10, 600, 850}) {
      EXPECT_NE(Hex(image.pixel(x, start->y())), Hex(kCoursePx)) << "x " << x;
    }
    const Spread course = SpreadOf(image, kCoursePx);
    EXPECT_GE(course.minY, start->y() - 3);
    EXPECT_LE(course.maxY, start->y() + 3);
  }

  // The arrows still move the target over it.
  const Bytes before = SlotBytes();
  form->SpeedButtonE->click();
  EXPECT_NE(SlotBytes(), before);
  EXPECT_TRUE(desktop.errors.isEmpty());
  EXPECT_EQ(PathCount, static_cast<std::int64_t>(c.counts.size()));
}

INSTANTIATE_TEST_SUITE_P(BadInputTest, CourseMapFile, ::testing::ValuesIn(CourseMapFiles()), RowName<CourseCase>);

// Spaces and Japanese in the folder and the file names, through every
// command that takes a name.
TEST_F(BadInputTest, NamesWithSpacesAndJapanese) {
  const std::string folder = dir.File("測定 日 2024");
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
  const std::string base = folder + "/基準 走行.rvx";
  const std::string target = folder + "/走行 データ 1.rvx";
  WriteBytes(base, RecordsToBytes(BaseLoop()));
  const Bytes original = RecordsToBytes(Zigzag());
  WriteBytes(target, original);
  const std::string course = "<path>\n139.0001,35.0001\n139.0019,35.0001\n</path>\n";
  WriteBytes(folder + "/コース 図.pth", Bytes(course.begin(), course.end()));

  Click(form->ButtonLdBas, Q(base));
  Click(form->ButtonLdRvx, Q(target));
  Click(form->ButtonPath, Q(folder + "/コース 図.txt"));
  EXPECT_TRUE(BaseLoaded && TargetLoaded);
  EXPECT_EQ(BaseTrack.FileName, "基準 走行.rvx");
  EXPECT_EQ(TargetTrack.FileName, "走行 データ 1.rvx");
  EXPECT_EQ(PathCount, 1);
  EXPECT_EQ(form->OpenDialog3.FileName, Q(folder + "/コース 図.pth"));
  EXPECT_EQ(form->SaveDialog1.FileName, Q(target));
  const QImage image = Paint();
  EXPECT_GT(SpreadOf(image, kCoursePx).count, 100);
  EXPECT_GT(SpreadOf(image, kRedPx).count, 100);

  form->SpeedButtonE->click();
  form->SpeedButtonN->click();
  Click(form->ButtonSaveRvx, Q(folder + "/補正 済み 1.txt"));
  EXPECT_EQ(form->SaveDialog1.FileName, Q(folder + "/補正 済み 1.rvx"));
  EXPECT_EQ(FirstDifference(ReadBytes(folder + "/補正 済み 1.rvx"), AfterEastAndNorth(original, true)), "");
  EXPECT_EQ(ReadBytes(target), original);
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) entries.push_back(entry.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"コース 図.pth", "基準 走行.rvx", "補正 済み 1.rvx", "走行 データ 1.rvx"}));
  EXPECT_TRUE(desktop.errors.isEmpty());
}

// Answers a dialog through the test's desktop, then changes the file system
// before the window gets the answer, as another program could.
class MeddlingDesktop : public ScriptedDesktop {
 public:
  MeddlingDesktop(ScriptedDesktop& answering, std::function<void(const std::string&)> meddle)
      : answering_(answering), meddle_(std::move(meddle)) {}
  QString RunFileDialog(QWidget* owner, const TFileDialog& dialog) override {
    const QString answer = answering_.RunFileDialog(owner, dialog);
    if (!answer.isNull()) meddle_(answer.toStdString());
    return answer;
  }

 private:
  ScriptedDesktop& answering_;
  std::function<void(const std::string&)> meddle_;
};

enum class Command { Base, Target, Course, Save };
enum class Meddle { Remove, MakeFolder };

struct MeddleCase {
  const char* name;
  Command command;
  Meddle meddle;
  const char* error;
};

class FileGoneAfterTheDialog : public BadInputTest, public ::testing::WithParamInterface<MeddleCase> {};

TEST_P(FileGoneAfterTheDialog, LeavesWhatStayedLoaded) {
  const MeddleCase& c = GetParam();
  const std::string course = "<path>\n139.0001,35.0001\n139.0019,35.0001\n</path>\n";
  const Bytes target = RecordsToBytes(Zigzag());
  // Another run, shifted so its box differs from the loop's.
  std::vector<TRunDtRec> other = BaseLoop();
  for (TRunDtRec& r : other) r.SetLat(r.Lat() + 1);
  Click(form->ButtonLdBas, Q(File("base.rvx", RecordsToBytes(BaseLoop()))));
  Click(form->ButtonLdRvx, Q(File("target.rvx", target)));
  Click(form->ButtonPath, Q(File("course.pth", Bytes(course.begin(), course.end()))));
  ASSERT_TRUE(BaseLoaded && TargetLoaded && PathCount == 1);
  const Extended refLat = RefLat;

  const std::string victim =
      File(c.command == Command::Course ? "victim.pth" : "victim.rvx", c.command == Command::Course
                                                                           ? Bytes(course.begin(), course.end())
                                                                           : RecordsToBytes(other));
  MeddlingDesktop meddler(desktop, [&](const std::string& path) {
    ASSERT_EQ(path, victim);
    ASSERT_TRUE(std::filesystem::remove(path));
    if (c.meddle == Meddle::MakeFolder) {
      ASSERT_EQ(0, ::mkdir(path.c_str(), 0755));
    }
  });
  QAbstractButton* button = nullptr;
  switch (c.command) {
    case Command::Base: form->OpenDialog1.Desktop = &meddler, button = form->ButtonLdBas; break;
    case Command::Target: form->OpenDialog2.Desktop = &meddler, button = form->ButtonLdRvx; break;
    case Command::Course: form->OpenDialog3.Desktop = &meddler, button = form->ButtonPath; break;
    case Command::Save: form->SaveDialog1.Desktop = &meddler, button = form->ButtonSaveRvx; break;
  }
  PaintCounter counter(form->PaintBox1);
  Click(button, Q(victim));
  for (TFileDialog* d : {&form->OpenDialog1, &form->OpenDialog2, &form->OpenDialog3, &form->SaveDialog1})
    d->Desktop = &desktop;

  EXPECT_EQ(desktop.errors, c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList{});
  if (c.command == Command::Course) {
    EXPECT_EQ(counter.paints, 0) << "nothing new to show";
  }
  const QImage image = Paint();
  const Spread black = SpreadOf(image, kBlackPx);
  const Spread red = SpreadOf(image, kRedPx);
  const Spread grey = SpreadOf(image, kCoursePx);
  EXPECT_EQ(BaseLoaded, c.command != Command::Base);
  EXPECT_EQ(TargetLoaded, c.command != Command::Target);
  EXPECT_EQ(PathCount, 1);
  EXPECT_EQ(RefLat, refLat);
  // A slot whose file went missing is no longer drawn, and the course map
  // goes with the base; what stayed loaded is still there.
  EXPECT_EQ(black.count > 0, c.command != Command::Base);
  EXPECT_EQ(grey.count > 0, c.command != Command::Base);
  EXPECT_EQ(red.count > 0, c.command != Command::Target);

  if (c.command == Command::Target) {
    EXPECT_EQ(form->SaveDialog1.FileName, Q(victim));
    desktop.dialogsShown.clear();
    for (QToolButton* arrow : Arrows()) arrow->click();
    form->ButtonSaveRvx->click();
    EXPECT_TRUE(desktop.dialogsShown.isEmpty());
    EXPECT_TRUE(desktop.errors.isEmpty());
  }
  if (c.command == Command::Save) {
    if (c.meddle == Meddle::Remove) {
      EXPECT_EQ(ReadBytes(victim), target);
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(victim));
      EXPECT_TRUE(std::filesystem::is_empty(victim));
    }
    // The run is still in hand and saves elsewhere.
    Click(form->ButtonSaveRvx, Q(dir.File("elsewhere.rvx")));
    EXPECT_EQ(ReadBytes(dir.File("elsewhere.rvx")), target);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BadInputTest, FileGoneAfterTheDialog,
    ::testing::Values(MeddleCase{"base removed", Command::Base, Meddle::Remove, nullptr},
                      MeddleCase{"base made a folder", Command::Base, Meddle::MakeFolder, nullptr},
                      MeddleCase{"target removed", Command::Target, Meddle::Remove, nullptr},
                      MeddleCase{"target made a folder", Command::Target, Meddle::MakeFolder, nullptr},
                      MeddleCase{"course map removed", Command::Course, Meddle::Remove, nullptr},
                      MeddleCase{"course map made a folder", Command::Course, Meddle::MakeFolder, nullptr},
                      MeddleCase{"saved file removed", Command::Save, Meddle::Remove, nullptr},
                      MeddleCase{"saved file made a folder", Command::Save, Meddle::MakeFolder,
                                 "ファイルへのアクセスが拒否されました"}),
    RowName<MeddleCase>);

}  // namespace
}  // namespace velmora::testing

// The course map button, clicked as the user would click it.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include <QImage>

#include "common/errors.h"
#include "common/shares.h"
#include "course/path_layout.h"
#include "form_fixture.h"
#include "table_row.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

int CoursePixels(const QImage& image) { return CountOf(image, kCoursePx); }

// Two edges a little inside the run of SquareRun().
const char kTwoEdges[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<path>\r\n139.0001,35.0001,0\r\n139.0019,35.0001,0\r\n139.0019,35.0009,0\r\n</path>\r\n"
    "<path>\r\n139.0002,35.0002\r\n139.0002,35.0008\r\n</path>\r\n";

class CourseCommandsTest : public FormTest {
 protected:
  ScratchDir dir;
  std::string Text(const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    WriteBytes(path, Bytes(text.begin(), text.end()));
    return path;
  }
  void Load(QAbstractButton* button, const std::string& name, const std::vector<TRunDtRec>& records) {
    const std::string path = dir.File(name);
    WriteBytes(path, RecordsToBytes(records));
    Click(button, Q(path));
  }
};

TEST_F(CourseCommandsTest, ChosenNameGetsThePthExtensionAndIsOfferedNextTime) {
  const std::string course = Text("course.pth", kTwoEdges);
  Text("course.txt", "<path>\n1,2\n</path>\n");  // not the one read
  PaintCounter counter(form->PaintBox1);
  Click(form->ButtonPath, Q(dir.File("course.txt")));
  ASSERT_EQ(PathCount, 2);
  ASSERT_NE(Paths.Layout(), nullptr) << "laid out for the paints";
  EXPECT_EQ(Paths.Layout()->size(), 2u);
  ASSERT_EQ(Paths.size(), 2u);
  EXPECT_EQ(Paths[0].Count, 3);
  EXPECT_EQ(Paths[1].Count, 2);
  EXPECT_EQ(Paths[0].Points[2].Lon, 139.0019L);
  EXPECT_EQ(Paths[0].Points[2].Lat, 35.0009L);
  EXPECT_EQ(form->OpenDialog3.FileName, Q(course));
  EXPECT_GE(counter.paints, 1);
  EXPECT_TRUE(desktop.errors.isEmpty());

  Click(form->ButtonPath, QString());  // cancelled
  EXPECT_EQ(desktop.dialogsShown.last(), QStringLiteral("OpenDialog3: ") + Q(course));
  EXPECT_EQ(PathCount, 2);
}

TEST_F(CourseCommandsTest, NoFileUnderTheNameKeepsTheCourseMapAndDoesNotRepaint) {
  Click(form->ButtonPath, Q(Text("course.pth", kTwoEdges)));
  ASSERT_EQ(PathCount, 2);
  Text("notes.txt", kTwoEdges);  // but no notes.pth
  ASSERT_EQ(0, ::mkdir(dir.File("folder.pth").c_str(), 0755));
  for (const char* name : {"notes.txt", "missing.pth", "folder.pth"}) {
    SCOPED_TRACE(name);
    PaintCounter counter(form->PaintBox1);
    Click(form->ButtonPath, Q(dir.File(name)));
    EXPECT_EQ(PathCount, 2);
    EXPECT_EQ(Paths.size(), 2u);
    EXPECT_NE(Paths.Layout(), nullptr);
    EXPECT_EQ(counter.paints, 0);
  }
  EXPECT_TRUE(desktop.errors.isEmpty());
}

TEST_F(CourseCommandsTest, FileWithoutExactMarkersDiscardsTheOldCourseMap) {
  Load(form->ButtonLdBas, "base.rvx", SquareRun());
  Click(form->ButtonPath, Q(Text("course.pth", kTwoEdges)));
  ASSERT_GT(CoursePixels(SurfaceImage(*form)), 100);

  Click(form->ButtonPath, Q(Text("shouting.pth", "<PATH>\n139.0001,35.0001\n139.0019,35.0001\n</PATH>\n")));
  EXPECT_EQ(PathCount, 0);
  EXPECT_TRUE(Paths.empty());
  EXPECT_EQ(CoursePixels(SurfaceImage(*form)), 0);
  EXPECT_TRUE(desktop.errors.isEmpty());
}

TEST_F(CourseCommandsTest, CourseMapWaitsForTheBaseToBeDrawn) {
  Load(form->ButtonLdRvx, "target.rvx", SquareRun());
  Click(form->ButtonPath, Q(Text("course.pth", kTwoEdges)));
  EXPECT_EQ(PathCount, 2);
  EXPECT_EQ(CoursePixels(SurfaceImage(*form)), 0);

  Load(form->ButtonLdBas, "base.rvx", SquareRun());
  EXPECT_GT(CoursePixels(SurfaceImage(*form)), 100);
}

// Opening fails when no file descriptor is left. The old course map is gone,
// from the state and from the surface, and the box names the file.
TEST_F(CourseCommandsTest, OpenFailureIsReportedAndLeavesNoCourseMap) {
  Load(form->ButtonLdBas, "base.rvx", SquareRun());
  const std::string course = Text("course.pth", kTwoEdges);
  Click(form->ButtonPath, Q(course));
  ASSERT_GT(CoursePixels(SurfaceImage(*form)), 100);

  // Everything the failing click touches is met once before the limit: a
  // sanitized build checks an object's type the first time through a pipe,
  // which needs a free descriptor.
  PaintCounter counter(form->PaintBox1);
  form->PaintBox1->repaint();
  counter.paints = 0;
  ErrorTextOf([] { throw CannotOpenError("warm-up", EMFILE); });
  static_cast<TDesktop&>(desktop).ShowError(form.get(), QString(), QString());
  desktop.errors.clear();

  rlimit old{};
  ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &old));
  const int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  const rlimit tight{static_cast<rlim_t>(lowestFree), old.rlim_max};
  ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &tight));
  Click(form->ButtonPath, Q(course));
  ::setrlimit(RLIMIT_NOFILE, &old);

  EXPECT_EQ(desktop.errors,
            QStringList{QStringLiteral("ファイル \"%1\". オープンしたファイルが多すぎます は開けません").arg(Q(course))});
  EXPECT_EQ(PathCount, 0);
  EXPECT_TRUE(Paths.empty());
  EXPECT_GE(counter.paints, 1);
  EXPECT_EQ(CoursePixels(SurfaceImage(*form)), 0);
}

// A course map whose text fits in memory but whose points do not: each kind
// of line that costs many times its bytes once read. The text is a few
// dozen megabytes; the points would need several times that.
struct HeavyCourseCase {
  const char* name;
  const char* head;    // once, at the start
  const char* repeat;  // this many times
  int times;
  const char* tail;    // once, at the end
};

class HeavyCourseMap : public CourseCommandsTest, public ::testing::WithParamInterface<HeavyCourseCase> {};

TEST_P(HeavyCourseMap, BeyondTheMemoryLeftIsRefusedAndDrawsNothing) {
  const HeavyCourseCase& c = GetParam();
  Load(form->ButtonLdBas, "base.rvx", SquareRun());
  Click(form->ButtonPath, Q(Text("course.pth", kTwoEdges)));
  ASSERT_GT(CoursePixels(SurfaceImage(*form)), 100);
  const std::string repeat = c.repeat;
  std::string text = c.head;
  text.reserve(text.size() + repeat.size() * c.times + 16);
  for (int i = 0; i < c.times; ++i) text += repeat;
  text += c.tail;
  const std::string heavy = Text("heavy.pth", text);
  const std::uint64_t textBytes = text.size();
  std::string().swap(text);

  const std::string outcome = RunInChild([&] {
    // Room for the text and a margin, not for the points. The margin takes
    // in the threads the load starts in the child, one a share, each with
    // its stack and a sanitizer's records: a machine of many cores starts
    // more of them.
    rlimit stack{};
    ::getrlimit(RLIMIT_STACK, &stack);
    const std::uint64_t stackBytes =
        stack.rlim_cur == RLIM_INFINITY ? std::uint64_t{32} << 20 : std::max<std::uint64_t>(stack.rlim_cur, 8u << 20);
    const auto helpers = static_cast<std::uint64_t>(SharesOf(std::numeric_limits<std::int64_t>::max(), 1) - 1);
    const std::uint64_t margin = (std::uint64_t{64} << 20) + helpers * (stackBytes + (std::uint64_t{4} << 20));
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(VmSizeBytes() + textBytes + margin);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("<setrlimit failed>");
    Click(form->ButtonPath, Q(heavy));
    return desktop.errors.join("|").toStdString() + ", " + std::to_string(PathCount) + " paths, " +
           std::to_string(Paths.size()) + " kept, " + std::to_string(CoursePixels(SurfaceImage(*form))) +
           " pixels";
  });
  EXPECT_EQ(outcome, "メモリが不足しています, 0 paths, 0 kept, 0 pixels");
}

INSTANTIATE_TEST_SUITE_P(
    CourseCommandsTest, HeavyCourseMap,
    ::testing::Values(HeavyCourseCase{"CommaLines", "<path>\n", ",\n", 24'000'000, "</path>\n"},
                      HeavyCourseCase{"ZeroZeroLines", "<path>\n", "0,0\n", 12'000'000, "</path>\n"},
                      HeavyCourseCase{"OnePointPaths", "", "<path>\n0,0\n</path>\n", 5'000'000, ""}),
    RowName<HeavyCourseCase>);

}  // namespace
}  // namespace velmora::testing

// The grid, course map and base are kept between paints and reused; whatever
// happened since, the surface must show exactly what a window painting from
// scratch shows.
#include <QApplication>
#include <QImage>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "form_fixture.h"
#include "image_compare.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// A few laps of a closed circuit about (35.0, 139.0), moved by the given
// degrees; the laps differ by a little, as real ones do.
std::vector<TRunDtRec> Circuit(Extended north = 0, Extended east = 0, int laps = 3) {
  std::vector<TRunDtRec> records;
  const int perLap = 300;
  for (int i = 0; i < laps * perLap; ++i) {
    const long double a = 2 * M_PI * (i % perLap) / perLap;
    const long double r = 1 + 0.01L * (i / perLap);
    records.push_back(MakeRecord(i, 35.0L + north + 0.004L * r * std::sin(a) * (1 + 0.3L * std::cos(2 * a)),
                                 139.0L + east + 0.006L * r * std::cos(a), 0.0001 * (i + 1)));
  }
  return records;
}

const char* const kCourse =
    "<path>\n139.0,35.0\n139.004,35.003\n138.996,35.004\n</path>\n<path>\n139.006,34.997\n138.994,34.997\n</path>\n";
const char* const kOtherCourse = "<path>\n139.0,35.0\n139.006,35.0\n</path>\n";

// The steps below are written outside the fixture, so what they use is
// public.
class LayerCacheTest : public FormFileTest {
 public:
  using FormFileTest::Click;
  using FormFileTest::File;
  using FormFileTest::form;

  void LoadBase(const std::vector<TRunDtRec>& records, const char* name = "base.rvx") {
    Click(form->ButtonLdBas, Q(File(name, RecordsToBytes(records))));
  }
  void LoadTarget(const std::vector<TRunDtRec>& records) {
    Click(form->ButtonLdRvx, Q(File("target.rvx", RecordsToBytes(records))));
  }
  void LoadCourse(const char* text, const char* name = "course.pth") {
    Click(form->ButtonPath, Q(File(name, Bytes(text, text + std::strlen(text)))));
  }
  void Nudge(QToolButton* arrow, int stepIndex, int times = 1) {
    form->ComboBox1->setCurrentIndex(stepIndex);
    for (int i = 0; i < times; ++i) arrow->click();
  }

  // What a window that has never painted shows for the same state.
  QImage FromScratch() {
    TForm1 fresh(desktop);
    fresh.resize(form->size());
    ShowExposed(fresh);
    return SurfaceImage(fresh);
  }
};

struct Scenario {
  const char* name;
  std::function<void(LayerCacheTest&)> before;  // the state painted first
  std::function<void(LayerCacheTest&)> step;    // what then changes
};
// Named by its row, in test names and failure messages.
void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name; }

class LayerCacheScenarioTest : public LayerCacheTest, public ::testing::WithParamInterface<Scenario> {};

TEST_P(LayerCacheScenarioTest, PaintEqualsAPaintFromScratch) {
  GetParam().before(*this);
  const QImage earlier = SurfaceImage(*form);
  GetParam().step(*this);
  const QImage now = SurfaceImage(*form);
  ASSERT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join("; ").toStdString();
  EXPECT_NE(now, earlier) << "the step changes nothing on the surface, so it tests nothing";
  const QImage scratch = FromScratch();
  ASSERT_EQ(now.size(), scratch.size());
  EXPECT_EQ(DifferingPixels(now, scratch), 0);
}

void Nothing(LayerCacheTest&) {}
void BaseAndTarget(LayerCacheTest& t) {
  t.LoadBase(Circuit());
  t.LoadTarget(Circuit(0.0001L, 0.0001L));
}
void BaseTargetAndCourse(LayerCacheTest& t) {
  t.LoadCourse(kCourse);
  BaseAndTarget(t);
}
void TargetOnly(LayerCacheTest& t) { t.LoadTarget(Circuit()); }

INSTANTIATE_TEST_SUITE_P(
    Steps, LayerCacheScenarioTest,
    ::testing::Values(
        Scenario{"BaseLoad", Nothing, [](LayerCacheTest& t) { t.LoadBase(Circuit()); }},
        Scenario{"TargetLoadOverTheBase", [](LayerCacheTest& t) { t.LoadBase(Circuit()); },
                 [](LayerCacheTest& t) { t.LoadTarget(Circuit(0.0001L, 0.0001L)); }},
        Scenario{"NudgeInsideTheView", BaseAndTarget,
                 [](LayerCacheTest& t) { t.Nudge(t.form->SpeedButtonE, 3); }},
        Scenario{"NudgesThatWidenTheView", BaseAndTarget,
                 // 25 x 30 m north takes the target's centre out of the base's box.
                 [](LayerCacheTest& t) { t.Nudge(t.form->SpeedButtonN, 5, 25); }},
        Scenario{"NudgeBackThatShrinksTheView",
                 [](LayerCacheTest& t) {
                   BaseAndTarget(t);
                   t.Nudge(t.form->SpeedButtonW, 5, 25);
                 },
                 [](LayerCacheTest& t) { t.Nudge(t.form->SpeedButtonE, 5, 25); }},
        Scenario{"NudgesGrowTheViewOfATargetAlone", TargetOnly,
                 [](LayerCacheTest& t) { t.Nudge(t.form->SpeedButtonS, 5, 30); }},
        Scenario{"CourseLoadUnderTheBase", BaseAndTarget, [](LayerCacheTest& t) { t.LoadCourse(kCourse); }},
        Scenario{"CourseReplaced", BaseTargetAndCourse,
                 [](LayerCacheTest& t) { t.LoadCourse(kOtherCourse, "other.pth"); }},
        Scenario{"BaseLoadUnderALoadedCourse", [](LayerCacheTest& t) { t.LoadCourse(kCourse); },
                 [](LayerCacheTest& t) { t.LoadBase(Circuit()); }},
        Scenario{"BaseReloadedWithAnotherRunOfTheSameSize", BaseTargetAndCourse,
                 // The same number of records within the same box, drawn
                 // another way round: only the records differ.
                 [](LayerCacheTest& t) {
                   std::vector<TRunDtRec> other = Circuit();
                   std::reverse(other.begin() + 100, other.begin() + 700);
                   t.LoadBase(other, "other.rvx");
                 }},
        Scenario{"BaseLoadRefused", BaseTargetAndCourse,
                 [](LayerCacheTest& t) { t.Click(t.form->ButtonLdBas, Q(t.File("short.rvx", Bytes(100, 7)))); }},
        Scenario{"Resize", BaseTargetAndCourse, [](LayerCacheTest& t) { t.form->resize(700, 500); }},
        Scenario{"ResizeThenNudge",
                 [](LayerCacheTest& t) {
                   BaseTargetAndCourse(t);
                   t.form->resize(900, 700);
                   SurfaceImage(*t.form);
                 },
                 [](LayerCacheTest& t) { t.Nudge(t.form->SpeedButtonW, 2); }}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A course map changed in place, with no command that says so, still shows.
TEST_F(LayerCacheTest, CourseChangedBehindTheWindowsBack) {
  LoadCourse(kCourse);
  LoadBase(Circuit());
  const QImage before = SurfaceImage(*form);
  Paths[0].Points[1].Lat += 0.002L;
  const QImage after = SurfaceImage(*form);
  EXPECT_NE(after, before);
  EXPECT_EQ(after, FromScratch());
}

}  // namespace
}  // namespace velmora::testing

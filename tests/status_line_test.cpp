// What the window tells without being asked: the status line's summary and
// reasons, the file an error box is about, and the commands greyed while
// they cannot act.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QToolButton>

#include "form_fixture.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

Bytes Fixes(int fixes, double lastTime = 0.01) {
  std::vector<TRunDtRec> records;
  for (int i = 0; i < fixes; ++i) {
    records.push_back(MakeRecord(i, 35.0L + 0.0001L * i, 139.0L + 0.0001L * i, lastTime * (i + 1) / fixes));
  }
  return RecordsToBytes(records);
}

const char kTwoPaths[] = "<path>\n139.0,35.0\n139.1,35.1\n</path>\n<path>\n139.0,35.0\n139.2,35.0\n</path>\n";

class StatusLineTest : public FormFileTest {
 protected:
  // The summary, once the latest message has been taken away.
  QString Summary() {
    form->ShowStatus(QString());
    return form->StatusText();
  }
  std::string Text(const std::string& name, const std::string& text) {
    return File(name, Bytes(text.begin(), text.end()));
  }
};

struct RefusalCase {
  const char* name;
  // Makes the thing to load in the folder; returns its path.
  std::function<std::string(StatusLineTest&, ScratchDir&)> make;
  const char* text;  // %1 stands for the path
};

class RefusedTargetLoad : public StatusLineTest, public ::testing::WithParamInterface<RefusalCase> {};

// The target slot keeps its old records but is no longer loaded; only the
// status line says why, and no error box shows.
TEST_P(RefusedTargetLoad, SaysWhyOnTheStatusLineOnly) {
  const RefusalCase& c = GetParam();
  Click(form->ButtonLdRvx, Q(File("first.rvx", Fixes(3))));
  ASSERT_TRUE(TargetLoaded);
  const std::string path = c.make(*this, dir);
  Click(form->ButtonLdRvx, Q(path));
  EXPECT_FALSE(TargetLoaded);
  EXPECT_TRUE(desktop.errors.isEmpty());
  EXPECT_EQ(form->StatusText(), QString::fromUtf8(c.text).arg(Q(path)));
  EXPECT_EQ(Summary(), QString()) << "a target no longer loaded leaves the summary";
}

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTargetLoad,
    ::testing::Values(
        RefusalCase{"size_100",
                    [](StatusLineTest&, ScratchDir& d) {
                      WriteBytes(d.File("short.rvx"), Bytes(100, 1));
                      return d.File("short.rvx");
                    },
                    "サイズが 128 バイトの倍数ではありません: 100 バイト"},
        RefusalCase{"size_grouped",
                    [](StatusLineTest&, ScratchDir& d) {
                      WriteBytes(d.File("long.rvx"), Bytes(128 * 10 + 3, 1));
                      return d.File("long.rvx");
                    },
                    "サイズが 128 バイトの倍数ではありません: 1,283 バイト"},
        RefusalCase{"missing", [](StatusLineTest&, ScratchDir& d) { return d.File("gone.rvx"); },
                    "ファイルがありません: %1"},
        RefusalCase{"missing_folder_on_the_way",
                    [](StatusLineTest&, ScratchDir& d) { return d.File("no folder/x.rvx"); },
                    "ファイルがありません: %1"},
        RefusalCase{"folder",
                    [](StatusLineTest&, ScratchDir& d) {
                      ::mkdir(d.File("runs.rvx").c_str(), 0755);
                      return d.File("runs.rvx");
                    },
                    "フォルダは読み込めません: %1"},
        RefusalCase{"fifo",
                    [](StatusLineTest&, ScratchDir& d) {
                      ::mkfifo(d.File("pipe.rvx").c_str(), 0644);
                      return d.File("pipe.rvx");
                    },
                    "通常のファイルではありません: %1"},
        RefusalCase{"name_too_long",
                    [](StatusLineTest&, ScratchDir& d) { return d.File(std::string(300, 'x') + ".rvx"); },
                    "ファイルを調べられません: %1"},
        RefusalCase{"empty",
                    [](StatusLineTest&, ScratchDir& d) {
                      WriteBytes(d.File("empty.rvx"), {});
                      return d.File("empty.rvx");
                    },
                    "空のファイルです: %1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StatusLineTest, SummaryNamesTheLoadedFilesWithTheirCounts) {
  EXPECT_EQ(form->StatusText(), QString());
  Click(form->ButtonLdBas, Q(File("base.rvx", Fixes(2))));
  Click(form->ButtonLdRvx, Q(File("対象.rvx", Fixes(4927))));
  Click(form->ButtonPath, Q(Text("course.pth", kTwoPaths)));
  EXPECT_EQ(form->StatusText(),
            QStringLiteral("基準: base.rvx (2 点)  補正対象: 対象.rvx (4,927 点)  コース図: course.pth (2 本)"));

  // A base that is refused leaves the summary; the others stay.
  Click(form->ButtonLdBas, Q(dir.File("gone.rvx")));
  EXPECT_EQ(Summary(), QStringLiteral("補正対象: 対象.rvx (4,927 点)  コース図: course.pth (2 本)"));
}

TEST_F(StatusLineTest, CourseMapNameGoesWithTheMapItself) {
  Click(form->ButtonPath, Q(Text("course.pth", kTwoPaths)));
  // A name that is no file keeps the map that was there, and says why.
  Click(form->ButtonPath, Q(dir.File("gone.pth")));
  EXPECT_EQ(form->StatusText(), QStringLiteral("ファイルがありません: %1").arg(Q(dir.File("gone.pth"))));
  EXPECT_EQ(Summary(), QStringLiteral("コース図: course.pth (2 本)"));
  // A map with no paths still loads, and says so.
  Click(form->ButtonPath, Q(Text("blank.pth", "nothing here\n")));
  EXPECT_EQ(Summary(), QStringLiteral("コース図: blank.pth (0 本)"));
}

TEST_F(StatusLineTest, SaveSaysWhereItWroteForAWhile) {
  Click(form->ButtonLdRvx, Q(File("run1.rvx", Fixes(3))));
  Click(form->ButtonSaveRvx, Q(dir.File("fixed.txt")));
  EXPECT_EQ(form->StatusText(), QStringLiteral("保存しました: %1").arg(Q(dir.File("fixed.rvx"))));

  // Messages go after their time; the summary comes back.
  form->ShowStatus(QStringLiteral("一時"), 30);
  EXPECT_EQ(form->StatusText(), QStringLiteral("一時"));
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 2000 && form->StatusText() == QStringLiteral("一時")) QCoreApplication::processEvents();
  EXPECT_EQ(form->StatusText(), QStringLiteral("補正対象: run1.rvx (3 点)"));
}

// The box keeps the error's own text as its first line and names the file
// concerned, in full, on the second; an error about no file names none.
TEST_F(StatusLineTest, ErrorBoxNamesTheFileOnItsSecondLine) {
  const std::string zero = File("zero time.rvx", RecordsToBytes({MakeRecord(0, 35, 139, 0.0, 0.5L)}));
  Click(form->ButtonLdBas, Q(zero));
  Click(form->ButtonLdRvx, Q(zero));
  Click(form->ButtonLdRvx, Q(File("run.rvx", Fixes(3))));
  const std::string nowhere = dir.File("no folder/run.rvx");
  Click(form->ButtonSaveRvx, Q(nowhere));
  EXPECT_EQ(desktop.errorBoxes, (QStringList{
                                    QStringLiteral("0 による浮動小数点数除算\n") + Q(zero),
                                    QStringLiteral("0 による浮動小数点数除算\n") + Q(zero),
                                    QStringLiteral("ファイルが見つかりません\n") + Q(nowhere),
                                }));
  EXPECT_EQ(form->StatusText(), QStringLiteral("補正対象: run.rvx (3 点)")) << "a failed save claims nothing";

  // A step the target cannot take raises an error about no file.
  desktop.errorBoxes.clear();
  Click(form->ButtonLdRvx, Q(File("pole.rvx", RecordsToBytes({MakeRecord(0, 90.0L, 139, 0.01)}))));
  ASSERT_TRUE(TargetLoaded);
  form->ComboBox1->setCurrentIndex(5);
  form->SpeedButtonE->click();
  ASSERT_EQ(desktop.errorBoxes.size(), 1);
  EXPECT_FALSE(desktop.errorBoxes[0].contains(u'\n')) << desktop.errorBoxes[0].toStdString();
}

// Save and the four arrows are greyed exactly while no target is loaded.
TEST_F(StatusLineTest, TargetCommandsGreyedWhileNoTargetIsLoaded) {
  const auto enabled = [&] {
    QStringList states;
    for (QWidget* w : std::initializer_list<QWidget*>{form->ButtonSaveRvx, form->SpeedButtonE, form->SpeedButtonW,
                                                      form->SpeedButtonS, form->SpeedButtonN}) {
      states << (w->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    return states.join(u' ').toStdString();
  };
  const std::string off = "off off off off off", on = "on on on on on";
  EXPECT_EQ(enabled(), off) << "at start";
  Click(form->ButtonLdBas, Q(File("base.rvx", Fixes(3))));
  EXPECT_EQ(enabled(), off) << "a base alone";
  Click(form->ButtonLdRvx, Q(File("target.rvx", Fixes(3))));
  EXPECT_EQ(enabled(), on) << "target loaded";
  Click(form->ButtonLdRvx, Q(File("short.rvx", Bytes(100, 1))));
  EXPECT_EQ(enabled(), off) << "target refused";
  Click(form->ButtonLdRvx, Q(dir.File("target.rvx")));
  EXPECT_EQ(enabled(), on);
  Click(form->ButtonLdRvx, Q(File("zero.rvx", RecordsToBytes({MakeRecord(0, 35, 139, 0.0, 0.5L)}))));
  EXPECT_EQ(enabled(), off) << "target load failed with an error";
  // Every other control stays usable.
  for (QWidget* w : std::initializer_list<QWidget*>{form->ButtonLdBas, form->ButtonLdRvx, form->ComboBox1,
                                                    form->ButtonPath}) {
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  }
}

}  // namespace
}  // namespace velmora::testing

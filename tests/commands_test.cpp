// The load and save commands, clicked as the user would click them.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <cstring>

#include "app/application.h"
#include "app/run_file_save.h"
#include "common/errors.h"
#include "form_fixture.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

Bytes ThreeFixes(Extended firstLat) {
  return RecordsToBytes({MakeRecord(0, firstLat, 139.5L, 0.001, 0.1L),
                         MakeRecord(1, firstLat + 0.01L, 139.25L, 0.002, 0.2L),
                         MakeRecord(2, firstLat - 0.02L, 139.75L, 0.003, 0.3L)});
}

Bytes ZeroTimeRun() { return RecordsToBytes({MakeRecord(0, 1, 2, 0.0, 0.5L)}); }

using CommandsTest = FormFileTest;

TEST_F(CommandsTest, BaseLoadSetsReferenceLatitudeAndExtent) {
  Click(form->ButtonLdBas, Q(File("base.rvx", ThreeFixes(35.5L))));
  EXPECT_TRUE(BaseLoaded);
  EXPECT_FALSE(TargetLoaded);
  EXPECT_EQ(RefLat, 35.5L);
  EXPECT_EQ(ViewExtent.ViewMinLat, 35.48L);
  EXPECT_EQ(ViewExtent.ViewMaxLat, 35.51L);
  EXPECT_EQ(ViewExtent.ViewMinLon, 139.25L);
  EXPECT_EQ(ViewExtent.ViewMaxLon, 139.75L);
  EXPECT_TRUE(desktop.errors.isEmpty());
}

// Each way a second base load can fail, after a good one.
struct FailedLoadCase {
  const char* name;
  std::optional<Bytes> content;  // none: the file is missing
  const char* error;             // the error box's text; none for a silent refusal
  off_t sparseSize = 0;
};

class FailedBaseLoad : public FormFileTest, public ::testing::WithParamInterface<FailedLoadCase> {};

TEST_P(FailedBaseLoad, EmptiesTheViewAndKeepsRefLat) {
  const FailedLoadCase& c = GetParam();
  Click(form->ButtonLdBas, Q(File("good.rvx", ThreeFixes(35.5L))));
  ASSERT_TRUE(BaseLoaded);
  const std::string bad = dir.File(std::string(c.name) + ".rvx");
  if (c.content) WriteBytes(bad, *c.content);
  if (c.sparseSize) {
    ASSERT_EQ(0, ::truncate(bad.c_str(), c.sparseSize));
  }
  PaintCounter counter(form->PaintBox1);
  Click(form->ButtonLdBas, Q(bad));
  EXPECT_FALSE(BaseLoaded);
  // Redrawn even when the load raised: the old base must not stay on show
  // around the error box.
  EXPECT_GE(counter.paints, 1);
  EXPECT_EQ(RefLat, 35.5L);
  EXPECT_EQ(ViewExtent.ViewMinLat, 90);
  EXPECT_EQ(ViewExtent.ViewMaxLat, -90);
  EXPECT_EQ(ViewExtent.ViewMinLon, 180);
  EXPECT_EQ(ViewExtent.ViewMaxLon, -180);
  EXPECT_EQ(desktop.errors, c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    CommandsTest, FailedBaseLoad,
    ::testing::Values(FailedLoadCase{"Size130", Bytes(130, 7), nullptr},
                      FailedLoadCase{"Missing", std::nullopt, nullptr},
                      FailedLoadCase{"Empty", Bytes{}, nullptr},
                      FailedLoadCase{"ZeroTime", ZeroTimeRun(), "0 による浮動小数点数除算"},
                      // Sparse: 4 TiB that no machine this runs on can hold.
                      FailedLoadCase{"TooLargeForMemory", ThreeFixes(1), "メモリが不足しています", off_t{1} << 42}),
    RowName<FailedLoadCase>);

TEST_F(CommandsTest, ErrorBoxShowsTheTextUnderTheApplicationTitle) {
  Click(form->ButtonLdBas, Q(File("both zero.rvx", RecordsToBytes({MakeRecord(0, 1, 2, 0.0, 0.0L)}))));
  EXPECT_EQ(desktop.errors, QStringList{QStringLiteral("不正な浮動小数点数演算命令")});
  EXPECT_EQ(desktop.errorTitles, QStringList{ApplicationTitle()});
  EXPECT_FALSE(BaseLoaded);
  // The program goes on: the next command works.
  Click(form->ButtonLdBas, Q(File("good.rvx", ThreeFixes(10))));
  EXPECT_TRUE(BaseLoaded);
}

// The load keeps RefLat; the repaint that follows widens the view to take in
// a target lying outside the base's box.
TEST_F(CommandsTest, TargetLoadKeepsRefLatAndItsRepaintWidensTheView) {
  Click(form->ButtonLdBas, Q(File("base.rvx", ThreeFixes(35.5L))));
  const TViewExtent before = ViewExtent;
  Click(form->ButtonLdRvx, Q(File("target.rvx", ThreeFixes(-12))));
  EXPECT_TRUE(TargetLoaded);
  EXPECT_EQ(RefLat, 35.5L);
  EXPECT_EQ(ViewExtent.ViewMinLat, TargetTrack.MinLat);
  EXPECT_EQ(ViewExtent.ViewMaxLat, before.ViewMaxLat);
  EXPECT_EQ(ViewExtent.ViewMaxLon, before.ViewMaxLon);
}

TEST_F(CommandsTest, SameFileInBothSlotsGivesEqualSlots) {
  const QString path = Q(File("same.rvx", ThreeFixes(20)));
  Click(form->ButtonLdBas, path);
  Click(form->ButtonLdRvx, path);
  ASSERT_TRUE(BaseLoaded && TargetLoaded);
  EXPECT_EQ(BaseTrack.FileName, TargetTrack.FileName);
  EXPECT_EQ(BaseTrack.Count, TargetTrack.Count);
  EXPECT_EQ(testing::TrackBytes(BaseTrack), testing::TrackBytes(TargetTrack));
  EXPECT_EQ(BaseTrack.AvgSpeed, TargetTrack.AvgSpeed);
  EXPECT_EQ(BaseTrack.MinLat, TargetTrack.MinLat);
  EXPECT_EQ(BaseTrack.MaxLon, TargetTrack.MaxLon);
  EXPECT_EQ(BaseTrack.MinAlt, TargetTrack.MinAlt);
}

TEST_F(CommandsTest, DialogsOfferTheLastNameAndCancelChangesNothing) {
  const QString first = Q(File("first.rvx", ThreeFixes(1)));
  Click(form->ButtonLdBas, first);
  Click(form->ButtonLdBas, QString());  // cancelled
  EXPECT_TRUE(BaseLoaded);
  EXPECT_EQ(desktop.dialogsShown,
            (QStringList{"OpenDialog1: ", "OpenDialog1: " + first}));

  Click(form->ButtonLdRvx, QString());
  EXPECT_FALSE(TargetLoaded);
  EXPECT_TRUE(form->SaveDialog1.FileName.isEmpty());
}

TEST_F(CommandsTest, LoadThenSaveGivesTheSameBytes) {
  const Bytes original = ThreeFixes(35.25L);
  const std::string path = File("走行 データ.rvx", original);
  Click(form->ButtonLdRvx, Q(path));
  ASSERT_TRUE(TargetLoaded);

  // The save dialog offers the target's own path; confirming it rewrites it
  // (after asking, as the file was changed since the load).
  WriteBytes(path, Bytes(64, 0));
  desktop.yesNoAnswers.push_back(true);
  Click(form->ButtonSaveRvx, Q(path));
  EXPECT_EQ(desktop.dialogsShown.last(), "SaveDialog1: " + Q(path));
  EXPECT_EQ(ReadBytes(path), original);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"走行 データ.rvx"});
  EXPECT_TRUE(desktop.errors.isEmpty());
}

TEST_F(CommandsTest, SaveForcesTheRvxExtension) {
  const Bytes original = ThreeFixes(35.25L);
  Click(form->ButtonLdRvx, Q(File("run.rvx", original)));
  Click(form->ButtonSaveRvx, Q(dir.File("copy.txt")));
  Click(form->ButtonSaveRvx, Q(dir.File("plain")));
  EXPECT_EQ(ReadBytes(dir.File("copy.rvx")), original);
  EXPECT_EQ(ReadBytes(dir.File("plain.rvx")), original);
  EXPECT_EQ(form->SaveDialog1.FileName, Q(dir.File("plain.rvx")));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"copy.rvx", "plain.rvx", "run.rvx"}));
}

TEST_F(CommandsTest, ChangedExtensionAsksBeforeReplacingAnotherFile) {
  Click(form->ButtonLdRvx, Q(File("run.rvx", ThreeFixes(1))));
  const Bytes other(256, 0x5A);
  File("other.rvx", other);

  desktop.yesNoAnswers = {false};
  Click(form->ButtonSaveRvx, Q(dir.File("other.txt")));
  ASSERT_EQ(desktop.questions.size(), 1);
  EXPECT_TRUE(desktop.questions[0].contains(QStringLiteral("other.rvx")));
  EXPECT_EQ(ReadBytes(dir.File("other.rvx")), other);

  desktop.yesNoAnswers = {true};
  Click(form->ButtonSaveRvx, Q(dir.File("other.txt")));
  EXPECT_EQ(ReadBytes(dir.File("other.rvx")), ThreeFixes(1));
}

// After each kind of failed target load the slot is not loaded: saving shows
// no dialog and writes nothing.
struct UnloadedTargetCase {
  const char* name;
  std::optional<Bytes> content;  // the file that failed to load; none: no load at all
};

class SaveWithoutLoadedTarget : public FormFileTest, public ::testing::WithParamInterface<UnloadedTargetCase> {};

TEST_P(SaveWithoutLoadedTarget, DoesNothing) {
  const UnloadedTargetCase& c = GetParam();
  const Bytes good = ThreeFixes(5);
  const std::string first = File("first.rvx", good);
  const std::string bad = dir.File(std::string(c.name) + ".rvx");
  if (c.content) {
    Click(form->ButtonLdRvx, Q(first));
    WriteBytes(bad, *c.content);
    Click(form->ButtonLdRvx, Q(bad));
    EXPECT_FALSE(TargetLoaded);
  }
  desktop.dialogsShown.clear();
  form->ButtonSaveRvx->click();
  EXPECT_TRUE(desktop.dialogsShown.isEmpty());
  EXPECT_EQ(ReadBytes(first), good);
  if (c.content) {
    EXPECT_EQ(ReadBytes(bad), *c.content);
  }
}

INSTANTIATE_TEST_SUITE_P(CommandsTest, SaveWithoutLoadedTarget,
                         ::testing::Values(UnloadedTargetCase{"NeverLoaded", std::nullopt},
                                           UnloadedTargetCase{"Size130", Bytes(130, 7)},
                                           UnloadedTargetCase{"Empty", Bytes{}},
                                           UnloadedTargetCase{"ZeroTime", ZeroTimeRun()}),
                         RowName<UnloadedTargetCase>);

TEST_F(CommandsTest, RejectedTargetStillPresetsTheSaveNameButAFailedLoadDoesNot) {
  const QString rejected = Q(File("short.rvx", Bytes(130, 1)));
  Click(form->ButtonLdRvx, rejected);
  EXPECT_EQ(form->SaveDialog1.FileName, rejected);
  PaintCounter counter(form->PaintBox1);
  Click(form->ButtonLdRvx, Q(File("zero.rvx", ZeroTimeRun())));
  EXPECT_EQ(form->SaveDialog1.FileName, rejected);
  EXPECT_EQ(desktop.errors.size(), 1);
  EXPECT_GE(counter.paints, 1) << "the target that failed is taken off the surface";
}

TEST_F(CommandsTest, SavingOverADirectoryIsRefused) {
  Click(form->ButtonLdRvx, Q(File("run.rvx", ThreeFixes(1))));
  ASSERT_EQ(0, ::mkdir(dir.File("folder.rvx").c_str(), 0755));
  Click(form->ButtonSaveRvx, Q(dir.File("folder.rvx")));
  EXPECT_EQ(desktop.errors, QStringList{QStringLiteral("ファイルへのアクセスが拒否されました")});
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.rvx", "run.rvx"}));
}

// A save that cannot finish, whatever stops it: the old file stays byte for
// byte, no temporary file is left beside it, and the box says why. Each runs
// in a child, which takes the limit, the mount or the lesser rights with it.
enum class SaveFault { FileSizeLimit, FullFileSystem, UnwritableFolder };

struct SaveFaultCase {
  const char* name;
  SaveFault fault;
  const char* error;
};

class SaveThatCannotFinish : public FormFileTest, public ::testing::WithParamInterface<SaveFaultCase> {
 protected:
  // 200 records, 25,600 bytes: more than the limit or the room leaves.
  static std::vector<TRunDtRec> Run() {
    std::vector<TRunDtRec> records;
    for (int i = 0; i < 200; ++i) records.push_back(MakeRecord(i, 35 + i * 1e-5L, 139, 0.001 * (i + 1)));
    return records;
  }

  // Runs save over an old run.rvx in a folder of its own, under the row's
  // fault, and says what it reported, whether the old file was kept and what
  // the folder holds afterwards; "<cannot mount>" where the fault cannot be
  // made here.
  std::string OutcomeOf(const std::function<std::string()>& save) {
    const Bytes old(8192, 0x33);
    auto saveAndLook = [&] {
      std::string outcome = save();
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
      }
      std::sort(names.begin(), names.end());
      outcome += ReadBytes(path) == old ? ", old kept:" : ", old changed:";
      for (const std::string& name : names) outcome += " " + name;
      return outcome;
    };
    EXPECT_EQ(0, ::mkdir(folder.c_str(), 0777));
    switch (GetParam().fault) {
      case SaveFault::FileSizeLimit:
        WriteBytes(path, old);
        return RunInChild([&] {
          std::signal(SIGXFSZ, SIG_IGN);
          const rlimit limit{12288, 12288};
          ::setrlimit(RLIMIT_FSIZE, &limit);
          return saveAndLook();
        });
      case SaveFault::FullFileSystem:
        // A 64 KiB file system of its own, with room for half the run.
        return RunInChild([&] {
          if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
              ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
            return std::string("<cannot mount>");
          }
          WriteBytes(path, old);
          WriteBytes(folder + "/filler", Bytes(65536 - 8192 - 12288, 0x44));
          return saveAndLook();
        });
      case SaveFault::UnwritableFolder: {
        // A writable file there would be written in place instead.
        WriteBytes(path, old);
        EXPECT_EQ(0, ::chmod(path.c_str(), 0444));
        EXPECT_EQ(0, ::chmod(folder.c_str(), 0555));
        const std::string outcome = RunUnprivileged(saveAndLook);
        ::chmod(folder.c_str(), 0755);
        return outcome;
      }
    }
    return "<no fault>";
  }

  void ExpectOldFileKept(const std::string& outcome) {
    if (outcome == "<cannot mount>") GTEST_SKIP() << "no full file system: mounting a small tmpfs needs root";
    const SaveFaultCase& c = GetParam();
    const std::string left = c.fault == SaveFault::FullFileSystem ? " filler run.rvx" : " run.rvx";
    EXPECT_EQ(outcome, c.error + std::string(", old kept:") + left);
  }

  const std::string folder = dir.File("folder");
  const std::string path = folder + "/run.rvx";
};

TEST_P(SaveThatCannotFinish, ClickedKeepsTheOldFile) {
  Click(form->ButtonLdRvx, Q(File("run.rvx", RecordsToBytes(Run()))));
  ASSERT_TRUE(TargetLoaded);
  ExpectOldFileKept(OutcomeOf([&] {
    Click(form->ButtonSaveRvx, Q(path));
    return desktop.errors.join("|").toStdString();
  }));
}

// The same faults straight through the save itself, without the window.
TEST_P(SaveThatCannotFinish, ThroughTheSaveKeepsTheOldFile) {
  const TLapDtRec track = TrackOf(Run());
  ExpectOldFileKept(OutcomeOf([&] { return ErrorTextOf([&] { SaveRunFile(Q(path), track); }, "saved"); }));
}

INSTANTIATE_TEST_SUITE_P(
    CommandsTest, SaveThatCannotFinish,
    ::testing::Values(SaveFaultCase{"FileSizeLimit", SaveFault::FileSizeLimit, "ディスクがいっぱいです"},
                      SaveFaultCase{"FullFileSystem", SaveFault::FullFileSystem, "ディスクがいっぱいです"},
                      SaveFaultCase{"UnwritableFolder", SaveFault::UnwritableFolder,
                                    "ファイルへのアクセスが拒否されました"}),
    RowName<SaveFaultCase>);

}  // namespace
}  // namespace velmora::testing

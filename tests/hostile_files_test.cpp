// Files that change under the loaders or never end: no load may wait on one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "course/course_map.h"
#include "rundata/lap_track.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

enum class Loader { Run, Course };

// One load of the kind; "loaded", "refused" or the error's text.
std::string LoadOnce(Loader loader, const std::string& path) {
  if (loader == Loader::Run) {
    TLapDtRec slot;
    bool loaded = false;
    const std::string error = ErrorTextOf([&] { LoadTrack(path, slot, loaded); }, "");
    return !error.empty() ? error : loaded ? "loaded" : "refused";
  }
  TPaths paths;
  std::int64_t count = 0;
  bool replaced = false;
  const std::string error = ErrorTextOf([&] { replaced = LoadCourseMap(path, paths, count); }, "");
  return !error.empty() ? error : replaced ? "loaded" : "refused";
}

struct SwapCase {
  const char* name;
  Loader loader;
  const char* file;
};

class FifoSwap : public ::testing::TestWithParam<SwapCase> {};

// A thread keeps exchanging the file's name with a FIFO's, so the name a
// loader looked at may be a FIFO by the time it opens it. A blocked load
// never returns; the alarm then ends the child.
TEST_P(FifoSwap, NoLoadBlocks) {
  const SwapCase& c = GetParam();
  ScratchDir dir;
  const std::string file = dir.File(c.file);
  const std::string fifo = dir.File("fifo");
  if (c.loader == Loader::Run) {
    WriteBytes(file, RecordsToBytes({MakeRecord(0, 35, 139), MakeRecord(1, 35.001L, 139.001L)}));
  } else {
    const std::string text = "<path>\n139,35\n139.001,35.001\n</path>\n";
    WriteBytes(file, Bytes(text.begin(), text.end()));
  }
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));

  const std::string result = RunInChild([&] {
    ::alarm(60);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      while (!stop.load(std::memory_order_relaxed)) ::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    int loaded = 0;
    int refused = 0;
    std::string other;
    for (int i = 0; i < 1000; ++i) {
      const std::string outcome = LoadOnce(c.loader, file);
      if (outcome == "loaded") {
        ++loaded;
      } else if (outcome == "refused") {
        ++refused;
      } else {
        other = outcome;
      }
    }
    stop = true;
    swapper.join();
    return "1000 loads: " + std::to_string(loaded + refused) + " loaded or refused" +
           (other.empty() ? "" : ", last other " + other);
  });
  EXPECT_EQ(result, "1000 loads: 1000 loaded or refused");
}

INSTANTIATE_TEST_SUITE_P(Loaders, FifoSwap,
                         ::testing::Values(SwapCase{"RunFile", Loader::Run, "run.rvx"},
                                           SwapCase{"CourseMap", Loader::Course, "map.pth"}),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

// /proc/kmsg reports size 0 and its reads wait for the next kernel message
// once the log is drained: read as what its size says, it is empty.
TEST(EndlessFile, SizeZeroProcFileReadsAsEmpty) {
  const std::string path = "/proc/kmsg";
  const int probe = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (probe < 0) GTEST_SKIP() << path << " cannot be opened here";
  ::close(probe);
  const std::string result = RunInChild([&] {
    ::alarm(20);
    TPaths paths{TPathRec{1, {TPathPt{1, 2}}}};
    std::int64_t count = 1;
    const bool replaced = LoadCourseMap(path, paths, count);
    TLapDtRec slot;
    bool loaded = true;
    LoadTrack(path, slot, loaded);
    return std::string(replaced ? "course replaced" : "course kept") + ", " + std::to_string(paths.size()) +
           " paths, count " + std::to_string(count) + "; run " + (loaded ? "loaded" : "not loaded");
  });
  EXPECT_EQ(result, "course replaced, 0 paths, count 0; run not loaded");
}

}  // namespace
}  // namespace velmora::testing

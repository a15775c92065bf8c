// Why a run load left its slot empty when it raised no error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "rundata/lap_track.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

struct OutcomeCase {
  const char* name;
  // Puts the case's file, folder or FIFO into the directory and returns the path to load. It is a
  // function because the scratch directory does not exist until the test runs, long after the rows
  // are built.
  std::function<std::string(const ScratchDir&)> make;
  TLoadOutcome::Kind result;
  TPathKind path;
  // Bytes in a regular file; 0 for whatever is not one, folders included.
  std::uint64_t size;
  bool loaded;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class LoadOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(LoadOutcome, SaysWhatStoppedIt) {
  const OutcomeCase& c = GetParam();
  ScratchDir dir;
  const std::string path = c.make(dir);
  TLapDtRec slot = TrackOf({MakeRecord(0, 1, 2)});
  slot.FileName = "before.rvx";
  // Starts as the opposite of what is expected, so a load that never set the flag would fail in
  // each row.
  bool loaded = !c.loaded;
  const TLoadOutcome outcome = LoadTrack(path, slot, loaded);
  EXPECT_EQ(outcome.Result, c.result);
  EXPECT_EQ(outcome.Path, c.path);
  EXPECT_EQ(outcome.Size, c.size);
  EXPECT_EQ(loaded, c.loaded);
  // Passed over before reading: the slot keeps what it held.
  if (c.result == TLoadOutcome::NoFile || c.result == TLoadOutcome::BadSize) {
    EXPECT_EQ(slot.FileName, "before.rvx");
  }
}

// The bytes are captured by value, since the returned function runs after this call has ended.
std::function<std::string(const ScratchDir&)> FileOf(Bytes bytes) {
  return [bytes](const ScratchDir& d) {
    WriteBytes(d.File("run.rvx"), bytes);
    return d.File("run.rvx");
  };
}

// 256 bytes are two whole records, while 100 is no multiple of 128. A path that runs through a
// regular file counts as Missing, but a name of 300 characters, over the usual limit of 255,
// counts as Unreachable.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadOutcome,
    ::testing::Values(
        OutcomeCase{"two_records", FileOf(RecordsToBytes({MakeRecord(0, 1, 2), MakeRecord(1, 1, 2)})),
                    TLoadOutcome::Loaded, TPathKind::RegularFile, 256, true},
        OutcomeCase{"size_100", FileOf(Bytes(100, 1)), TLoadOutcome::BadSize, TPathKind::RegularFile, 100, false},
        OutcomeCase{"empty", FileOf({}), TLoadOutcome::Empty, TPathKind::RegularFile, 0, false},
        OutcomeCase{"missing", [](const ScratchDir& d) { return d.File("gone.rvx"); }, TLoadOutcome::NoFile,
                    TPathKind::Missing, 0, false},
        OutcomeCase{"through_a_file", [](const ScratchDir& d) { return FileOf({})(d) + "/x.rvx"; },
                    TLoadOutcome::NoFile, TPathKind::Missing, 0, false},
        OutcomeCase{"folder", [](const ScratchDir& d) { return d.path(); }, TLoadOutcome::NoFile, TPathKind::Folder,
                    0, false},
        OutcomeCase{"fifo",
                    [](const ScratchDir& d) {
                      ::mkfifo(d.File("pipe.rvx").c_str(), 0644);
                      // Nothing writes to this FIFO, so a plain blocking open for reading would
                      // hang the test instead of failing it.
                      return d.File("pipe.rvx");
                    },
                    TLoadOutcome::NoFile, TPathKind::NotAFile, 0, false},
        OutcomeCase{"name_too_long", [](const ScratchDir& d) { return d.File(std::string(300, 'x')); },
                    TLoadOutcome::NoFile, TPathKind::Unreachable, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing

#include "common/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rundata/lap_track.h"
#include "test_files.h"

namespace velmora {
namespace {

// The smaps entry of the mapping that holds address: its header line and
// fields, or empty where no mapping holds it.
std::string MappingOf(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  std::string entry;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream header(line);
    // A header starts with "from-to " in hex; field lines start with a name.
    if (header >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      if (inside) return entry;
      inside = from <= at && at < to;
      entry.clear();
    }
    if (inside) entry += line + "\n";
  }
  return inside ? entry : std::string();
}

bool Advised(const std::string& mapping) {
  const std::size_t flags = mapping.find("VmFlags:");
  if (flags == std::string::npos) return false;
  std::istringstream words(mapping.substr(flags + 8, mapping.find('\n', flags) - flags - 8));
  std::string word;
  while (words >> word) {
    if (word == "hg") return true;
  }
  return false;
}

// A run loaded into a slot lies in memory that starts on a huge page's
// boundary and was advised to take huge pages, as were the buffers made
// while it grows; a small run is plain heap memory.
TEST(RunBuffer, LargeRunsLieOnAdvisedHugePageBoundaries) {
  if (!HugePagesOffered()) GTEST_SKIP() << "transparent huge pages are switched off on this system";
  testing::ScratchDir dir;
  const std::string path = dir.File("large.rvx");
  // 3 MiB and a record: the buffer spans two huge pages, the second partly.
  const std::int64_t records = 3 * 8192 + 1;
  std::vector<TRunDtRec> run;
  for (std::int64_t i = 0; i < records; ++i) run.push_back(testing::MakeRecord(static_cast<int>(i), 35, 139));
  testing::WriteBytes(path, testing::RecordsToBytes(run));
  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(path, slot, loaded);
  ASSERT_TRUE(loaded);
  const void* buffer = slot.Data.data();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % kHugePageBytes, 0u);
  const std::string mapping = MappingOf(buffer);
  ASSERT_FALSE(mapping.empty());
  EXPECT_TRUE(Advised(mapping)) << mapping;
  // The last record lies in the same advised mapping.
  EXPECT_EQ(MappingOf(&slot.Data[records - 1]), mapping);
  EXPECT_EQ(testing::TrackBytes(slot), testing::RecordsToBytes(run));

  TRunRecords grown(16);
  grown.resize(kHugePageBytes / sizeof(TRunDtRec) * 5);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(grown.data()) % kHugePageBytes, 0u);
  EXPECT_TRUE(Advised(MappingOf(grown.data())));
}

// Buffers of every size hold what is written to them up to their last byte
// and go back whole (a wrong unmapping length would fault on the next
// mapping placed there, or leak in the leak checks).
TEST(RunBuffer, EverySizeHoldsItsBytes) {
  for (std::size_t bytes : {std::size_t{1}, std::size_t{128}, kHugePageBytes - 1, kHugePageBytes,
                            kHugePageBytes + 1, 3 * kHugePageBytes + 4096}) {
    SCOPED_TRACE(bytes);
    auto* buffer = static_cast<std::uint8_t*>(AllocateRunBuffer(bytes));
    if (bytes >= kHugePageBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % kHugePageBytes, 0u);
    }
    for (std::size_t i = 0; i < bytes; i += 4096) buffer[i] = static_cast<std::uint8_t>(i >> 12);
    buffer[bytes - 1] = 0xA5;
    EXPECT_EQ(buffer[bytes - 1], 0xA5);
    FreeRunBuffer(buffer, bytes);
  }
}

}  // namespace
}  // namespace velmora

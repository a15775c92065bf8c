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
// boundary and was advised to take huge pages: its coordinate columns and
// the rest of its records alike.
TEST(RunBuffer, LargeRunsLieOnAdvisedHugePageBoundaries) {
  if (!HugePagesOffered()) GTEST_SKIP() << "transparent huge pages are switched off on this system";
  testing::ScratchDir dir;
  const std::string path = dir.File("large.rvx");
  // A coordinate column of just over 2 MiB: two huge pages, the second
  // barely touched.
  const std::int64_t records = kHugePageBytes / TRunStore::kSlot + 1;
  std::vector<TRunDtRec> run;
  run.reserve(static_cast<std::size_t>(records));
  for (std::int64_t i = 0; i < records; ++i) run.push_back(testing::MakeRecord(static_cast<int>(i % 1000), 35, 139));
  testing::WriteBytes(path, testing::RecordsToBytes(run));
  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(path, slot, loaded);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(slot.Count, records);
  const std::pair<const char*, const std::uint8_t*> buffers[] = {
      {"latitudes", slot.Data.LatColumn()}, {"longitudes", slot.Data.LonColumn()}, {"the rest", slot.Data.RestBytes()}};
  for (const auto& [name, buffer] : buffers) {
    SCOPED_TRACE(name);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % kHugePageBytes, 0u);
    const std::string mapping = MappingOf(buffer);
    ASSERT_FALSE(mapping.empty());
    EXPECT_TRUE(Advised(mapping)) << mapping;
  }
  // The last slot lies in the same advised mapping as the first.
  EXPECT_EQ(MappingOf(slot.Data.LonColumn() + (records - 1) * TRunStore::kSlot), MappingOf(slot.Data.LonColumn()));
  EXPECT_EQ(testing::TrackBytes(slot), testing::RecordsToBytes(run));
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

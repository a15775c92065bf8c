#include "rundata/run_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "common/file_handle.h"
#include "rundata/run_writer.h"
#include "table_row.h"
#include "test_files.h"

namespace velmora {
namespace {

// A record whose 128 bytes all differ from each other and from those of
// the records around it, so a byte put in the wrong place shows.
TRunDtRec Distinct(std::size_t index) {
  TRunDtRec record;
  for (std::size_t b = 0; b < TRunDtRec::kSize; ++b) record.Bytes[b] = static_cast<std::uint8_t>(b + 3 * index);
  return record;
}

std::vector<TRunDtRec> DistinctRun(std::size_t count) {
  std::vector<TRunDtRec> run;
  for (std::size_t i = 0; i < count; ++i) run.push_back(Distinct(i));
  return run;
}

TLapDtRec TrackOfDistinct(std::size_t count) { return testing::TrackOf(DistinctRun(count)); }

// Each field read and written through the store touches exactly the bytes
// the same field of a record does.
struct FieldCase {
  const char* name;
  void (*set)(const TRunStore::Ref&, TRunDtRec&);
  bool (*same)(const TRunStore::ConstRef&, const TRunDtRec&);
};

const FieldCase kFields[] = {
    {"Time", [](const TRunStore::Ref& r, TRunDtRec& rec) { r.SetTime(1.25), rec.SetTime(1.25); },
     [](const TRunStore::ConstRef& r, const TRunDtRec& rec) { return r.Time() == rec.Time(); }},
    {"Lat", [](const TRunStore::Ref& r, TRunDtRec& rec) { r.SetLat(35.375L), rec.SetLat(35.375L); },
     [](const TRunStore::ConstRef& r, const TRunDtRec& rec) { return r.Lat() == rec.Lat(); }},
    {"Lon", [](const TRunStore::Ref& r, TRunDtRec& rec) { r.SetLon(-139.5L), rec.SetLon(-139.5L); },
     [](const TRunStore::ConstRef& r, const TRunDtRec& rec) { return r.Lon() == rec.Lon(); }},
    {"Alt", [](const TRunStore::Ref& r, TRunDtRec& rec) { r.SetAlt(812.5L), rec.SetAlt(812.5L); },
     [](const TRunStore::ConstRef& r, const TRunDtRec& rec) { return r.Alt() == rec.Alt(); }},
    {"Speed", [](const TRunStore::Ref& r, TRunDtRec& rec) { r.SetSpeed(97.0L), rec.SetSpeed(97.0L); },
     [](const TRunStore::ConstRef& r, const TRunDtRec& rec) { return r.Speed() == rec.Speed(); }},
    {"Dist", [](const TRunStore::Ref& r, TRunDtRec& rec) { r.SetDist(4211.75L), rec.SetDist(4211.75L); },
     [](const TRunStore::ConstRef& r, const TRunDtRec& rec) { return r.Dist() == rec.Dist(); }},
};

class StoreField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(StoreField, ReadsAndWritesTheRecordsOwnBytes) {
  TLapDtRec track = TrackOfDistinct(3);
  std::vector<TRunDtRec> expected = DistinctRun(3);
  const TRunStore& store = track.Data;
  GetParam().set(track.Data[1], expected[1]);
  EXPECT_TRUE(GetParam().same(store[1], expected[1])) << "read after the change";
  EXPECT_EQ(testing::TrackBytes(track), testing::RecordsToBytes(expected));
}

INSTANTIATE_TEST_SUITE_P(Fields, StoreField, ::testing::ValuesIn(kFields), testing::RowName<FieldCase>);

TEST(RunStore, HoldsEveryRecordByteOnceAndGivesItBack) {
  const std::vector<TRunDtRec> run = DistinctRun(5);
  TLapDtRec track = testing::TrackOf(run);
  EXPECT_EQ(testing::TrackBytes(track), testing::RecordsToBytes(run));
  // Whole records in, whole records out, in place of what was there.
  track.Data[2] = Distinct(40);
  EXPECT_EQ(0, std::memcmp(track.Data.Record(2).Bytes, Distinct(40).Bytes, TRunDtRec::kSize));
  EXPECT_EQ(0, std::memcmp(track.Data.Record(3).Bytes, run[3].Bytes, TRunDtRec::kSize));
  // The columns hold each record's field with the six bytes after it.
  EXPECT_EQ(0, std::memcmp(track.Data.LatColumn() + 4 * TRunStore::kSlot, run[4].Bytes + 32, 16));
  EXPECT_EQ(0, std::memcmp(track.Data.LonColumn() + 4 * TRunStore::kSlot, run[4].Bytes + 48, 16));

  // A copy is its own; growing keeps the records there were.
  TRunStore copy = track.Data;
  copy[0].SetLat(1);
  EXPECT_EQ(0, std::memcmp(track.Data.Record(0).Bytes, run[0].Bytes, TRunDtRec::kSize));
  copy.resize(7);
  EXPECT_EQ(copy.size(), 7u);
  EXPECT_EQ(0, std::memcmp(copy.Record(4).Bytes, run[4].Bytes, TRunDtRec::kSize));
  copy.resize(2);
  EXPECT_EQ(0, std::memcmp(copy.Record(1).Bytes, run[1].Bytes, TRunDtRec::kSize));
}

// Saving gathers the records back in blocks; the counts straddle the
// blocks of a new file's writes (2,048 records) and of a rewrite in place
// (8,192 records).
struct SaveCase {
  const char* name;
  std::size_t count;
};

class StoreSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(StoreSave, WritesAndRewritesExactlyTheRecords) {
  const std::size_t count = GetParam().count;
  TLapDtRec track = TrackOfDistinct(count);
  testing::CollectingSink sink;
  WriteRunData(sink, static_cast<std::int64_t>(count), track.Data);
  const testing::Bytes old = testing::RecordsToBytes(DistinctRun(count));
  EXPECT_EQ(sink.bytes, old);

  // In place over a file one record longer: each record's longitude and the
  // last record's time changed, and the extra record cut off.
  testing::ScratchDir dir;
  const std::string path = dir.File("in place.rvx");
  std::vector<TRunDtRec> longer = DistinctRun(count + 1);
  testing::WriteBytes(path, testing::RecordsToBytes(longer));
  for (std::size_t i = 0; i < count; ++i) track.Data[i].SetLon(track.Data[i].Lon() + 0.5L);
  if (count > 0) track.Data[count - 1].SetTime(2.5);
  {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    FileHandle file(fd);
    RewriteRunData(file.fd(), static_cast<std::int64_t>(count), track.Data);
  }
  EXPECT_EQ(testing::ReadBytes(path), testing::TrackBytes(track));
}

const SaveCase kSaves[] = {
    {"none", 0},          {"one", 1},           {"a block less one", 2047}, {"a block", 2048},
    {"a block and one", 2049}, {"a rewrite block and one", 8193}, {"several blocks", 20000},
};

INSTANTIATE_TEST_SUITE_P(Counts, StoreSave, ::testing::ValuesIn(kSaves), testing::RowName<SaveCase>);

}  // namespace
}  // namespace velmora

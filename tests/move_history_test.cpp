// Undo and redo of moves give back exactly the bytes, wherever the target is.
#include "correct/move_history.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/ground.h"
#include "correct/nudge.h"
#include "test_files.h"

namespace velmora {
namespace {

using testing::MakeRecord;

constexpr std::uint16_t kBias = 16383;

// Writes an Extended's exact bits into a record, bypassing the x87.
void SetBits(TRunDtRec& record, std::size_t offset, std::uint64_t significand, std::uint16_t word) {
  std::memcpy(record.Bytes + offset, &significand, 8);
  std::memcpy(record.Bytes + offset + 8, &word, 2);
}

// 2^e + k ulps, with k from -2 to 2 (the two below are in the binade under).
Extended NearPowerOfTwo(int e, int k) {
  Extended v = std::ldexp(1.0L, e);
  for (; k > 0; --k) v = std::nextafter(v, std::numeric_limits<Extended>::infinity());
  for (; k < 0; ++k) v = std::nextafter(v, -std::numeric_limits<Extended>::infinity());
  return v;
}

// Records, summary and the four bounds, bit for bit.
struct Snapshot {
  testing::Bytes records;
  std::uint8_t bounds[4][kExtendedBytes];

  explicit Snapshot(const TLapDtRec& track) {
    records = testing::TrackBytes(track);
    EncodeExtended(bounds[0], track.MinLat);
    EncodeExtended(bounds[1], track.MaxLat);
    EncodeExtended(bounds[2], track.MinLon);
    EncodeExtended(bounds[3], track.MaxLon);
  }
  bool operator==(const Snapshot& other) const {
    return records == other.records && std::memcmp(bounds, other.bounds, sizeof bounds) == 0;
  }
};

struct Metres {
  Extended east;
  Extended north;
};

struct PlaceCase {
  const char* name;
  std::vector<TRunDtRec> (*records)();
  std::vector<Metres> moves;
  // Whether moving back by the opposite metres misses some bits here, which
  // is what makes undo by bytes necessary.
  bool oppositeMisses;
};

std::vector<TRunDtRec> Equator() {
  std::vector<TRunDtRec> r;
  for (int i = -20; i <= 20; ++i) r.push_back(MakeRecord(i + 20, 1e-6L * i, 2.5e-7L * i - 1e-6L));
  r.push_back(MakeRecord(41, -0.0L, 0.0L));
  r.push_back(MakeRecord(42, 1e-300L, -1e-30L));
  return r;
}

std::vector<TRunDtRec> NearPole(Extended sign) {
  std::vector<TRunDtRec> r;
  const Extended lats[] = {89.9999L, 89.999999L, 89.99999999L, 89.9999999999L, 90 - 1e-15L, 90};
  for (int i = 0; i < 6; ++i) r.push_back(MakeRecord(i, sign * lats[i], -170.5L + 61.25L * i));
  return r;
}
std::vector<TRunDtRec> NearNorthPole() { return NearPole(1); }
std::vector<TRunDtRec> NearSouthPole() { return NearPole(-1); }

std::vector<TRunDtRec> Antimeridian() {
  std::vector<TRunDtRec> r;
  for (int i = 0; i < 8; ++i) {
    r.push_back(MakeRecord(2 * i, 64.8L + 0.001L * i, 179.9999L + 0.0000125L * i));
    r.push_back(MakeRecord(2 * i + 1, 64.8L - 0.001L * i, -179.9999L - 0.0000125L * i));
  }
  r.push_back(MakeRecord(16, 64.8L, NearPowerOfTwo(7, 0)));  // 128
  r.push_back(MakeRecord(17, 64.8L, 180));
  return r;
}

std::vector<TRunDtRec> BinadeEdges() {
  std::vector<TRunDtRec> r;
  int index = 0;
  for (const int e : {5, 4, 6, 0, -1}) {
    for (int k = -2; k <= 2; ++k) r.push_back(MakeRecord(index++, NearPowerOfTwo(e, k), NearPowerOfTwo(7, k)));
  }
  for (int k = -2; k <= 2; ++k) r.push_back(MakeRecord(index++, -NearPowerOfTwo(5, k), -NearPowerOfTwo(8, k)));
  return r;
}

std::vector<TRunDtRec> AroundZero() {
  std::vector<TRunDtRec> r{MakeRecord(0, 35, 139)};
  const Extended denormMin = std::numeric_limits<Extended>::denorm_min();
  const Extended normMin = std::numeric_limits<Extended>::min();
  const Extended step = LatDegreesOf(1);
  const Extended values[] = {0.0L,      -0.0L,        denormMin, -denormMin, normMin - denormMin, normMin,
                             -normMin,  1e-4000L,     1e-20L,    -1e-20L,    step / 2,            -step,
                             step,      step * 0.75L, -step / 3};
  int index = 1;
  for (const Extended v : values) r.push_back(MakeRecord(index++, v, -v));
  return r;
}

std::vector<TRunDtRec> Malformed() {
  std::vector<TRunDtRec> r{MakeRecord(0, 35, 139)};
  const struct {
    std::uint64_t significand;
    std::uint16_t word;
  } bits[] = {
      {0xC000000000000000ull, 0x7FFF},  // quiet NaN
      {0xA000000000000001ull, 0xFFFF},  // signalling NaN, negative
      {0x8000000000000000ull, 0x7FFF},  // infinity
      {0x8000000000000000ull, 0xFFFF},  // -infinity
      {0x0000000000000000ull, 0x7FFF},  // pseudo-infinity
      {0x4000000000000000ull, 0x7FFF},  // pseudo-NaN
      {0x4000000000000000ull, 0x4004},  // unnormal
      {0x0000000000000000ull, 0x4004},  // pseudo-zero
      {0x8000000000000001ull, 0x0000},  // pseudo-denormal
      {0x7FFFFFFFFFFFFFFFull, 0x8000},  // largest negative denormal
  };
  int index = 1;
  for (const auto& b : bits) {
    TRunDtRec record = MakeRecord(index++, 0, 0);
    SetBits(record, TRunDtRec::kLatOffset, b.significand, b.word);
    SetBits(record, TRunDtRec::kLonOffset, b.significand, b.word);
    r.push_back(record);
  }
  return r;
}

// Opposite moves in the opposite order: what a user would click to go back.
void MoveBack(TLapDtRec& track, const std::vector<Metres>& moves) {
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    if (it->north != 0) MoveTrack(track, 0, -it->north);
    if (it->east != 0) MoveTrack(track, -it->east, 0);
  }
}

class UndoPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(UndoPlaceTest, UndoGivesBackEachStateBitForBitAndRedoTheMovedOnes) {
  const PlaceCase& c = GetParam();
  TLapDtRec track = testing::TrackOf(c.records());
  track.MinLat = -1.5L;  // bounds as they were, whatever they are
  track.MaxLat = 2.5L;
  std::vector<Snapshot> states{Snapshot(track)};
  TMoveHistory history;
  for (const Metres& m : c.moves) {
    history.Move(track, m.east, m.north);
    states.emplace_back(track);
    EXPECT_FALSE(states.back() == states[states.size() - 2]) << "every move changes something";
  }
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(history.CanUndo());
    history.Undo(track);
    EXPECT_TRUE(Snapshot(track) == states[i - 1]) << "after undoing move " << i;
  }
  EXPECT_FALSE(history.CanUndo());
  for (std::size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(history.CanRedo());
    history.Redo(track);
    EXPECT_TRUE(Snapshot(track) == states[i]) << "after redoing move " << i;
  }
  EXPECT_FALSE(history.CanRedo());

  TLapDtRec back = track;
  MoveBack(back, c.moves);
  EXPECT_EQ(Snapshot(back).records != states.front().records, c.oppositeMisses);
}

INSTANTIATE_TEST_SUITE_P(
    Places, UndoPlaceTest,
    ::testing::Values(
        PlaceCase{"Equator", Equator, {{0, 1}, {5, 0}, {-7.3L, -2.2L}, {0, -30}, {-0.1L, 0}}, true},
        // At 89.9999 a metre east is about 5 degrees of longitude.
        PlaceCase{"NearNorthPole", NearNorthPole, {{1, 0}, {0, 0.5L}, {30, 0}, {-20, -1000}, {-0.1L, 0}}, true},
        PlaceCase{"NearSouthPole", NearSouthPole, {{1, 0}, {0, -0.5L}, {-30, 0}, {25, 1000}, {0.5L, 0}}, true},
        // 8,000 km east at 64.8 N is 169 degrees: the far side of the
        // antimeridian lands past 256 and the near side crosses zero.
        PlaceCase{"Antimeridian", Antimeridian, {{30, 0}, {8000000, 0}, {-10, 5}, {0.1L, -0.1L}}, true},
        PlaceCase{"BinadeEdges", BinadeEdges, {{0.1L, 0.1L}, {-30, -30}, {30, 30}, {-0.5L, 0.5L}}, true},
        PlaceCase{"AroundZero", AroundZero, {{0, 1}, {0, -1}, {1, 0}, {-0.5L, 0.5L}, {0, -10}}, true},
        PlaceCase{"Malformed", Malformed, {{0, 1}, {1, 0}, {-5, -5}}, true},
        // An ordinary run far from every edge: moving back happens to work.
        PlaceCase{"Tokyo",
                  [] {
                    return std::vector<TRunDtRec>{MakeRecord(0, 35.681L, 139.767L), MakeRecord(1, 35.7L, 139.8L)};
                  },
                  {{1, 0}, {0, 5}, {-3, 2}},
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// Shifts by delta and back, comparing every field with its old bytes.
void ExpectShiftUndone(std::vector<TRunDtRec> records, TAxis axis, Extended delta) {
  TLapDtRec track = testing::TrackOf(records);
  const Snapshot before(track);
  TAxisShift shift;
  ShiftAxis(track, axis, delta, &shift);
  UnshiftAxis(track, shift);
  EXPECT_TRUE(Snapshot(track) == before);
}

TEST(AxisShift, TiesToEvenMergeValuesAndUndoStillSeparatesThem) {
  // In [32, 64) an ulp is 2^-58. Any delta whose lowest bit is 2^-59 puts
  // every sum exactly halfway, and ties to even send 32 + u and 32 + 2u to
  // the same value.
  const Extended u = std::ldexp(1.0L, -58);
  for (const Extended delta : {u / 2, std::ldexp(1.0L, -17) + u / 2, -(std::ldexp(1.0L, -10) + 3 * u / 2)}) {
    SCOPED_TRACE(static_cast<double>(delta));
    std::vector<TRunDtRec> records;
    for (int k = 0; k < 6; ++k) records.push_back(MakeRecord(k, 40 + k * u, 139));
    TLapDtRec merged = testing::TrackOf(records);
    ShiftAxis(merged, TAxis::Lat, delta);
    bool mergedPair = false;
    for (int k = 0; k + 1 < 6; ++k) mergedPair |= merged.Data[k].Lat() == merged.Data[k + 1].Lat();
    EXPECT_TRUE(mergedPair) << "the fixture has no merged pair";
    ExpectShiftUndone(records, TAxis::Lat, delta);
  }
}

TEST(AxisShift, RandomValuesAndDeltasAreUndoneExactly) {
  // Values near delta's size and near binade edges, and any bit pattern.
  std::mt19937_64 random(15);
  for (int round = 0; round < 400; ++round) {
    const int deltaExp = static_cast<int>(random() % 80) - 40;
    std::uint64_t deltaBits = random() | (std::uint64_t{1} << 63);
    if (round % 3 == 0) deltaBits &= ~std::uint64_t{0} << (random() % 64);  // few low bits
    const Extended delta = (random() & 1 ? -1 : 1) * std::ldexp(static_cast<Extended>(deltaBits), deltaExp - 63);
    std::vector<TRunDtRec> records;
    for (int i = 0; i < 64; ++i) {
      TRunDtRec record = MakeRecord(i, 0, 0);
      const std::uint64_t significand = random() | (i % 4 ? std::uint64_t{1} << 63 : 0);
      const int e = deltaExp + static_cast<int>(random() % 140) - 70;
      std::uint16_t word = static_cast<std::uint16_t>(std::clamp(e + kBias, 0, 0x7FFE)) |
                           static_cast<std::uint16_t>(random() & 0x8000);
      if (i % 16 == 0) word = static_cast<std::uint16_t>(random());
      // Edges: all ones just below a power of two, or the power itself.
      const std::uint64_t edge = i % 8 == 1 ? ~std::uint64_t{0} : i % 8 == 2 ? std::uint64_t{1} << 63 : significand;
      SetBits(record, TRunDtRec::kLatOffset, edge, word);
      SetBits(record, TRunDtRec::kLonOffset, random() | (std::uint64_t{1} << 63), word);
      records.push_back(record);
    }
    SCOPED_TRACE(round);
    ExpectShiftUndone(records, TAxis::Lat, delta);
    ExpectShiftUndone(records, TAxis::Lon, -delta);
  }
}

TEST(MoveHistory, NewMoveAfterUndoDropsRedoAndOffsetFollowsUndoAndRedo) {
  TLapDtRec track = testing::TrackOf({MakeRecord(0, 35.5L, 139.5L), MakeRecord(1, 35.6L, 139.4L)});
  TMoveHistory history;
  EXPECT_FALSE(history.CanUndo());
  EXPECT_FALSE(history.CanRedo());
  history.Move(track, 0.1L, 0);
  history.Move(track, 0, -5);
  history.Move(track, 30, 1);
  history.Move(track, -0.5L, 10);
  EXPECT_EQ(history.EastMetres(), 0.1L + 30 - 0.5L);
  EXPECT_EQ(history.NorthMetres(), -5 + 1 + 10);

  history.Undo(track);
  history.Undo(track);
  EXPECT_EQ(history.EastMetres(), 0.1L);
  EXPECT_EQ(history.NorthMetres(), -5);
  EXPECT_EQ(history.RedoCount(), 2u);
  history.Redo(track);
  EXPECT_EQ(history.EastMetres(), 0.1L + 30);
  EXPECT_EQ(history.NorthMetres(), -4);

  const Snapshot beforeNew(track);
  history.Move(track, 0, 1);
  EXPECT_FALSE(history.CanRedo());
  EXPECT_EQ(history.UndoCount(), 4u);
  history.Redo(track);  // nothing to redo
  history.Undo(track);
  EXPECT_TRUE(Snapshot(track) == beforeNew);

  history.Move(track, 0, 0);  // nothing moves: no step
  EXPECT_EQ(history.UndoCount(), 3u);
  history.Clear();
  EXPECT_FALSE(history.CanUndo());
  EXPECT_EQ(history.EastMetres(), 0);
}

TEST(MoveHistory, MarkTellsWhetherTheStateOnDiskWasLeft) {
  TLapDtRec track = testing::TrackOf({MakeRecord(0, 35.5L, 139.5L)});
  TMoveHistory history;
  EXPECT_FALSE(history.MovedSinceMark());
  history.Move(track, 1, 0);
  EXPECT_TRUE(history.MovedSinceMark());
  history.Undo(track);
  EXPECT_FALSE(history.MovedSinceMark());
  history.Redo(track);
  history.Mark();
  EXPECT_FALSE(history.MovedSinceMark());
  history.Undo(track);
  history.Move(track, 0, 1);  // the saved state can no longer be redone
  EXPECT_TRUE(history.MovedSinceMark());
  history.Undo(track);
  EXPECT_TRUE(history.MovedSinceMark());
}

TEST(MoveHistory, KeptRecordsStayWithinTheBudgetByDroppingTheOldestMoves) {
  // Every record in the halfway binade of the delta: each move keeps them all.
  const Extended u = std::ldexp(1.0L, -58);
  std::vector<TRunDtRec> records;
  constexpr int kRecords = 2000;
  for (int k = 0; k < kRecords; ++k) records.push_back(MakeRecord(k, 40 + k * 1e-3L, 139));
  TLapDtRec track = testing::TrackOf(records);
  TMoveHistory history;
  std::vector<Snapshot> states{Snapshot(track)};
  TMoveDegrees step;
  step.MovesLat = true;
  step.Lat = u / 2;
  for (int i = 0; i < 8; ++i) {
    history.Move(track, step, 0, 1);
    states.emplace_back(track);
    EXPECT_LE(history.Bytes(), TMoveHistory::kBytesPerRecord * kRecords + TMoveHistory::kSpareBytes +
                                   history.UndoCount() * 400);
  }
  EXPECT_EQ(history.NorthMetres(), 8) << "the offset counts dropped moves too";
  const std::size_t kept = history.UndoCount();
  EXPECT_GE(kept, 1u);
  EXPECT_LT(kept, 8u) << "the cap never dropped anything";
  for (std::size_t i = 0; i < kept; ++i) history.Undo(track);
  EXPECT_FALSE(history.CanUndo());
  EXPECT_TRUE(Snapshot(track) == states[8 - kept]);
  EXPECT_EQ(history.NorthMetres(), static_cast<Extended>(8 - kept));
}

TEST(MoveHistory, MemoryAtOneMillionRecordsAfterAThousandMoves) {
  // A run near 35 N 139 E whose first thousand fixes lie across 32 N and
  // 128 E, so every move has records that leave their binade and are kept.
  constexpr std::int64_t kRecords = 1'000'000;
  TLapDtRec track;
  track.Data.resize(kRecords);
  track.Count = kRecords;
  for (std::int64_t i = 0; i < kRecords; ++i) {
    const bool edge = i < 1000;
    track.Data[i].SetLat((edge ? 32 : 35.37L) + 0.0005L * std::sin(i * 0.01L));
    track.Data[i].SetLon((edge ? 128 : 138.93L) + 0.0005L * std::cos(i * 0.013L));
  }
  // Heap in use, including the blocks malloc maps on their own. A sanitizer's
  // allocator does not report through mallinfo, so there only the history's
  // own count and the undo are checked.
#ifdef __SANITIZE_ADDRESS__
  constexpr bool kHeapVisible = false;
#else
  constexpr bool kHeapVisible = true;
#endif
  const auto heapInUse = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const std::size_t heapBefore = heapInUse();
  TMoveHistory history;
  const Extended steps[] = {0.1L, 0.5L, 1, 5, 10, 30};
  std::unique_ptr<Snapshot> before;
  for (int i = 0; i < 1000; ++i) {
    if (i == 990) before = std::make_unique<Snapshot>(track);
    const Extended d = steps[i % 6] * (i % 4 < 2 ? 1 : -1);
    history.Move(track, i % 2 ? d : 0, i % 2 ? 0 : d);
  }
  const std::size_t heap = heapInUse() - heapBefore - sizeof(Snapshot) - before->records.capacity();
  RecordProperty("history_bytes", std::to_string(heap));
  std::cout << "history after 1,000 moves at 1M records: " << heap << " bytes on the heap, " << history.Bytes()
            << " counted, " << static_cast<double>(heap) / kRecords << " bytes a record\n";
  EXPECT_EQ(history.UndoCount(), 1000u);
  EXPECT_LE(history.Bytes(), TMoveHistory::kBytesPerRecord * kRecords + 1000 * 400);
  if (kHeapVisible) {
    EXPECT_LE(heap, TMoveHistory::kBytesPerRecord * kRecords + 1000 * 400);
    EXPECT_LE(history.Bytes(), heap);
  }
  for (int i = 0; i < 10; ++i) history.Undo(track);
  EXPECT_TRUE(Snapshot(track) == *before);
}

}  // namespace
}  // namespace velmora

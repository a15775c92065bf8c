#include "rundata/lap_track.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfenv>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/file_handle.h"
#include "common/file_name.h"
#include "common/io.h"
#include "common/memory.h"
#include "common/shares.h"
#include "rundata/bounds_scan.h"

namespace velmora {

namespace {

// Records are read in blocks this large and summarised while the block is
// still in the processor's second-level cache.
constexpr std::size_t kReadBlockBytes = std::size_t{1} << 18;

void ResetSlot(TLapDtRec& slot, const std::string& path, std::int64_t records) {
  slot.Revision = NewRevision();
  slot.FileName = ExtractFileName(path);
  slot.Source = TFileStamp{};
  slot.Count = 0;
  slot.LapTime = 0;
  slot.LapDist = 0;
  slot.MaxSpeed = 0;
  slot.MinSpeed = kStartMinSpeed;
  slot.AvgSpeed = 0;
  slot.MinLat = 90;
  slot.MaxLat = -90;
  slot.MinLon = 180;
  slot.MaxLon = -180;
  slot.MinAlt = kStartMinAlt;
  slot.MaxAlt = kStartMaxAlt;
  // Release the old records before taking room for the new ones, so a reload
  // never holds two runs at once.
  TRunStore().Swap(slot.Data);
  EnsureMemoryFor(static_cast<std::uint64_t>(records) * TRunDtRec::kSize);
  try {
    slot.Data.resize(static_cast<std::size_t>(records));
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  } catch (const std::length_error&) {
    throw OutOfMemoryError();
  }
}

// Below this many records a share of a load is not worth a thread. A
// 100k-record run takes up to six shares: a kept worker wakes in some tens
// of microseconds, and one core alone took half as long again as reading
// the file.
constexpr std::int64_t kLeastShare = std::int64_t{1} << 14;

// Records first..last-1 of the file into the store, and their bounds into
// bounds (whose Count grows by their number). Each block is read into a
// small staging buffer that stays in the cache, summarised there and
// scattered into the store's columns; a block cut short by the read is taken
// record by record as far as it goes.
void ReadShare(int fd, TRunStore& store, std::int64_t first, std::int64_t last, TLapDtRec& bounds) {
  const std::uint64_t end = static_cast<std::uint64_t>(last) * TRunDtRec::kSize;
  std::uint64_t filled = static_cast<std::uint64_t>(first) * TRunDtRec::kSize;
  const std::size_t blockBytes = static_cast<std::size_t>(std::min<std::uint64_t>(end - filled, kReadBlockBytes));
  if (blockBytes == 0) return;
  // Uninitialised: every byte used is read first.
  const std::unique_ptr<TRunDtRec[]> staging(new TRunDtRec[blockBytes / TRunDtRec::kSize]);
  auto* block = reinterpret_cast<std::uint8_t*>(staging.get());
  auto next = static_cast<std::size_t>(first);  // the store's next record
  std::size_t fill = 0;  // bytes of the block read
  std::size_t taken = 0;  // records of the block in the store
  bool seed = false;
  while (filled < end) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(end - filled, blockBytes - fill));
    const std::size_t got = ReadSomeAt(fd, block + fill, want, filled);
    if (got == 0) throw IoError(IoError::kReadPastEnd);  // the file shrank under us
    filled += got;
    fill += got;
    const std::size_t complete = fill / TRunDtRec::kSize;
    if (complete > taken) {
      const auto fresh = static_cast<std::int64_t>(complete - taken);
      store.Scatter(next, staging.get() + taken, complete - taken);
      next += complete - taken;
      seed = ScanBounds(bounds, staging.get() + taken, fresh, seed) * 32 > fresh;
      taken = complete;
    }
    if (fill == blockBytes) fill = taken = 0;
  }
}

// The bounds of a later share taken into the slot's: strict comparisons,
// the earlier share winning ties, give what one scan in record order gives.
void MergeBounds(TLapDtRec& slot, const TLapDtRec& later) {
  for (auto [min, max] : {std::pair{&TLapDtRec::MinSpeed, &TLapDtRec::MaxSpeed},
                          std::pair{&TLapDtRec::MinLat, &TLapDtRec::MaxLat},
                          std::pair{&TLapDtRec::MinLon, &TLapDtRec::MaxLon},
                          std::pair{&TLapDtRec::MinAlt, &TLapDtRec::MaxAlt}}) {
    if (later.*min < slot.*min) slot.*min = later.*min;
    if (later.*max > slot.*max) slot.*max = later.*max;
  }
}

// The records into the slot's store, a share of them on each core; every
// share starts from the slot's starting bounds.
void ReadRecords(int fd, TLapDtRec& slot, std::int64_t records) {
  const int shares = SharesOf(records, kLeastShare);
  std::vector<TLapDtRec> later(static_cast<std::size_t>(shares - 1));
  for (TLapDtRec& bounds : later) {
    for (auto field : {&TLapDtRec::MinSpeed, &TLapDtRec::MaxSpeed, &TLapDtRec::MinLat, &TLapDtRec::MaxLat,
                       &TLapDtRec::MinLon, &TLapDtRec::MaxLon, &TLapDtRec::MinAlt, &TLapDtRec::MaxAlt}) {
      bounds.*field = slot.*field;
    }
  }
  RunShares(shares, [&](int s) {
    ReadShare(fd, slot.Data, ShareBegin(records, shares, s), ShareBegin(records, shares, s + 1),
              s == 0 ? slot : later[static_cast<std::size_t>(s - 1)]);
  });
  for (const TLapDtRec& bounds : later) {
    MergeBounds(slot, bounds);
    slot.Count += bounds.Count;
  }
}

}  // namespace

Extended AverageSpeed(Extended lapDist, double lapTime) {
  // The operands go through volatile storage so the division cannot be moved
  // across the reading of the status flags.
  volatile Extended dist = lapDist;
  volatile double time = lapTime;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile Extended result = dist / (time * 24.0L);
  const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  if (raised & FE_INVALID) throw FloatError(FloatFault::InvalidOp);
  if (raised & FE_DIVBYZERO) throw FloatError(FloatFault::ZeroDivide);
  if (raised & FE_OVERFLOW) throw FloatError(FloatFault::Overflow);
  return result;
}

std::uint64_t NewRevision() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

TLoadOutcome LoadTrack(const std::string& path, TLapDtRec& slot, bool& loaded) {
  loaded = false;

  // The name's look, as the dialog makes it; only a regular file counts.
  const TPathKind kind = KindOfPath(path);
  if (kind != TPathKind::RegularFile) return {TLoadOutcome::NoFile, kind};
  TFileStamp stamp;
  const int fd = OpenFileToRead(path, stamp);
  // Swapped for something else since the look: as if no file were there.
  if (fd == kNotAFile) return {TLoadOutcome::NoFile, TPathKind::NotAFile};
  if (fd < 0) {
    const int err = errno;
    ResetSlot(slot, path, 0);
    throw IoError::FromErrno(err);
  }
  FileHandle file(fd);
  // The descriptor's size is the one that counts, and no more is read.
  const std::uint64_t size = stamp.size;
  if (size % TRunDtRec::kSize != 0) return {TLoadOutcome::BadSize, kind, size};
  const auto records = static_cast<std::int64_t>(size / TRunDtRec::kSize);

  ResetSlot(slot, path, records);
  slot.Source = stamp;
  ReadRecords(file.fd(), slot, records);

  if (records == 0) return {TLoadOutcome::Empty, kind, 0};
  const auto last = slot.Data[static_cast<std::size_t>(slot.Count - 1)];
  slot.LapTime = last.Time();
  slot.LapDist = last.Dist();
  slot.AvgSpeed = AverageSpeed(slot.LapDist, slot.LapTime);

  loaded = true;
  return {TLoadOutcome::Loaded, kind, size};
}

}  // namespace velmora

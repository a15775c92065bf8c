#include "rundata/lap_track.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfenv>
#include <memory>
#include <new>

#include "common/errors.h"
#include "common/file_handle.h"
#include "common/file_name.h"
#include "common/io.h"
#include "common/memory.h"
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

// Each block is read into a small staging buffer that stays in the cache,
// summarised there and scattered into the slot's columns; a block cut short
// by the read is taken record by record as far as it goes.
void ReadRecords(int fd, TLapDtRec& slot, std::int64_t records) {
  const std::uint64_t total = static_cast<std::uint64_t>(records) * TRunDtRec::kSize;
  const std::size_t blockBytes = static_cast<std::size_t>(std::min<std::uint64_t>(total, kReadBlockBytes));
  // Uninitialised: every byte used is read first.
  const std::unique_ptr<TRunDtRec[]> staging(new TRunDtRec[blockBytes / TRunDtRec::kSize]);
  auto* block = reinterpret_cast<std::uint8_t*>(staging.get());
  std::uint64_t filled = 0;
  std::size_t fill = 0;  // bytes of the block read
  std::size_t taken = 0;  // records of the block in the slot
  bool seed = false;
  while (filled < total) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(total - filled, blockBytes - fill));
    const std::size_t got = ReadSome(fd, block + fill, want);
    if (got == 0) throw IoError(IoError::kReadPastEnd);  // the file shrank under us
    filled += got;
    fill += got;
    const std::size_t complete = fill / TRunDtRec::kSize;
    if (complete > taken) {
      const auto fresh = static_cast<std::int64_t>(complete - taken);
      slot.Data.Scatter(static_cast<std::size_t>(slot.Count), staging.get() + taken, complete - taken);
      seed = ScanBounds(slot, staging.get() + taken, fresh, seed) * 32 > fresh;
      taken = complete;
    }
    if (fill == blockBytes) fill = taken = 0;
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

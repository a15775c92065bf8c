#include "correct/axis_shift.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "common/shares.h"
#include "rundata/run_store.h"

namespace velmora {

namespace {

// How far ahead the shift asks for a column's slots: the loop is too short
// for the processor to keep enough cache misses in flight on its own.
constexpr std::size_t kPrefetchBytes = 24 * 64;
constexpr std::size_t kSlot = TRunStore::kSlot;


// Below this many records a share of a shift is not worth a thread.
constexpr std::int64_t kLeastShare = std::int64_t{1} << 17;

std::uint8_t* ColumnOf(TLapDtRec& track, TAxis axis) {
  return axis == TAxis::Lat ? track.Data.LatColumn() : track.Data.LonColumn();
}

std::uint16_t SignExponent(const std::uint8_t* field) {
  std::uint16_t word;
  std::memcpy(&word, field + 8, sizeof word);
  return word;
}

// The biased exponent of the binade in which every x + delta is a tie, or 0
// when that is no binade of normal values.
std::uint16_t HalfwayExponent(Extended delta) {
  std::uint8_t bytes[kExtendedBytes];
  EncodeExtended(bytes, delta);
  std::uint64_t significand;
  std::uint16_t word;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&word, bytes + 8, 2);
  const int exponent = word & 0x7FFF;
  if (significand == 0 || exponent == 0x7FFF) return 0;
  // delta's lowest bit is 2^(max(exponent, 1) - 16446 + ctz); half the ulp of
  // the binade with biased exponent E is 2^(E - 16447).
  const int halfway = std::max(exponent, 1) + 1 + std::countr_zero(significand);
  return halfway >= 1 && halfway <= 0x7FFE ? static_cast<std::uint16_t>(halfway) : 0;
}

// The values with one sign/exponent word, as a closed interval. Empty for
// words whose values a shift never inverts: zeros and denormals, non-finite
// and malformed encodings, and the halfway binade.
struct TBinade {
  Extended Lo = 0;
  Extended Hi = 0;

  void Set(std::uint16_t word, std::uint16_t halfway) {
    const std::uint16_t exponent = word & 0x7FFF;
    if (exponent == 0 || exponent == 0x7FFF || exponent == halfway) {
      Lo = Hi = std::numeric_limits<Extended>::quiet_NaN();
      return;
    }
    const Extended least = ExtendedFromBits(std::uint64_t{1} << 63, exponent);
    const Extended most = ExtendedFromBits(~std::uint64_t{0}, exponent);
    Lo = word & 0x8000 ? -most : least;
    Hi = word & 0x8000 ? -least : most;
  }
};

[[gnu::noinline, gnu::cold]] void Keep(TAxisShift& undo, std::uint64_t index, const std::uint8_t* field) {
  undo.SavedIndex.push_back(index);
  auto& bytes = undo.SavedBytes.emplace_back();
  std::memcpy(bytes.data(), field, kExtendedBytes);
}

// Adds delta to the Extended in the slots of records first..last-1 of the
// column and takes the new values into the bounds. One pass, touching only
// those 10 bytes of each slot; the sums and comparisons are the x87's own,
// in record order. Records come in stretches of one sign and exponent, each
// with its binade's ends in locals: out of line, and with no value in
// memory, the loop keeps the step, the bounds and those ends in the x87's
// registers instead of reloading them for every record.
template <bool kKeep>
[[gnu::noinline]] void ShiftField(std::uint8_t* column, std::int64_t first, std::int64_t last, Extended delta,
                                  Extended& minOut, Extended& maxOut, TAxisShift* undo) {
  Extended lo = minOut;
  Extended hi = maxOut;
  const std::uint16_t halfway = kKeep ? HalfwayExponent(delta) : 0;
  std::int64_t i = first;
  while (i < last) {
    TBinade binade;
    const std::uint16_t word = SignExponent(column + i * kSlot);
    if (kKeep) binade.Set(word, halfway);
    const Extended binLo = binade.Lo;
    const Extended binHi = binade.Hi;
    for (; i < last; ++i) {
      std::uint8_t* field = column + i * kSlot;
      if (kKeep && SignExponent(field) != word) break;
      __builtin_prefetch(field + kPrefetchBytes, 1);
      const Extended value = LoadExtended(field) + delta;
      if (kKeep && !(binLo <= value && value <= binHi)) Keep(*undo, static_cast<std::uint64_t>(i), field);
      StoreExtended(field, value);
      // Branches, not conditional moves: the bounds rarely change, and a
      // conditional move would chain every record to the one before.
      if (value < lo) {
        lo = value;
        asm volatile("");
      }
      if (value > hi) {
        hi = value;
        asm volatile("");
      }
    }
  }
  minOut = lo;
  maxOut = hi;
}

// The value in [lo, hi], the binade of y, that delta takes to y, next to
// guess: the guess can land one step outside the binade or round the wrong
// way at its edge. False when there is none, which only a kept record may
// give.
[[gnu::noinline, gnu::cold]] bool FindNear(Extended y, Extended delta, Extended lo, Extended hi, Extended guess,
                                           Extended* found) {
  for (const Extended candidate :
       {std::nextafter(guess, std::numeric_limits<Extended>::infinity()),
        std::nextafter(guess, -std::numeric_limits<Extended>::infinity())}) {
    if (candidate + delta == y && lo <= candidate && candidate <= hi) {
      *found = candidate;
      return true;
    }
  }
  return false;
}

// Takes delta back off records first..last-1 of the column, and lists those
// whose old value the new one does not give. In stretches of one sign and
// exponent, as ShiftField, so its values stay in registers.
[[gnu::noinline]] void UnshiftField(std::uint8_t* column, std::int64_t first, std::int64_t last, Extended delta,
                                    std::vector<std::uint64_t>& unresolved) {
  std::int64_t i = first;
  while (i < last) {
    TBinade binade;
    const std::uint16_t word = SignExponent(column + i * kSlot);
    binade.Set(word, 0);
    const Extended binLo = binade.Lo;
    const Extended binHi = binade.Hi;
    for (; i < last; ++i) {
      std::uint8_t* field = column + i * kSlot;
      if (SignExponent(field) != word) break;
      __builtin_prefetch(field + kPrefetchBytes, 1);
      const Extended y = LoadExtended(field);
      // Within a binade the shift was a translation on its grid, so the
      // value there that the same sum takes to y is the old one.
      const Extended old = y - delta;
      if (old + delta == y && binLo <= old && old <= binHi) {
        StoreExtended(field, old);
        continue;
      }
      Extended found;
      if (FindNear(y, delta, binLo, binHi, old, &found)) {
        StoreExtended(field, found);
      } else {
        unresolved.push_back(static_cast<std::uint64_t>(i));
        StoreExtended(field, old);
      }
    }
  }
}

}  // namespace

std::size_t TAxisShift::Bytes() const {
  return SavedIndex.capacity() * sizeof(std::uint64_t) + SavedBytes.capacity() * kExtendedBytes;
}

void ShiftAxis(TLapDtRec& track, TAxis axis, Extended delta, TAxisShift* undo) {
  track.Revision = NewRevision();
  Extended& min = axis == TAxis::Lat ? track.MinLat : track.MinLon;
  Extended& max = axis == TAxis::Lat ? track.MaxLat : track.MaxLon;
  if (undo) {
    *undo = TAxisShift{};
    undo->Axis = axis;
    undo->Delta = delta;
    undo->OldMin = min;
    undo->OldMax = max;
  }
  // Each share finds its own bounds from the starting ones; merged in share
  // order with the same strict comparisons, they are the bounds of one pass
  // in record order.
  struct TShare {
    Extended Min;
    Extended Max;
    TAxisShift Kept;
  };
  const std::int64_t count = track.Count;
  const int shares = SharesOf(count, kLeastShare);
  std::vector<TShare> parts(static_cast<std::size_t>(shares),
                            TShare{axis == TAxis::Lat ? 90.0L : 180.0L, axis == TAxis::Lat ? -90.0L : -180.0L, {}});
  std::uint8_t* column = ColumnOf(track, axis);
  RunShares(shares, [&](int s) {
    TShare& part = parts[static_cast<std::size_t>(s)];
    const std::int64_t first = ShareBegin(count, shares, s);
    const std::int64_t last = ShareBegin(count, shares, s + 1);
    if (undo) {
      ShiftField<true>(column, first, last, delta, part.Min, part.Max, &part.Kept);
    } else {
      ShiftField<false>(column, first, last, delta, part.Min, part.Max, nullptr);
    }
  });
  min = parts[0].Min;
  max = parts[0].Max;
  for (const TShare& part : parts) {
    if (part.Min < min) min = part.Min;
    if (part.Max > max) max = part.Max;
  }
  if (!undo) return;
  if (shares == 1) {
    undo->SavedIndex = std::move(parts[0].Kept.SavedIndex);
    undo->SavedBytes = std::move(parts[0].Kept.SavedBytes);
  } else {
    for (const TShare& part : parts) {
      undo->SavedIndex.insert(undo->SavedIndex.end(), part.Kept.SavedIndex.begin(), part.Kept.SavedIndex.end());
      undo->SavedBytes.insert(undo->SavedBytes.end(), part.Kept.SavedBytes.begin(), part.Kept.SavedBytes.end());
    }
  }
  undo->SavedIndex.shrink_to_fit();
  undo->SavedBytes.shrink_to_fit();
}

void UnshiftAxis(TLapDtRec& track, const TAxisShift& shift) {
  track.Revision = NewRevision();
  std::uint8_t* column = ColumnOf(track, shift.Axis);
  const Extended delta = shift.Delta;
  const std::int64_t count = track.Count;
  const int shares = SharesOf(count, kLeastShare);
  std::vector<std::vector<std::uint64_t>> unresolvedOf(static_cast<std::size_t>(shares));
  RunShares(shares, [&](int s) {
    UnshiftField(column, ShareBegin(count, shares, s), ShareBegin(count, shares, s + 1), delta,
                 unresolvedOf[static_cast<std::size_t>(s)]);
  });
  for (std::size_t k = 0; k < shift.SavedIndex.size(); ++k) {
    std::memcpy(column + shift.SavedIndex[k] * kSlot, shift.SavedBytes[k].data(), kExtendedBytes);
  }
  for (const std::vector<std::uint64_t>& unresolved : unresolvedOf) {
    for (const std::uint64_t i : unresolved) {
      if (!std::binary_search(shift.SavedIndex.begin(), shift.SavedIndex.end(), i)) {
        throw std::logic_error("a shifted record could not be put back");
      }
    }
  }
  (shift.Axis == TAxis::Lat ? track.MinLat : track.MinLon) = shift.OldMin;
  (shift.Axis == TAxis::Lat ? track.MaxLat : track.MaxLon) = shift.OldMax;
}

}  // namespace velmora

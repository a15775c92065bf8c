#include "rundata/bounds_scan.h"

#include <climits>
#include <cstring>

namespace velmora {

namespace {

// The bounds of four fields, found with strict comparisons (so a NaN never
// wins). Each record is first checked in integers; only a value
// that integers cannot place goes to the x87.
//
// An Extended's top 64 bits (sign, exponent, 48 bits of significand), read
// as a sign-magnitude integer, order the canonical values (normal, denormal,
// zero, infinite) as their values do, ties aside. So:
// - A value whose key lies strictly between the keys of its field's bounds
//   moves neither; after the first stretch of a run that is nearly every
//   record.
// - A plain value (canonical and finite, and not zero or a denormal so small
//   that its top bits are all zero) whose key lies strictly below the
//   minimum's, or above the maximum's, is the new bound.
// - Everything else is compared on the x87: equal keys, and the values keys
//   do not order: zeros (-0 and +0 are equal), NaNs and malformed encodings
//   (which never win on the x87), and pseudo-denormals, which the x87
//   compares but which sort out of line with normals of the lowest binade.
//   A bound in that binade, or a pseudo-denormal bound, has no key.
// A bound is kept as the bytes it came from and written back to the slot
// when the block is done: a record's own bytes, loaded, are exactly the value the x87
// compares.

constexpr std::int64_t kNoKey = INT64_MAX;  // no bound has it: that would be a NaN
constexpr std::uint64_t kNaNTop = 0x7FFFC00000000000ull;

std::uint64_t Top(const std::uint8_t* field) {
  std::uint64_t top;
  std::memcpy(&top, field + 2, 8);
  return top;
}

// The order key: the magnitude for positive values, -1 - magnitude for
// negative ones.
std::int64_t KeyOf(std::uint64_t top) {
  const std::uint64_t negative = static_cast<std::uint64_t>(static_cast<std::int64_t>(top) >> 63);
  return static_cast<std::int64_t>(top ^ (negative >> 1));
}

int ExponentOf(std::uint64_t top) { return static_cast<int>((top >> 48) & 0x7FFF); }
bool IntegerBitOf(std::uint64_t top) { return (top >> 47) & 1; }

bool Plain(std::uint64_t top) {
  const int exponent = ExponentOf(top);
  return exponent != 0x7FFF && IntegerBitOf(top) == (exponent != 0) && (top << 1) != 0;
}

bool Keyable(std::uint64_t top) {
  const int exponent = ExponentOf(top);
  return exponent != 1 && !(exponent == 0 && IntegerBitOf(top));
}

class TBoundsScan {
 public:
  // Starts from the bounds the slot holds.
  explicit TBoundsScan(const TLapDtRec& slot) {
    for (int f = 0; f < kFields; ++f) {
      for (TSide* side : {&min_[f], &max_[f]}) {
        const Extended& bound = slot.*(side == &min_[f] ? kMins[f] : kMaxs[f]);
        std::memcpy(side->start, &bound, kExtendedBytes);
        std::memset(side->start + kExtendedBytes, 0, sizeof side->start - kExtendedBytes);
        Set(*side, side->start);
      }
      Refilter(f);
    }
  }

  // Writes the bounds found to the slot. The bounds point into the records
  // taken, so this comes before those records move or go.
  void WriteBack(TLapDtRec& slot) const {
    for (int f = 0; f < kFields; ++f) {
      for (const TSide* side : {&min_[f], &max_[f]}) {
        if (side->bytes != side->start) slot.*(side == &min_[f] ? kMins[f] : kMaxs[f]) = LoadExtended(side->bytes);
      }
    }
  }

  // Takes the records into the bounds, in order; returns how many needed
  // more than the range check.
  std::int64_t Take(const TRunDtRec* records, std::int64_t count) {
    std::int64_t i = 0;
    while (i < count) i = OneSign() ? TakeOneSign(records, i, count) : TakeAnySign(records, i, count);
    return placed_;
  }

  // Places a spread of the block's plain values first, so the ranges reach
  // near the block's extremes at once instead of creeping out record by
  // record while a run's first lap is read. Taking a value early changes no
  // bound's value, and a plain value of a binade above the lowest has no
  // other encoding of the same value, so no bound's bytes either.
  void Seed(const TRunDtRec* records, std::int64_t count) {
    const std::int64_t step = count / kSeeds > 0 ? count / kSeeds : 1;
    for (std::int64_t i = step / 2; i < count; i += step) {
      const std::uint8_t* bytes = records[i].Bytes;
      bool plain = true;
      for (int f = 0; f < kFields; ++f) {
        const std::uint64_t top = Top(bytes + kOffsets[f]);
        plain &= Plain(top) && ExponentOf(top) != 1;
      }
      if (plain) Place(bytes);
    }
    placed_ = 0;
  }

  // Whether some field's range is empty, as before a run's first record.
  bool Unsettled() const {
    for (int f = 0; f < kFields; ++f) {
      if (!(low_[f] < high_[f])) return true;
    }
    return false;
  }

 private:
  static constexpr int kFields = 4;
  static constexpr std::int64_t kSeeds = 64;
  static constexpr std::size_t kOffsets[kFields] = {TRunDtRec::kSpeedOffset, TRunDtRec::kLatOffset,
                                                    TRunDtRec::kLonOffset, TRunDtRec::kAltOffset};
  static constexpr Extended TLapDtRec::*kMins[kFields] = {&TLapDtRec::MinSpeed, &TLapDtRec::MinLat,
                                                          &TLapDtRec::MinLon, &TLapDtRec::MinAlt};
  static constexpr Extended TLapDtRec::*kMaxs[kFields] = {&TLapDtRec::MaxSpeed, &TLapDtRec::MaxLat,
                                                          &TLapDtRec::MaxLon, &TLapDtRec::MaxAlt};

  struct TSide {
    const std::uint8_t* bytes;  // the bound: a record's field, or start
    std::uint64_t top;
    std::int64_t key;  // kNoKey where the key may not stand for the bound
    std::uint8_t start[16];  // the bound before this block
  };

  static void Set(TSide& side, const std::uint8_t* field) {
    side.bytes = field;
    side.top = Top(field);
    side.key = Keyable(side.top) ? KeyOf(side.top) : kNoKey;
  }

  // Where every field's bounds have one sign, the keys strictly between
  // them are one range of the raw top bits, checked with a subtraction and
  // one unsigned comparison. The ranges are copied into locals, so they stay
  // in registers; placing a record may move them, or give a field bounds of
  // both signs, which ends this loop.
  std::int64_t TakeOneSign(const TRunDtRec* records, std::int64_t i, std::int64_t count) {
    std::uint64_t b0 = base_[0], b1 = base_[1], b2 = base_[2], b3 = base_[3];
    std::uint64_t s0 = span_[0], s1 = span_[1], s2 = span_[2], s3 = span_[3];
    for (; i < count; ++i) {
      const std::uint8_t* bytes = records[i].Bytes;
      if (__builtin_expect(Top(bytes + TRunDtRec::kSpeedOffset) - b0 > s0, 0) ||
          __builtin_expect(Top(bytes + TRunDtRec::kLatOffset) - b1 > s1, 0) ||
          __builtin_expect(Top(bytes + TRunDtRec::kLonOffset) - b2 > s2, 0) ||
          __builtin_expect(Top(bytes + TRunDtRec::kAltOffset) - b3 > s3, 0)) {
        Place(bytes);
        if (!OneSign()) return i + 1;
        b0 = base_[0], b1 = base_[1], b2 = base_[2], b3 = base_[3];
        s0 = span_[0], s1 = span_[1], s2 = span_[2], s3 = span_[3];
      }
    }
    return count;
  }

  std::int64_t TakeAnySign(const TRunDtRec* records, std::int64_t i, std::int64_t count) {
    std::int64_t l0 = low_[0], l1 = low_[1], l2 = low_[2], l3 = low_[3];
    std::int64_t h0 = high_[0], h1 = high_[1], h2 = high_[2], h3 = high_[3];
    for (; i < count; ++i) {
      const std::uint8_t* bytes = records[i].Bytes;
      const std::int64_t speed = KeyOf(Top(bytes + TRunDtRec::kSpeedOffset));
      const std::int64_t lat = KeyOf(Top(bytes + TRunDtRec::kLatOffset));
      const std::int64_t lon = KeyOf(Top(bytes + TRunDtRec::kLonOffset));
      const std::int64_t alt = KeyOf(Top(bytes + TRunDtRec::kAltOffset));
      const bool inside = (speed > l0) & (speed < h0) & (lat > l1) & (lat < h1) & (lon > l2) & (lon < h2) &
                          (alt > l3) & (alt < h3);
      if (__builtin_expect(!inside, 0)) {
        Place(bytes);
        l0 = low_[0], l1 = low_[1], l2 = low_[2], l3 = low_[3];
        h0 = high_[0], h1 = high_[1], h2 = high_[2], h3 = high_[3];
      }
    }
    return count;
  }

  // The comparisons of one record, field by field, minimum then maximum.
  void Place(const std::uint8_t* bytes) {
    ++placed_;
    for (int f = 0; f < kFields; ++f) {
      const std::uint8_t* field = bytes + kOffsets[f];
      const std::uint64_t top = Top(field);
      const std::int64_t key = KeyOf(top);
      if (key > low_[f] && key < high_[f]) continue;
      const bool plain = Plain(top);
      TSide& lo = min_[f];
      TSide& hi = max_[f];
      const bool below = plain && lo.key != kNoKey && key != lo.key ? key < lo.key
                                                                   : LoadExtended(field) < LoadExtended(lo.bytes);
      const bool above = plain && hi.key != kNoKey && key != hi.key ? key > hi.key
                                                                   : LoadExtended(field) > LoadExtended(hi.bytes);
      if (below) Set(lo, field);
      if (above) Set(hi, field);
      if (below || above) Refilter(f);
    }
  }

  void Refilter(int f) {
    const TSide& lo = min_[f];
    const TSide& hi = max_[f];
    const bool keyed = lo.key != kNoKey && hi.key != kNoKey;
    low_[f] = keyed ? lo.key : INT64_MAX;  // no key lies above INT64_MAX
    high_[f] = keyed ? hi.key : INT64_MIN;
    // The same range in raw top bits, which run backwards for negative
    // values; where that is no single range, or empty, one holding only a
    // NaN's top bits, which never moves a bound, so every value is placed.
    const bool negative = lo.key < 0;
    const std::uint64_t first = negative ? hi.top : lo.top;
    const std::uint64_t last = negative ? lo.top : hi.top;
    if (keyed && low_[f] < high_[f] && negative == (hi.key < 0) && last - first >= 2) {
      base_[f] = first + 1;
      span_[f] = last - first - 2;
    } else {
      base_[f] = kNaNTop;
      span_[f] = 0;
    }
  }

  // False where a field's range holds keys of both signs.
  bool OneSign() const {
    for (int f = 0; f < kFields; ++f) {
      if (low_[f] < high_[f] && (low_[f] < 0) != (high_[f] < 0)) return false;
    }
    return true;
  }

  TSide min_[kFields];
  TSide max_[kFields];
  std::int64_t low_[kFields];
  std::int64_t high_[kFields];
  std::uint64_t base_[kFields];
  std::uint64_t span_[kFields];
  std::int64_t placed_ = 0;
};

}  // namespace

std::int64_t ScanBounds(TLapDtRec& slot, const TRunDtRec* records, std::int64_t count, bool seed) {
  TBoundsScan scan(slot);
  if (seed || scan.Unsettled()) scan.Seed(records, count);
  const std::int64_t placed = scan.Take(records, count);
  scan.WriteBack(slot);
  slot.Count += count;
  return placed;
}

}  // namespace velmora

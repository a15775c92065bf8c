// One run-data record: the 128 bytes of one fix as they stand in the file.
// The interpreted fields are decoded from and encoded into those bytes in
// place, so every byte the tool does not interpret goes back to disk as read.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/extended.h"

namespace velmora {

// An Extended in place among a record's bytes, at any alignment. The x87
// loads and stores the ten bytes there directly; going through memcpy would
// bounce every value through the stack, which stalls loads, nudges and
// paints of long runs.
typedef Extended PackedExtended __attribute__((aligned(1), may_alias));

inline Extended LoadExtended(const std::uint8_t* bytes) { return *reinterpret_cast<const PackedExtended*>(bytes); }

// fstp m80 writes exactly the ten bytes; the six after them keep theirs.
inline void StoreExtended(std::uint8_t* bytes, Extended value) {
  asm("fstpt %0" : "=m"(*reinterpret_cast<std::uint8_t(*)[kExtendedBytes]>(bytes)) : "t"(value) : "st");
}

struct TRunDtRec {
  static constexpr std::size_t kSize = 128;
  static constexpr std::size_t kTimeOffset = 8;    // binary64, days since the start
  static constexpr std::size_t kLatOffset = 32;    // Extended, degrees north
  static constexpr std::size_t kLonOffset = 48;    // Extended, degrees east
  static constexpr std::size_t kAltOffset = 64;    // Extended
  static constexpr std::size_t kSpeedOffset = 80;  // Extended
  static constexpr std::size_t kDistOffset = 112;  // Extended, since the start

  // Left uninitialised on purpose: the loader overwrites every record it
  // counts, and zeroing a gigabyte first would double the cost of a load.
  std::uint8_t Bytes[kSize];

  double Time() const {
    double value;
    std::memcpy(&value, Bytes + kTimeOffset, sizeof value);
    return value;
  }
  Extended Lat() const { return LoadExtended(Bytes + kLatOffset); }
  Extended Lon() const { return LoadExtended(Bytes + kLonOffset); }
  Extended Alt() const { return LoadExtended(Bytes + kAltOffset); }
  Extended Speed() const { return LoadExtended(Bytes + kSpeedOffset); }
  Extended Dist() const { return LoadExtended(Bytes + kDistOffset); }

  void SetTime(double value) { std::memcpy(Bytes + kTimeOffset, &value, sizeof value); }
  void SetLat(Extended value) { StoreExtended(Bytes + kLatOffset, value); }
  void SetLon(Extended value) { StoreExtended(Bytes + kLonOffset, value); }
  void SetAlt(Extended value) { StoreExtended(Bytes + kAltOffset, value); }
  void SetSpeed(Extended value) { StoreExtended(Bytes + kSpeedOffset, value); }
  void SetDist(Extended value) { StoreExtended(Bytes + kDistOffset, value); }
};

static_assert(sizeof(TRunDtRec) == TRunDtRec::kSize, "a record is exactly its 128 file bytes");

}  // namespace velmora

// One run-data record: the 128 bytes of one fix as they stand in the file.
// The interpreted fields are decoded from and encoded into those bytes in
// place, so every byte the tool does not interpret goes back to disk as read.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/extended.h"

namespace velmora {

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
  Extended Lat() const { return DecodeExtended(Bytes + kLatOffset); }
  Extended Lon() const { return DecodeExtended(Bytes + kLonOffset); }
  Extended Alt() const { return DecodeExtended(Bytes + kAltOffset); }
  Extended Speed() const { return DecodeExtended(Bytes + kSpeedOffset); }
  Extended Dist() const { return DecodeExtended(Bytes + kDistOffset); }

  void SetTime(double value) { std::memcpy(Bytes + kTimeOffset, &value, sizeof value); }
  void SetLat(Extended value) { EncodeExtended(Bytes + kLatOffset, value); }
  void SetLon(Extended value) { EncodeExtended(Bytes + kLonOffset, value); }
  void SetAlt(Extended value) { EncodeExtended(Bytes + kAltOffset, value); }
  void SetSpeed(Extended value) { EncodeExtended(Bytes + kSpeedOffset, value); }
  void SetDist(Extended value) { EncodeExtended(Bytes + kDistOffset, value); }
};

static_assert(sizeof(TRunDtRec) == TRunDtRec::kSize, "a record is exactly its 128 file bytes");

}  // namespace velmora

// Extended: the 80-bit x87 extended-precision value that run files store and
// that all coordinate arithmetic is done in.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && sizeof(long double) >= 10,
              "velmora needs long double to be the 80-bit x87 extended format");

namespace velmora {

using Extended = long double;

inline constexpr std::size_t kExtendedBytes = 10;

// Decodes the 10 stored bytes (significand little-endian in bytes 0-7, sign
// and biased exponent in bytes 8-9). Any bit pattern is accepted: NaNs,
// denormals and the x87's unsupported encodings come through as they are.
inline Extended DecodeExtended(const std::uint8_t* bytes) {
  Extended value = 0;  // clears the padding beyond the 10 bytes
  std::memcpy(&value, bytes, kExtendedBytes);
  return value;
}

// Writes exactly 10 bytes; the bytes around them are not touched.
inline void EncodeExtended(std::uint8_t* bytes, Extended value) {
  std::memcpy(bytes, &value, kExtendedBytes);
}

// Builds a value from its significand and its sign/exponent word.
inline Extended ExtendedFromBits(std::uint64_t significand, std::uint16_t signExponent) {
  std::uint8_t bytes[kExtendedBytes];
  std::memcpy(bytes, &significand, 8);
  std::memcpy(bytes + 8, &signExponent, 2);
  return DecodeExtended(bytes);
}

// Radius of the spherical earth used for every metre/degree conversion.
inline constexpr Extended EarthRadius = 6367444.5L;

// pi rounded to the nearest Extended: significand C90FDAA22168C235, biased
// exponent 16384 (3.14159265358979323851).
inline constexpr Extended Pi = 3.14159265358979323851L;

}  // namespace velmora

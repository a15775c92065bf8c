// Shifting one coordinate of every record by a number of degrees, and
// shifting it back to exactly the bytes it had.
//
// Adding d and then subtracting it again does not always give the old value
// back, so undo does not subtract blindly. A shift of x to y = x + d, both in
// the same binade with the same sign, is a translation on that binade's grid
// and can be inverted from y alone, except in the one binade whose grid puts
// every sum exactly halfway between two neighbours (d's lowest bit is half
// that binade's ulp), where ties to even merge pairs of values. Records that
// leave their binade or sign, zeros, denormals, non-finite and malformed
// encodings, and that halfway binade, have their old ten bytes kept instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/extended.h"
#include "rundata/lap_track.h"

namespace velmora {

enum class TAxis { Lat, Lon };

// What undoing one shift needs beyond the shifted records themselves.
struct TAxisShift {
  TAxis Axis = TAxis::Lat;
  Extended Delta = 0;
  Extended OldMin = 0;  // the axis's bounds before the shift
  Extended OldMax = 0;
  // Ascending record indices, and their old bytes, of the records whose old
  // value cannot be found from the new one.
  std::vector<std::uint64_t> SavedIndex;
  std::vector<std::array<std::uint8_t, kExtendedBytes>> SavedBytes;

  // Heap bytes held by the saved records.
  std::size_t Bytes() const;
};

// Adds delta to the axis's field of every record, in record order, and
// recomputes the axis's bounds from 90/-90 (Lat) or 180/-180 (Lon) with
// strict comparisons. No other byte changes. With undo, also records what
// UnshiftAxis needs.
void ShiftAxis(TLapDtRec& track, TAxis axis, Extended delta, TAxisShift* undo = nullptr);

// Puts back the bytes and bounds the axis had before the ShiftAxis that
// filled shift, provided the track has not changed since.
void UnshiftAxis(TLapDtRec& track, const TAxisShift& shift);

}  // namespace velmora

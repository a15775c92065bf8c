// A lossy memory of the segments a paint has drawn lately, so a segment
// drawn again (laps of a circuit retrace each other) is passed over.
#pragma once

#include <array>
#include <cstdint>

#include "view/projection.h"

namespace velmora {

// Segments drawn lately, by a hash of their ends, in 2^SlotBits slots. A
// lossy filter: a slot keeps the last segment that hashed to it, so a
// repeat may be drawn again, but a segment is skipped only if exactly the
// same one was drawn.
template <int SlotBits>
class TRecentSegmentsOf {
 public:
  TRecentSegmentsOf() { slots_.fill(0); }

  // True if the segment was drawn already; otherwise remembers it.
  bool Seen(TPixel from, TPixel to) {
    if (!Fits16(from) || !Fits16(to)) return false;
    const std::uint64_t key = Pack(from) << 32 | Pack(to);
    std::uint64_t& slot = slots_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)];
    if (slot == key) return true;
    slot = key;  // never 0: a segment's ends differ
    return false;
  }

 private:
  static constexpr int kSlotBits = SlotBits;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static bool Fits16(TPixel p) { return p.X == static_cast<std::int16_t>(p.X) && p.Y == static_cast<std::int16_t>(p.Y); }
  static std::uint64_t Pack(TPixel p) {
    return std::uint64_t{static_cast<std::uint16_t>(p.X)} << 16 | static_cast<std::uint16_t>(p.Y);
  }
  std::array<std::uint64_t, kSlots> slots_;
};

using TRecentSegments = TRecentSegmentsOf<12>;

}  // namespace velmora

// The fast scan for a slot's bounds of speed, latitude, longitude and
// altitude while its records are read.
#pragma once

#include <cstdint>

#include "rundata/lap_track.h"

namespace velmora {

// Takes records [slot.Count, complete) into the slot's bounds (MinSpeed to
// MaxAlt) and counts them (slot.Count becomes complete). The bounds are
// those of comparing record by record with strict < and >, so a NaN never
// wins. Returns how many records needed more than the quick range check;
// seed places a spread of the block's values first, which pays after a
// block where many did.
std::int64_t ScanBounds(TLapDtRec& slot, std::int64_t complete, bool seed);

}  // namespace velmora

// The fast scan for a slot's bounds of speed, latitude, longitude and
// altitude while its records are read.
#pragma once

#include <cstdint>

#include "rundata/lap_track.h"

namespace velmora {

// Takes the count records read next, as they stand in the file, into the
// slot's bounds (MinSpeed to MaxAlt) and counts them (slot.Count grows by
// count). The bounds are
// those of comparing record by record with strict < and >, so a NaN never
// wins. Returns how many records needed more than the quick range check;
// seed places a spread of the block's values first, which pays after a
// block where many did.
std::int64_t ScanBounds(TLapDtRec& slot, const TRunDtRec* records, std::int64_t count, bool seed);

}  // namespace velmora

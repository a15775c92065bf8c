// Generated runs for the benchmarks: a 20 Hz logger going round a closed
// circuit lap after lap, as an endurance event or merged sessions would.
#pragma once

#include <cstdint>
#include <string>

#include "common/extended.h"

namespace velmora::bench {

// Writes count records to path (replacing it). Each lap takes 2400 fixes
// (two minutes at 20 Hz) round a circuit about 1.4 km across, and lies up to
// 1.5 m off the previous ones, as a real line does. The whole run can be
// shifted by east and north metres, to give a target beside its base. Every
// record's uninterpreted bytes are filled, and its Time is never zero.
void WriteGeneratedRun(const std::string& path, std::int64_t count, Extended eastMetres = 0,
                       Extended northMetres = 0);

}  // namespace velmora::bench

/*
 * Converts metres to degrees by arc length; at latitude 60 a metre east spans twice the degrees.
 */
#include "common/ground.h"

#include <cmath>

namespace velmora {

Extended MetresPerRadianOfLon(Extended lat) { return std::cos(lat / 180 * Pi) * EarthRadius; }

Extended LatDegreesOf(Extended d) { return d / (EarthRadius * Pi) * 180; }

Extended LonDegreesOf(Extended lat, Extended d) { return d / (MetresPerRadianOfLon(lat) * Pi) * 180; }

}  // namespace velmora

// Metres on the ground and degrees on the spherical earth: one conversion
// for the nudge and the projection, so both agree to the last bit.
#pragma once

#include "common/extended.h"

namespace velmora {

// Metres east per radian of longitude at latitude lat (degrees).
Extended MetresPerRadianOfLon(Extended lat);

// d metres in degrees of latitude.
Extended LatDegreesOf(Extended d);

// d metres in degrees of longitude at latitude lat.
Extended LonDegreesOf(Extended lat, Extended d);

}  // namespace velmora

// Runs driven round generated courses for the alignment tests: the same
// course twice with independent fix noise, different sampling rates and
// lines, stretches off the course, anywhere on the globe.
#pragma once

#include <cstdint>
#include <vector>

#include "common/extended.h"
#include "rundata/lap_track.h"

namespace velmora::testing {

enum class Course {
  Lobed,   // a flowing loop about 1.2 km across
  Street,  // straights joined by tight right angles, about 700 m across
};

struct Drive {
  Course course = Course::Lobed;
  int laps = 3;
  double hz = 10;           // fixes per second
  double noise = 0.3;       // standard deviation of each fix, per axis, metres
  double lineShift = 0;     // up to this far (metres) off the other run's line, in places
  double offCourse = 0;     // share of the fixes driven after the laps, away from the course
  double phase = 0;         // where on the lap the run starts, share of a lap
  std::uint64_t seed = 1;
};

// The run's fixes in metres east and north of the course's centre.
struct MetrePt {
  double x, y;
};
std::vector<MetrePt> DriveCourse(const Drive& drive);

// The fixes as records around (lat0, lon0): each fix's east metres taken at
// its own latitude, as a surveyor would.
TLapDtRec PlaceRun(const std::vector<MetrePt>& fixes, Extended lat0, Extended lon0);

// Moves every record by the same degrees: east metres at latitude lat0, and
// north metres.
void ShiftDegrees(TLapDtRec& track, Extended lat0, Extended east, Extended north);

}  // namespace velmora::testing

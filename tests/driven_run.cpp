/*
 * Builds repeatable test runs in two stages, first in metres on a plane and then as records in
 * degrees. A closed centre line is sampled densely with its running length, and the drive walks
 * along it by distance, adding a sideways offset and seeded noise to each fix. Fixes away from the
 * course follow after the laps. Placing the run turns the metres into latitude and longitude, and
 * a placed track can then be moved in place. No state is kept between calls, so equal settings
 * give equal fixes.
 */
#include "driven_run.h"

#include <cmath>

#include "test_files.h"

namespace velmora::testing {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// pts and arc run in parallel: arc[i] is the distance driven from the first point to pts[i], and
// its last entry equals length. The last point falls on the first again, which closes the loop.
struct Centre {
  std::vector<MetrePt> pts;
  std::vector<double> arc;
  double length = 0;
};

Centre Sample(Course course) {
  Centre c;
  const int n = 20000;
  for (int i = 0; i <= n; ++i) {
    const double t = kTwoPi * i / n;
    MetrePt p;
    if (course == Course::Lobed) {
      // The radius stays between 335 and 665 m; at t = 0 it is 500 * 1.08 = 540.
      const double r = 500 * (1 + 0.25 * std::sin(3 * t) + 0.08 * std::cos(5 * t));
      p = {r * std::cos(t), 0.7 * r * std::sin(t)};
    } else {
      // A superellipse with a notch: long straights, tight corners.
      const double ct = std::cos(t), st = std::sin(t);
      // The sign is put back by hand because pow of a negative base with a fractional exponent is
      // NaN. The small exponent pushes values towards 1, so a cosine of 0.5 becomes about 0.90 and
      // the sides come out nearly straight.
      const double sx = (ct < 0 ? -1 : 1) * std::pow(std::fabs(ct), 0.15);
      const double sy = (st < 0 ? -1 : 1) * std::pow(std::fabs(st), 0.15);
      // A dent towards the centre, 120 m deep at t = 1.2 and down to about 44 m at 0.12 to either
      // side.
      const double notch = 120 * std::exp(-std::pow((t - 1.2) / 0.12, 2));
      p = {350 * sx - notch * ct, 200 * sy - notch * st};
    }
    if (i > 0) c.length += std::hypot(p.x - c.pts.back().x, p.y - c.pts.back().y);
    c.pts.push_back(p);
    c.arc.push_back(c.length);
  }
  return c;
}

// Gives the point at distance s and the unit normal to its left. Any s will do: fmod keeps the
// sign, so a negative remainder gets one length added.
void At(const Centre& c, double s, MetrePt& p, MetrePt& left) {
  s = std::fmod(s, c.length);
  if (s < 0) s += c.length;
  std::size_t lo = 0, hi = c.arc.size() - 1;
  // Halves the range while keeping arc[lo] at or below s, until lo and hi are the two samples
  // around it.
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    (c.arc[mid] <= s ? lo : hi) = mid;
  }
  const double f = (s - c.arc[lo]) / (c.arc[hi] - c.arc[lo]);
  p = {c.pts[lo].x + f * (c.pts[hi].x - c.pts[lo].x), c.pts[lo].y + f * (c.pts[hi].y - c.pts[lo].y)};
  const double tx = c.pts[hi].x - c.pts[lo].x, ty = c.pts[hi].y - c.pts[lo].y, tl = std::hypot(tx, ty);
  // The direction of travel turned a quarter anticlockwise: driving east (1, 0) gives north (0,
  // 1). Both courses run anticlockwise, so left points inside.
  left = {-ty / tl, tx / tl};
}

class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed * 0x2545F4914F6CDD1DULL + 1) {}
  double Normal() {
    // Adding one keeps u above zero, where the logarithm would be infinite; u lies in (0, 1] and v
    // in [0, 1).
    const double u = (static_cast<double>(Next() >> 11) + 1) * 0x1.0p-53;
    const double v = static_cast<double>(Next() >> 11) * 0x1.0p-53;
    return std::sqrt(-2 * std::log(u)) * std::cos(kTwoPi * v);
  }

 private:
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
};

}  // namespace

std::vector<MetrePt> DriveCourse(const Drive& drive) {
  const Centre c = Sample(drive.course);
  Noise noise(drive.seed);
  std::vector<MetrePt> out;
  const double dt = 1 / drive.hz;
  const double start = drive.phase * c.length;
  const double finish = start + drive.laps * c.length;
  // Both runs keep to the same line, which wanders across the track; the
  // shifted one leaves it by up to lineShift at four places a lap (about
  // 60 m each, two to either side), the same on every lap.
  auto line = [&](double s) {
    const double at = std::fmod(s, c.length);
    double shift = 0;
    const double places[4][2] = {{0.12, 1}, {0.36, -1}, {0.58, 1}, {0.81, -1}};
    for (const auto& place : places) {
      const double from = (at - place[0] * c.length) / 25;
      shift += place[1] * std::exp(-from * from);
    }
    // Seven whole waves a lap make the offset meet itself at the start line.
    return 0.6 * std::sin(7 * kTwoPi * at / c.length) + drive.lineShift * shift;
  };
  MetrePt p, left;
  for (double s = start; s < finish;) {
    At(c, s, p, left);
    const double off = line(s);
    out.push_back({p.x + off * left.x + drive.noise * noise.Normal(), p.y + off * left.y + drive.noise * noise.Normal()});
    // Speed swings between 22 and 42 m/s, so fixes at 10 Hz lie 2.2 to 4.2 m apart. It follows the
    // total distance, not the place on the lap.
    s += (32 + 10 * std::sin(kTwoPi * s / 610)) * dt;
  }
  // Then a pit lane 14 m inside the line for 250 m, and a road out to the
  // paddock and beyond, curving away from the course.
  const auto extra = static_cast<std::size_t>(drive.offCourse / (1 - drive.offCourse) * static_cast<double>(out.size()));
  double s = finish, v = 15;
  MetrePt road{};
  double heading = 0;
  // offCourse is a share of the final total and must stay below 1: with 800 fixes on the laps and
  // a share of 0.2, 200 are added to make 1000.
  for (std::size_t k = 0; k < extra; ++k) {
    if (s - finish < 250) {
      At(c, s, p, left);
      road = {p.x + 14 * left.x, p.y + 14 * left.y};
      // The lane branch runs first, as s starts at finish, and so gives road and heading their
      // values. The road then leaves the last lane position at a right angle to the course.
      heading = std::atan2(left.y, left.x);
      s += v * dt;
    } else {
      // The turn is per fix, not per metre, so the shape of the road depends on hz.
      heading += 0.004 * std::sin((s - finish) / 90);
      road.x += v * dt * std::cos(heading);
      road.y += v * dt * std::sin(heading);
      s += v * dt;
    }
    out.push_back({road.x + drive.noise * noise.Normal(), road.y + drive.noise * noise.Normal()});
  }
  return out;
}

TLapDtRec PlaceRun(const std::vector<MetrePt>& fixes, Extended lat0, Extended lon0) {
  const Extended perDegLat = Pi * EarthRadius / 180;
  std::vector<TRunDtRec> records;
  records.reserve(fixes.size());
  for (std::size_t i = 0; i < fixes.size(); ++i) {
    const Extended lat = lat0 + fixes[i].y / perDegLat;
    // Degrees of longitude shrink with the cosine of latitude: at 60 degrees the same metres east
    // take twice as many degrees as at the equator.
    const Extended lon = lon0 + fixes[i].x / (perDegLat * std::cos(lat / 180 * Pi));
    records.push_back(MakeRecord(static_cast<int>(i), lat, lon, (static_cast<double>(i) + 1) / 864000.0));
  }
  return TrackOf(records);
}

void ShiftDegrees(TLapDtRec& track, Extended lat0, Extended east, Extended north) {
  const Extended perDegLat = Pi * EarthRadius / 180;
  const Extended dLat = north / perDegLat;
  // One longitude step, taken at lat0, serves the whole track, unlike the per-fix cosine in
  // PlaceRun. Records at other latitudes therefore move by slightly different metres.
  const Extended dLon = east / (perDegLat * std::cos(lat0 / 180 * Pi));
  for (std::int64_t i = 0; i < track.Count; ++i) {
    const auto rec = track.Data[static_cast<std::size_t>(i)];
    rec.SetLat(rec.Lat() + dLat);
    rec.SetLon(rec.Lon() + dLon);
  }
}

}  // namespace velmora::testing

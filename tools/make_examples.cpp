// Writes the example files in examples/: a synthetic multi-lap run of a small
// closed circuit (base.rvx), the same run displaced 7 m east and 3 m south
// with a little fix noise (target.rvx), and a course map of the circuit's two
// edges (course.pth).
//
// Everything is derived from constants and our own PRNG, never from <random>
// distributions (their output differs between standard libraries), so a rerun
// gives byte-identical files and the committed examples can be checked
// against a fresh run.
//
// Usage: make_examples OUTDIR

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/extended.h"
#include "rundata/run_record.h"
#include "rundata/run_writer.h"

namespace velmora {
namespace {

// Where the circuit's local east/north origin sits.
constexpr Extended kOriginLat = 35.3712L;
constexpr Extended kOriginLon = 138.9268L;

constexpr int kLaps = 10;
constexpr int kFixesPerSecond = 10;
constexpr Extended kFixInterval = 1.0L / kFixesPerSecond;  // seconds

// Driving limits that shape the speed profile (m/s and m/s^2).
constexpr Extended kMinSpeed = 42 / 3.6L;
constexpr Extended kMaxSpeed = 136 / 3.6L;
constexpr Extended kLateralGrip = 11;
constexpr Extended kAcceleration = 3;
constexpr Extended kBraking = 8;

// Edges of the course map, either side of the centre line (metres).
constexpr Extended kHalfWidth = 5.5L;
constexpr Extended kEdgePointSpacing = 2;

// The example target: where it lies relative to the base run, and the
// standard deviation of its fix noise per axis (metres).
constexpr Extended kTargetEast = 7;
constexpr Extended kTargetNorth = -3;
constexpr double kTargetNoise = 0.2;

// Control polygon of the centre line, metres east/north of the origin. A
// closed uniform cubic B-spline through it gives a loop with continuous
// curvature, so the speed profile has no jumps.
constexpr std::array<std::array<int, 2>, 18> kControl = {{
    {-180, -90}, {0, -90},  {180, -90}, {250, -90},  {250, -40},  {250, 10},
    {200, 10},   {150, -20}, {100, -20}, {60, 20},    {60, 70},    {20, 90},
    {-60, 90},   {-100, 40}, {-150, 40}, {-200, 90},  {-260, 90},  {-280, -90},
}};

struct Vec {
  Extended x = 0;  // east
  Extended y = 0;  // north
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Extended k, Vec a) { return {k * a.x, k * a.y}; }
Extended Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }

Extended MetresPerDegreeLat() { return Pi * EarthRadius / 180; }
Extended MetresPerDegreeLon(Extended lat) { return Pi * EarthRadius * std::cos(lat * Pi / 180) / 180; }

struct LatLon {
  Extended lat = 0;
  Extended lon = 0;
};

LatLon ToLatLon(Vec p) {
  const Extended lat = kOriginLat + p.y / MetresPerDegreeLat();
  return {lat, kOriginLon + p.x / MetresPerDegreeLon(lat)};
}

// splitmix64: small, well mixed, and the same everywhere.
class Prng {
 public:
  explicit Prng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() { return Mix(state_ += 0x9E3779B97F4A7C15ULL); }

  static std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // Uniform in (0, 1].
  double Uniform() { return (static_cast<double>(Next() >> 11) + 1) * 0x1.0p-53; }

  // Box-Muller; one of the pair is enough here.
  double Normal() {
    const double r = std::sqrt(-2 * std::log(Uniform()));
    return r * std::cos(2 * 3.14159265358979323846 * Uniform());
  }

 private:
  std::uint64_t state_;
};

// The centre line sampled densely by arc length, with the speed the driver
// can carry at each sample.
class Circuit {
 public:
  Circuit() {
    constexpr int kSamplesPerSpan = 400;
    const int n = static_cast<int>(kControl.size());
    const int samples = n * kSamplesPerSpan;
    for (int i = 0; i <= samples; ++i) {
      const int span = (i / kSamplesPerSpan) % n;
      const Extended t = static_cast<Extended>(i % kSamplesPerSpan) / kSamplesPerSpan;
      Vec d1, d2;
      const Vec p = Spline(span, t, d1, d2);
      if (i > 0) length_ += Length(p - points_.back());
      points_.push_back(p);
      arc_.push_back(length_);
      const Extended speed = Length(d1);
      curvature_.push_back(std::fabs(d1.x * d2.y - d1.y * d2.x) / (speed * speed * speed));
    }
    points_.back() = points_.front();  // close exactly
    BuildSpeedProfile();
  }

  Extended Lap() const { return length_; }
  Extended MinRadius() const { return 1 / *std::max_element(curvature_.begin(), curvature_.end()); }

  // Twice the signed area: positive when the loop runs anticlockwise.
  Extended SignedArea2() const {
    Extended sum = 0;
    for (std::size_t i = 1; i < points_.size(); ++i)
      sum += points_[i - 1].x * points_[i].y - points_[i].x * points_[i - 1].y;
    return sum;
  }

  // Position, unit left normal and speed limit at arc length s (any lap).
  void At(Extended s, Vec& point, Vec& leftNormal, Extended& speed) const {
    s = std::fmod(s, length_);
    if (s < 0) s += length_;
    const std::size_t hi = std::clamp<std::size_t>(
        std::upper_bound(arc_.begin(), arc_.end(), s) - arc_.begin(), 1, arc_.size() - 1);
    const std::size_t lo = hi - 1;
    const Extended f = (s - arc_[lo]) / (arc_[hi] - arc_[lo]);
    point = points_[lo] + f * (points_[hi] - points_[lo]);
    const std::size_t next = hi + 1 < points_.size() ? hi + 1 : 1;
    const Vec tangent = points_[next] - points_[lo];
    leftNormal = (1 / Length(tangent)) * Vec{-tangent.y, tangent.x};
    speed = speed_[lo] + f * (speed_[hi] - speed_[lo]);
  }

 private:
  // Span i of the closed uniform cubic B-spline at t in [0, 1), with its first
  // and second derivatives.
  static Vec Spline(int span, Extended t, Vec& d1, Vec& d2) {
    const int n = static_cast<int>(kControl.size());
    Vec c[4];
    for (int k = 0; k < 4; ++k) {
      const auto& q = kControl[(span + k) % n];
      c[k] = {static_cast<Extended>(q[0]), static_cast<Extended>(q[1])};
    }
    const Extended u = 1 - t;
    const Vec p = (1.0L / 6) * (u * u * u * c[0] + (3 * t * t * t - 6 * t * t + 4) * c[1] +
                                (-3 * t * t * t + 3 * t * t + 3 * t + 1) * c[2] + t * t * t * c[3]);
    d1 = 0.5L * (-u * u * c[0] + (3 * t * t - 4 * t) * c[1] + (-3 * t * t + 2 * t + 1) * c[2] + t * t * c[3]);
    d2 = u * c[0] + (3 * t - 2) * c[1] + (1 - 3 * t) * c[2] + t * c[3];
    return p;
  }

  // Corner speed from the grip, then limited by how fast the car can gain
  // speed after a corner and shed it before the next. Two rounds each way
  // carry the limits across the start line.
  void BuildSpeedProfile() {
    const std::size_t n = points_.size();
    speed_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      speed_[i] = std::clamp(std::sqrt(kLateralGrip / std::max(curvature_[i], 1e-9L)), kMinSpeed, kMaxSpeed);
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 1; i < n; ++i) {
        const Extended ds = arc_[i] - arc_[i - 1];
        speed_[i] = std::min(speed_[i], std::sqrt(speed_[i - 1] * speed_[i - 1] + 2 * kAcceleration * ds));
      }
      speed_[0] = speed_[n - 1];
    }
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = n - 1; i-- > 0;) {
        const Extended ds = arc_[i + 1] - arc_[i];
        speed_[i] = std::min(speed_[i], std::sqrt(speed_[i + 1] * speed_[i + 1] + 2 * kBraking * ds));
      }
      speed_[n - 1] = speed_[0];
    }
  }

  std::vector<Vec> points_;
  std::vector<Extended> arc_;
  std::vector<Extended> curvature_;
  std::vector<Extended> speed_;
  Extended length_ = 0;
};

constexpr Extended kTwoPi = 2 * Pi;

// The driver's line wanders a metre or so either side of the centre and the
// pace drifts by a couple of percent; the periods do not divide the lap, so
// no two laps are alike.
Extended LineOffset(Extended travelled) {
  return 1.1L * std::sin(kTwoPi * travelled / 437.3L) + 0.4L * std::sin(kTwoPi * travelled / 171.9L + 1);
}
Extended PaceFactor(Extended travelled) { return 1 + 0.02L * std::sin(kTwoPi * travelled / 2903.7L); }

Extended Altitude(const Circuit& circuit, Extended travelled) {
  const Extended phase = kTwoPi * travelled / circuit.Lap();
  return 588 + 2.5L * std::sin(phase + 0.4L) + 1.2L * std::sin(2 * phase + 2.1L);
}

// Fills the bytes the tool does not interpret, all of them non-zero and
// different from record to record and from file to file.
void FillUninterpreted(TRunDtRec& rec, std::uint64_t fileSeed, std::uint64_t index) {
  for (std::size_t i = 0; i < TRunDtRec::kSize; ++i) {
    const std::uint64_t h = Prng::Mix(fileSeed ^ (index << 8) ^ i);
    rec.Bytes[i] = static_cast<std::uint8_t>(1 + h % 255);
  }
}

std::vector<TRunDtRec> MakeBase(const Circuit& circuit) {
  // Drive the centre line with a midpoint step per fix until the laps are done.
  std::vector<Vec> fixes;
  std::vector<Extended> travelledAt;
  const Extended finish = kLaps * circuit.Lap();
  Vec point, normal;
  Extended speed;
  for (Extended s = 0; s < finish;) {
    circuit.At(s, point, normal, speed);
    fixes.push_back(point + LineOffset(s) * normal);
    travelledAt.push_back(s);
    const Extended half = s + speed * PaceFactor(s) * kFixInterval / 2;
    circuit.At(half, point, normal, speed);
    s += speed * PaceFactor(half) * kFixInterval;
  }

  // Speed and distance come from the fixes themselves, as a logger's would.
  const std::size_t n = fixes.size();
  std::vector<TRunDtRec> records(n);
  Extended dist = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) dist += Length(fixes[i] - fixes[i - 1]);
    const std::size_t before = i > 0 ? i - 1 : 0;
    const std::size_t after = i + 1 < n ? i + 1 : n - 1;
    const Extended metresPerSecond =
        Length(fixes[after] - fixes[before]) / (static_cast<Extended>(after - before) * kFixInterval);
    TRunDtRec& rec = records[i];
    FillUninterpreted(rec, 0xB45E0001ULL, i);
    const LatLon at = ToLatLon(fixes[i]);
    rec.SetTime(static_cast<double>(i) / kFixesPerSecond / 86400.0);
    rec.SetLat(at.lat);
    rec.SetLon(at.lon);
    rec.SetAlt(Altitude(circuit, travelledAt[i]));
    rec.SetSpeed(metresPerSecond * 3.6L);
    rec.SetDist(dist / 1000);
  }
  return records;
}

// The base run moved by the target offset plus fix noise, with its own
// uninterpreted bytes.
std::vector<TRunDtRec> MakeTarget(const std::vector<TRunDtRec>& base) {
  Prng noise(0x7A46E7ULL);
  std::vector<TRunDtRec> records(base.size());
  for (std::size_t i = 0; i < base.size(); ++i) {
    const TRunDtRec& from = base[i];
    TRunDtRec& rec = records[i];
    FillUninterpreted(rec, 0x7A46E70002ULL, i);
    const Extended east = kTargetEast + noise.Normal() * kTargetNoise;
    const Extended north = kTargetNorth + noise.Normal() * kTargetNoise;
    rec.SetTime(from.Time());
    rec.SetLat(from.Lat() + north / MetresPerDegreeLat());
    rec.SetLon(from.Lon() + east / MetresPerDegreeLon(from.Lat()));
    rec.SetAlt(from.Alt());
    rec.SetSpeed(from.Speed());
    rec.SetDist(from.Dist());
  }
  return records;
}

void AppendNumber(std::string& out, Extended value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                    std::chars_format::fixed, 8);
  out.append(buffer, result.ptr);
}

// One closed polyline per edge, inner edge first.
std::string MakeCourse(const Circuit& circuit) {
  const int points = static_cast<int>(std::lround(circuit.Lap() / kEdgePointSpacing));
  // Inside is on the left of an anticlockwise loop.
  const Extended leftIsInner = circuit.SignedArea2() > 0 ? 1 : -1;
  std::string out = "<course name=\"velmora example circuit\">\n";
  for (const Extended side : {leftIsInner, -leftIsInner}) {
    out += "<path>\n";
    for (int i = 0; i <= points; ++i) {
      Vec point, normal;
      Extended speed;
      circuit.At(circuit.Lap() * (i % points) / points, point, normal, speed);
      const LatLon at = ToLatLon(point + (side * kHalfWidth) * normal);
      AppendNumber(out, at.lon);
      out += ',';
      AppendNumber(out, at.lat);
      out += ",0\n";
    }
    out += "</path>\n";
  }
  return out;
}

template <typename WriteFn>
void WriteFile(const std::string& path, WriteFn write) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw IoError::FromErrno(errno);
  try {
    FdSink sink(fd);
    write(sink);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw IoError::FromErrno(errno);
}

int Run(const std::string& outDir) {
  const Circuit circuit;
  // The edges must not fold over themselves in the tightest corner.
  if (circuit.MinRadius() < 2 * kHalfWidth) {
    std::fprintf(stderr, "make_examples: corner radius %.1f m is too tight\n",
                 static_cast<double>(circuit.MinRadius()));
    return 1;
  }
  const std::vector<TRunDtRec> base = MakeBase(circuit);
  const std::vector<TRunDtRec> target = MakeTarget(base);
  const std::string course = MakeCourse(circuit);

  const auto count = static_cast<std::int64_t>(base.size());
  WriteFile(outDir + "/base.rvx", [&](ByteSink& sink) { WriteRunData(sink, count, base.data()); });
  WriteFile(outDir + "/target.rvx", [&](ByteSink& sink) { WriteRunData(sink, count, target.data()); });
  WriteFile(outDir + "/course.pth", [&](ByteSink& sink) { sink.Write(course.data(), course.size()); });

  Extended minSpeed = base.front().Speed(), maxSpeed = minSpeed;
  for (const auto& rec : base) {
    minSpeed = std::min(minSpeed, rec.Speed());
    maxSpeed = std::max(maxSpeed, rec.Speed());
  }
  std::printf("lap %.1f m, tightest radius %.1f m, %d laps, %lld fixes, %.1f s, speed %.1f-%.1f km/h\n",
              static_cast<double>(circuit.Lap()), static_cast<double>(circuit.MinRadius()), kLaps,
              static_cast<long long>(count), base.back().Time() * 86400, static_cast<double>(minSpeed),
              static_cast<double>(maxSpeed));
  return 0;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  try {
    return velmora::Run(argv[1]);
  } catch (const velmora::IoError& e) {
    std::fprintf(stderr, "make_examples: I/O error (errno %d) writing to %s\n", e.Errno(), argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_examples: %s\n", e.what());
  }
  return 1;
}

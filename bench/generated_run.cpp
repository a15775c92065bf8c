/*
 * Builds a run from one fixed lap shape and writes it block by block, so memory use does not grow
 * with the record count. The shape and the distances between its fixes are computed once; each
 * record then adds its lap's offset and the caller's shift, and turns metres into degrees.
 * Everything follows from the record's index, so equal arguments give equal fixes.
 */
#include "bench/generated_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "rundata/run_record.h"

namespace velmora::bench {

namespace {

constexpr int kFixesPerLap = 2400;
constexpr double kHz = 20;
constexpr Extended kLat0 = 35.3712L;
constexpr Extended kLon0 = 138.9268L;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Metres east and north of the circuit's centre for the fix at angle theta:
// a lobed loop, so the line turns both ways as a real circuit does.
void CircuitPoint(double theta, double& east, double& north) {
  const double r = 600 * (1 + 0.25 * std::sin(3 * theta) + 0.08 * std::cos(5 * theta));
  east = r * std::cos(theta);
  north = 0.7 * r * std::sin(theta);
}

// A small deterministic generator for the lap offsets.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The top 53 bits fit a double exactly; dividing by 2^53 gives 0 up to just below 1, stretched
// here to -1 up to just below 1.
double Unit(std::uint64_t x) { return static_cast<double>(Mix(x) >> 11) / 9007199254740992.0 * 2 - 1; }

}  // namespace

void WriteGeneratedRun(const std::string& path, std::int64_t count, Extended eastMetres, Extended northMetres) {
  const Extended latPerMetre = 180 / (EarthRadius * Pi);
  // Meridians draw together away from the equator, so at this latitude a metre east spans about
  // 1.23 times the degrees of a metre north.
  const Extended lonPerMetre = 180 / (std::cos(kLat0 / 180 * Pi) * EarthRadius * Pi);

  // One lap's shape in metres, and the step length of each fix.
  std::vector<double> east(kFixesPerLap), north(kFixesPerLap), step(kFixesPerLap);
  for (int j = 0; j < kFixesPerLap; ++j) {
    CircuitPoint(2 * 3.14159265358979323846 * j / kFixesPerLap, east[j], north[j]);
  }
  for (int j = 0; j < kFixesPerLap; ++j) {
    const int k = (j + 1) % kFixesPerLap;
    step[j] = std::hypot(east[k] - east[j], north[k] - north[j]);
  }

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open " + path);
  constexpr std::int64_t kBlock = 1 << 16;
  std::vector<TRunDtRec> block(kBlock);
  Extended dist = 0;
  double lapEast = 0;
  double lapNorth = 0;
  for (std::int64_t first = 0; first < count; first += kBlock) {
    const std::int64_t n = std::min(kBlock, count - first);
    for (std::int64_t b = 0; b < n; ++b) {
      const std::int64_t i = first + b;
      const int j = static_cast<int>(i % kFixesPerLap);
      // The offsets outlive the block loop because laps straddle blocks: the first block ends 736
      // fixes into lap 27, counted from 0.
      if (j == 0) {
        const std::uint64_t lap = static_cast<std::uint64_t>(i / kFixesPerLap);
        lapEast = 1.5 * Unit(2 * lap);
        lapNorth = 1.5 * Unit(2 * lap + 1);
      }
      TRunDtRec& rec = block[b];
      for (std::size_t k = 0; k < TRunDtRec::kSize; ++k) {
        // The low bit keeps each filler byte nonzero. The fill must come before the setters, or it
        // would overwrite their fields.
        rec.Bytes[k] = static_cast<std::uint8_t>(Mix(static_cast<std::uint64_t>(i) * 131 + k) | 1);
      }
      const Extended e = static_cast<Extended>(east[j] + lapEast) + eastMetres;
      const Extended nm = static_cast<Extended>(north[j] + lapNorth) + northMetres;
      const double theta = 2 * 3.14159265358979323846 * j / kFixesPerLap;
      // In days; counting from i + 1 gives the first fix 0.05 s instead of zero.
      rec.SetTime(static_cast<double>(i + 1) / kHz / 86400);
      rec.SetLat(kLat0 + nm * latPerMetre);
      rec.SetLon(kLon0 + e * lonPerMetre);
      rec.SetAlt(40 + 12 * std::sin(theta));
      // Metres per fix, times fixes per second, times 3.6 gives km/h: a 1.5 m step is 108.
      rec.SetSpeed(step[j] * kHz * 3.6);
      rec.SetDist(dist);
      dist += step[j];
    }
    const auto* bytes = reinterpret_cast<const char*>(block.data());
    std::size_t left = static_cast<std::size_t>(n) * TRunDtRec::kSize;
    // A single write may take only part of the block, so the rest is offered again.
    while (left > 0) {
      const ssize_t put = ::write(fd, bytes, left);
      if (put < 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        Fail("write " + path);
      }
      bytes += put;
      left -= static_cast<std::size_t>(put);
    }
  }
  if (::close(fd) != 0) Fail("close " + path);
}

}  // namespace velmora::bench

// The course drawn straight into the pixels, on every core, as copies of
// the pen's kept segments: exactly the pixels of the same course drawn
// through the canvas's line-tos alone, the first time (nothing kept yet)
// and after, with the paths' layout and without.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/image_canvas.h"
#include "course/course_map.h"
#include "course/path_layout.h"
#include "image_compare.h"
#include "table_row.h"
#include "vector_units.h"
#include "view/map_paint.h"

namespace velmora::testing {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr Extended kMinLat = 35;
constexpr Extended kMinLon = 139;
constexpr Extended kSide = 1.0L / 64;

// A canvas that hides the pixels behind it: the course goes through the
// line-tos.
class TLineTosOnly : public TCanvas {
 public:
  explicit TLineTosOnly(TCanvas& inner) : inner_(inner) {}
  void SetPen(const TPen& pen) override { inner_.SetPen(pen); }
  void MoveTo(TPixel to) override { inner_.MoveTo(to); }
  void LineTo(TPixel to) override { inner_.LineTo(to); }
  void FrameRect(int x1, int y1, int x2, int y2, TColor color) override { inner_.FrameRect(x1, y1, x2, y2, color); }

 private:
  TCanvas& inner_;
};

QImage Painted(const TPaths& paths, const TProjection& projection, bool intoPixels,
              const TPathLayout* layout = nullptr) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  TImageCanvas canvas(image);
  if (intoPixels) {
    DrawCourse(canvas, projection, paths, layout);
  } else {
    TLineTosOnly lineTos(canvas);
    DrawCourse(lineTos, projection, paths);
  }
  canvas.Flush();
  return image;
}

// A point a fraction of the extent's side from its corner (beyond it for
// fractions outside 0..1).
TPathPt At(double north, double east) { return TPathPt{kMinLat + kSide / 2 * north, kMinLon + kSide * east}; }

// Laps of a loop around the extent, each a little off the one before; a
// loop of radius beyond 0.5 runs out past the surface's edges and back.
TPaths Laps(int points, int perPath, double north = 0.4, double east = 0.45, int perLap = 997) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> jitter(-0.002, 0.002);
  TPaths paths;
  for (int i = 0; i < points; ++i) {
    if (i % perPath == 0) paths.emplace_back();
    const double a = 6.283185307179586 * (i % perLap) / perLap;
    paths.back().Points.push_back(
        At(0.5 + north * std::sin(a) + jitter(random), 0.5 + east * std::cos(a)));
  }
  return paths;
}

// A walk of short steps with long jumps now and then, and, where asked,
// points without a pixel and paths of none or one point between.
TPaths Walk(int points, bool lifts, double jumpEvery) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> step(-0.01, 0.01);
  std::uniform_real_distribution<double> anywhere(-0.1, 1.1);
  std::uniform_real_distribution<double> chance(0, 1);
  TPaths paths(1);
  double north = 0.5;
  double east = 0.5;
  for (int i = 0; i < points; ++i) {
    if (chance(random) < jumpEvery) {
      north = anywhere(random);
      east = anywhere(random);
    } else {
      north = std::clamp(north + step(random), -0.05, 1.05);
      east = std::clamp(east + step(random), -0.05, 1.05);
    }
    if (lifts && chance(random) < 0.001) {
      paths.back().Points.push_back(TPathPt{std::numeric_limits<Extended>::quiet_NaN(), kMinLon});
    } else if (lifts && chance(random) < 0.0005) {
      paths.emplace_back();
      if (chance(random) < 0.5) paths.back().Points.push_back(At(north, east));
      paths.emplace_back();
    }
    paths.back().Points.push_back(At(north, east));
  }
  return paths;
}

TPaths PairsEverywhere(int pairs) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> anywhere(-0.1, 1.1);
  std::uniform_real_distribution<double> step(-0.02, 0.02);
  TPaths paths;
  for (int i = 0; i < pairs; ++i) {
    const double north = anywhere(random);
    const double east = anywhere(random);
    paths.push_back(TPathRec{2, {At(north, east), At(north + step(random), east + step(random))}});
  }
  return paths;
}

// A walk of short steps, end to end in paths whose sizes lengthOf draws.
TPaths WalkInPaths(int points, unsigned seed, const std::function<int(std::mt19937&)>& lengthOf) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> step(-0.01, 0.01);
  TPaths paths;
  double north = 0.5;
  double east = 0.5;
  for (int i = 0; i < points;) {
    paths.emplace_back();
    for (int n = lengthOf(random); n > 0 && i < points; --n, ++i) {
      north = std::clamp(north + step(random), -0.05, 1.05);
      east = std::clamp(east + step(random), -0.05, 1.05);
      paths.back().Points.push_back(At(north, east));
    }
  }
  return paths;
}

// The paths written as a course map's text and read back as a load reads
// them: short paths' points end to end in the reader's slabs, where the
// layout finds them.
TPaths AsRead(const TPaths& made) {
  std::string text;
  char line[64];
  for (const TPathRec& path : made) {
    text += "<path>\n";
    for (const TPathPt& point : path.Points) {
      std::snprintf(line, sizeof line, "%.12Lf,%.12Lf\n", point.Lon, point.Lat);
      text += line;
    }
    text += "</path>\n";
  }
  TPaths read;
  ParseCourseMap(text, read);
  return read;
}

// Paths of every length up to a few blocks' worth: some copied side by side
// for the projection, some projected where they lie.
TPaths MixedLengths(int points) {
  return WalkInPaths(points, 11, [](std::mt19937& random) { return std::uniform_int_distribution<int>(1, 140)(random); });
}

// Thousands of paths, most of a few points, some of hundreds and some
// empty: more paths than the shares' sample, so the shares are cut where
// the sample guesses, not where the points are even.
TPaths Uneven(int points) {
  return WalkInPaths(points, 23, [](std::mt19937& random) {
    return random() % 10 == 0 ? std::uniform_int_distribution<int>(50, 500)(random)
                              : std::uniform_int_distribution<int>(0, 3)(random);
  });
}

// Few short paths of every length, each somewhere else, so that a segment
// left out or drawn where none is shows: each path's segments are the only
// ones near them. Their points lie end to end in memory or not, as they
// were made.
TPaths Scattered(int points) {
  std::mt19937 random(19);
  std::uniform_int_distribution<int> length(1, 60);
  std::uniform_real_distribution<double> anywhere(0.05, 0.95);
  std::uniform_real_distribution<double> step(-0.012, 0.012);
  TPaths paths;
  for (int i = 0; i < points;) {
    double north = anywhere(random);
    double east = anywhere(random);
    const int n = std::min(length(random), points - i);
    TPathRec& path = paths.emplace_back();
    if (random() % 2) path.Points.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k, ++i) {
      north += step(random);
      east += step(random);
      path.Points.push_back(At(north, east));
    }
  }
  return paths;
}

// Short and long paths zig-zagging along lines across the surface at
// ZoomedFar, their points from a few pixels to far beyond 32 bits of pixels
// away (a pixel there is about 2.5e-11 of the extent's side).
TPaths Spokes(int paths) {
  std::mt19937 random(13);
  std::uniform_real_distribution<double> angle(0, 6.283185307179586);
  std::uniform_real_distribution<double> offset(-5e-9, 5e-9);
  std::uniform_real_distribution<double> exponent(-10, -0.5);
  std::uniform_int_distribution<int> pick(0, 2);
  TPaths spokes;
  for (int i = 0; i < paths; ++i) {
    const double a = angle(random);
    const double side = offset(random);
    const int points = std::array{2, 3, 90}[static_cast<std::size_t>(pick(random))];
    spokes.emplace_back();
    for (int k = 0; k < points; ++k) {
      const double r = (k % 2 == 0 ? 1 : -1) * std::pow(10.0, exponent(random));
      spokes.back().Points.push_back(
          At(0.5 + side * std::cos(a) + r * std::sin(a), 0.5 - side * std::sin(a) + r * std::cos(a)));
    }
  }
  return spokes;
}

TProjection Fitted() { return TProjection(TViewExtent{kMinLat, kMinLat + kSide / 2, kMinLon, kMinLon + kSide}, kMinLat, kWidth, kHeight); }

TProjection Zoomed() {
  TProjection projection = Fitted();
  projection.ZoomTo(projection.MetresPerPixel() / 40, kMinLat + kSide / 4, kMinLon + kSide / 2);
  return projection;
}

TProjection ZoomedFar() {
  TProjection projection = Fitted();
  projection.ZoomTo(projection.MetresPerPixel() / 1e8, kMinLat + kSide / 4, kMinLon + kSide / 2);
  return projection;
}

struct CourseRasterCase {
  const char* name;
  std::function<TPaths()> paths;
  std::function<TProjection()> projection;
};

class CourseRasterTable : public ::testing::TestWithParam<CourseRasterCase> {};

TEST_P(CourseRasterTable, SamePixelsAsTheLineTos) {
  const CourseRasterCase& c = GetParam();
  const TPaths paths = c.paths();
  const TProjection projection = c.projection();
  const QImage expected = Painted(paths, projection, false);
  QImage blank(kWidth, kHeight, QImage::Format_RGB32);
  blank.fill(Qt::white);
  ASSERT_NE(expected, blank) << "the case draws nothing, so it tests nothing";
  // Twice: the segments are kept during the first paint. On every vector
  // path, each sorting the segments its own way.
  const TPathLayout layout(paths);
  for (TVectorUnit unit : UnitsOfThisProcessor()) {
    const UnitChoice choice(unit);
    EXPECT_EQ(DifferingPixels(Painted(paths, projection, true), expected), 0) << NameOf(unit);
    EXPECT_EQ(DifferingPixels(Painted(paths, projection, true), expected), 0) << NameOf(unit);
    EXPECT_EQ(DifferingPixels(Painted(paths, projection, true, &layout), expected), 0) << NameOf(unit) << ", laid out";
  }
}

INSTANTIATE_TEST_SUITE_P(
    DrawCourse, CourseRasterTable,
    ::testing::Values(CourseRasterCase{"laps of one long path", [] { return Laps(300000, 300000); }, Fitted},
                      CourseRasterCase{"laps in four paths", [] { return Laps(300000, 75001); }, Fitted},
                      CourseRasterCase{"laps out past the edges in steps of a pixel",
                                       [] { return Laps(300000, 300000, 0.85, 0.85, 3001); }, Fitted},
                      CourseRasterCase{"two-point paths", [] { return PairsEverywhere(150000); }, Fitted},
                      CourseRasterCase{"two-point paths as read", [] { return AsRead(PairsEverywhere(150000)); }, Fitted},
                      CourseRasterCase{"walk with jumps", [] { return Walk(250000, false, 0.01); }, Fitted},
                      CourseRasterCase{"walk of mostly jumps", [] { return Walk(200000, false, 0.6); }, Fitted},
                      CourseRasterCase{"pen lifts and tiny paths", [] { return Walk(250000, true, 0.002); }, Fitted},
                      CourseRasterCase{"zoomed in", [] { return Walk(250000, true, 0.01); }, Zoomed},
                      CourseRasterCase{"a few points", [] { return Walk(40, true, 0.2); }, Fitted},
                      CourseRasterCase{"paths of every length", [] { return MixedLengths(250000); }, Fitted},
                      CourseRasterCase{"many paths of uneven lengths", [] { return Uneven(250000); }, Fitted},
                      CourseRasterCase{"many paths of uneven lengths as read", [] { return AsRead(Uneven(250000)); }, Fitted},
                      CourseRasterCase{"few scattered paths of every length", [] { return Scattered(2500); }, Fitted},
                      CourseRasterCase{"zoomed far, ends beyond 32 bits", [] { return Spokes(40); }, ZoomedFar}),
    RowName<CourseRasterCase>);

}  // namespace
}  // namespace velmora::testing

// A track drawn straight into a raster, on several threads and with repeated
// segments skipped, gives exactly the pixels of its line-tos drawn one by
// one, and every fix but the last of each stretch shows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "raster_canvas.h"
#include "test_files.h"
#include "view/map_paint.h"
#include "view/raster.h"
#include "vector_units.h"

namespace velmora {
namespace {

constexpr int kWidth = 854;
constexpr int kHeight = 562;
constexpr std::uint32_t kPaper = 0xFFFFFFFF;

// The reference: each line-to drawn by itself, in order.
class LineByLineCanvas : public testing::RasterCanvas {
 public:
  LineByLineCanvas() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, kPaper) {
    raster_ = TRaster{pixels_.data(), kWidth, kHeight, kWidth};
  }
  const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
  std::uint32_t At(TPixel p) const { return pixels_[static_cast<std::size_t>(p.Y) * kWidth + p.X]; }

 protected:
  std::vector<std::uint32_t> pixels_;
};

// The same canvas offering its pixels: tracks go the direct way.
class DirectCanvas : public LineByLineCanvas {
 public:
  const TRaster* Raster() const override { return &raster_; }
};

// A square extent of 0.01 degrees at the equator on the designed surface:
// 512 x 512 pixels from (171, 25).
const TProjection& View() {
  static const TProjection projection(TViewExtent{0, 0.01L, 0, 0.01L}, 0, kWidth, kHeight);
  return projection;
}

// The ground point at (fractional) pixel position x, y of View().
TRunDtRec FixAt(int index, double x, double y) {
  const TProjection& p = View();
  const Extended lon = p.MinLon() + (x - p.X0() + 0.5) / p.PxW() * p.DLon();
  const Extended lat = p.MinLat() + (p.Y0() + p.PxH() - y + 0.5) / p.PxH() * p.DLat();
  return testing::MakeRecord(index, lat, lon);
}

struct TrackCase {
  const char* name;
  std::vector<TRunDtRec> (*make)();
  const TProjection& (*view)() = View;
};
// Named by its row, in test names and failure messages.
void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }

// A random walk of short and long steps over and beyond the surface, with
// unprojectable fixes that lift the pen.
std::vector<TRunDtRec> RandomWalk() {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> step(-6, 6);
  std::uniform_real_distribution<double> jump(-300, 300);
  std::vector<TRunDtRec> records;
  double x = 400, y = 280;
  for (int i = 0; i < 300000; ++i) {
    const bool far = i % 97 == 0;
    x += far ? jump(random) : step(random);
    y += far ? jump(random) : step(random);
    x = std::clamp(x, -200.0, 1050.0);
    y = std::clamp(y, -200.0, 760.0);
    records.push_back(FixAt(i, x, y));
    if (i % 5003 == 0) records.back().SetLat(std::numeric_limits<Extended>::quiet_NaN());
    if (i % 7001 == 0) records.back().SetLon(1e30L);  // beyond the 32-bit pixel range
  }
  return records;
}

// Laps of a circuit, each a little off the others, with fixes far apart:
// long segments met again and again.
std::vector<TRunDtRec> Laps() {
  std::vector<TRunDtRec> records;
  for (int i = 0; i < 200000; ++i) {
    const double angle = 2 * M_PI * (i % 40) / 40;
    const double wobble = (i / 40) % 3;
    records.push_back(FixAt(i, 427 + (230 + wobble) * std::cos(angle), 281 + (230 + wobble) * std::sin(3 * angle)));
  }
  return records;
}

// Out and back between two places, every fix a hairpin's tip, over every
// split of the records between threads.
std::vector<TRunDtRec> Hairpins() {
  std::vector<TRunDtRec> records;
  for (int i = 0; i < 150001; ++i) {
    const int lane = i / 2 % 200;
    records.push_back(i % 2 ? FixAt(i, 700 - lane, 100 + lane) : FixAt(i, 200 + lane, 480 - lane));
  }
  return records;
}

// A fitted view away from the equator and the meridian, where the
// projection settles fixes in fixed point and sorts their segments as it
// goes.
const TProjection& CircuitView() {
  static const TProjection projection(TViewExtent{35.36L, 35.3735L, 138.92L, 138.937L}, 35.36L, kWidth, kHeight);
  return projection;
}

// A spiral on CircuitView(), under a pixel a fix, that never comes back
// over itself: a fix left out anywhere shows. Every 61st fix jumps off it
// and the next comes back, and now and then a fix has no pixel.
std::vector<TRunDtRec> CircuitSpiral() {
  std::vector<TRunDtRec> records;
  for (int i = 0; i < 200000; ++i) {
    const double angle = 2 * M_PI * i / 1500;
    const double radius = 20 + 0.0012 * i + (i % 61 == 0 ? 5 + i % 37 : 0);
    Extended lat = 0;
    Extended lon = 0;
    CircuitView().GroundAt(427 + radius * std::cos(angle), 281 + radius * std::sin(angle), lat, lon);
    records.push_back(testing::MakeRecord(i, lat, lon));
    if (i % 3001 == 0) records.back().SetLon(std::numeric_limits<Extended>::quiet_NaN());
  }
  return records;
}

// Where the zoomed views are centred, in View()'s pixels.
constexpr double kZoomX = 427.3;
constexpr double kZoomY = 281.7;

// View() zoomed in about (kZoomX, kZoomY).
const TProjection& ZoomedBy(Extended zoom) {
  static std::map<Extended, TProjection> views;
  auto [it, added] = views.try_emplace(zoom, View());
  if (added) {
    TProjection& p = it->second;
    Extended lat, lon;
    View().GroundAt(kZoomX + 0.5, kZoomY - 0.5, lat, lon);  // where FixAt(kZoomX, kZoomY) lies
    EXPECT_TRUE(p.ZoomTo(p.MetresPerPixel() / zoom, lat, lon));
  }
  return it->second;
}
const TProjection& Zoomed1e3() { return ZoomedBy(1e3L); }
const TProjection& Zoomed1e8() { return ZoomedBy(1e8L); }

// Zoomed in by `zoom`: fixes on or near the surface joined to fixes far off
// it, a good part beyond the 32-bit range, and pairs of far fixes whose
// line crosses the surface.
std::vector<TRunDtRec> Spokes(double zoom) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> onSurface(-0.7, 0.7);
  std::uniform_real_distribution<double> anywhere(-300, 300);
  std::vector<TRunDtRec> records;
  for (int i = 0; i < 400; ++i) {
    const double fx = anywhere(random), fy = anywhere(random);
    switch (i % 4) {
      case 0:
      case 2:
        records.push_back(FixAt(i, kZoomX + onSurface(random) * kWidth / zoom, kZoomY + onSurface(random) * kHeight / zoom));
        break;
      case 1:
        records.push_back(FixAt(i, kZoomX + fx, kZoomY + fy));
        break;
      case 3:  // and straight on through the centre, to the other side
        records.push_back(FixAt(i, kZoomX + fx, kZoomY + fy));
        records.push_back(FixAt(i, kZoomX - fx + onSurface(random) / zoom, kZoomY - fy + onSurface(random) / zoom));
        break;
    }
  }
  return records;
}
std::vector<TRunDtRec> Spokes1e3() { return Spokes(1e3); }
std::vector<TRunDtRec> Spokes1e8() { return Spokes(1e8); }

class TrackRasterTest : public ::testing::TestWithParam<TrackCase> {};

// Draws the row's track both ways; counts the pixels that differ and those
// the line-tos drew.
void CompareWithLineTos(const TrackCase& c, std::size_t& differing, std::size_t& drawn) {
  const TLapDtRec track = testing::TrackOf(c.make());
  LineByLineCanvas reference;
  DirectCanvas direct;
  DrawTrackLine(reference, c.view(), track, 0xFF0000);
  DrawTrackLine(direct, c.view(), track, 0xFF0000);
  differing = 0;
  drawn = 0;
  for (std::size_t i = 0; i < reference.Pixels().size(); ++i) {
    differing += reference.Pixels()[i] != direct.Pixels()[i];
    drawn += reference.Pixels()[i] != kPaper;
  }
}

TEST_P(TrackRasterTest, SamePixelsAsItsLineTosOneByOne) {
  for (TVectorUnit unit : testing::UnitsOfThisProcessor()) {
    const testing::UnitChoice choice(unit);
    std::size_t differing, drawn;
    CompareWithLineTos(GetParam(), differing, drawn);
    EXPECT_EQ(differing, 0u) << testing::NameOf(unit);
  }
}

// Zoomed in, few fixes lie on the surface, but their lines cross it.
class ZoomedTrackRasterTest : public TrackRasterTest {};

TEST_P(ZoomedTrackRasterTest, SamePixelsAsItsLineTosOneByOne) {
  for (TVectorUnit unit : testing::UnitsOfThisProcessor()) {
    const testing::UnitChoice choice(unit);
    std::size_t differing, drawn;
    CompareWithLineTos(GetParam(), differing, drawn);
    EXPECT_EQ(differing, 0u) << testing::NameOf(unit);
    EXPECT_GT(drawn, 1000u);
  }
}

INSTANTIATE_TEST_SUITE_P(Tracks, ZoomedTrackRasterTest,
                         ::testing::Values(TrackCase{"SpokesZoomed1e3", Spokes1e3, Zoomed1e3},
                                           TrackCase{"SpokesZoomed1e8", Spokes1e8, Zoomed1e8}),
                         [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

TEST_P(TrackRasterTest, EveryFixButTheLastOfEachStretchIsDrawn) {
  const TLapDtRec track = testing::TrackOf(GetParam().make());
  DirectCanvas direct;
  const TProjection& view = GetParam().view();
  DrawTrackLine(direct, view, track, 0xFF0000);
  const TRaster* raster = direct.Raster();
  int checked = 0;
  int missing = 0;
  TPixel pixel;
  for (std::int64_t i = 0; i + 1 < track.Count; ++i) {
    const TRunDtRec& r = track.Data[i];
    const TRunDtRec& next = track.Data[i + 1];
    TPixel after;
    // A fix starts a segment when it and the next have pixels, not the same.
    if (!view.Project(r.Lat(), r.Lon(), pixel) || !view.Project(next.Lat(), next.Lon(), after)) continue;
    if (pixel == after || !raster->Contains(pixel)) continue;
    ++checked;
    missing += direct.At(pixel) != TRaster::PixelOf(0xFF0000);
  }
  EXPECT_GT(checked, 1000);
  EXPECT_EQ(missing, 0);
}

INSTANTIATE_TEST_SUITE_P(Tracks, TrackRasterTest,
                         ::testing::Values(TrackCase{"RandomWalk", RandomWalk}, TrackCase{"Laps", Laps},
                                           TrackCase{"Hairpins", Hairpins},
                                           TrackCase{"CircuitSpiral", CircuitSpiral, CircuitView}),
                         [](const ::testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

TEST(TrackRaster, TheLastFixAndLoneFixesDrawNothing) {
  // Two fixes west: the first pixel is drawn, the second not; a fix alone
  // between two without pixels draws nothing.
  std::vector<TRunDtRec> records = {FixAt(0, 300, 200), FixAt(1, 290, 200), FixAt(2, 0, 0), FixAt(3, 500, 300),
                                    FixAt(4, 0, 0)};
  records[2].SetLat(std::numeric_limits<Extended>::quiet_NaN());
  records[4].SetLon(std::numeric_limits<Extended>::infinity());
  DirectCanvas direct;
  DrawTrackLine(direct, View(), testing::TrackOf(records), 0x000000);
  TPixel first, second, alone;
  ASSERT_TRUE(View().Project(records[0].Lat(), records[0].Lon(), first));
  ASSERT_TRUE(View().Project(records[1].Lat(), records[1].Lon(), second));
  ASSERT_TRUE(View().Project(records[3].Lat(), records[3].Lon(), alone));
  EXPECT_EQ(direct.At(first), TRaster::PixelOf(0x000000));
  EXPECT_EQ(direct.At(second), kPaper);
  EXPECT_EQ(direct.At(alone), kPaper);
  std::size_t drawn = 0;
  for (std::uint32_t p : direct.Pixels()) drawn += p != kPaper;
  EXPECT_EQ(drawn, static_cast<std::size_t>(first.X - second.X));
}

}  // namespace
}  // namespace velmora

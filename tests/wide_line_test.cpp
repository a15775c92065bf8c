// The course map's wide round pen: whatever way the canvas draws a
// polyline, the pixels are exactly those QPainter fills for the same
// polyline in one drawPolyline call, aliased.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/image_canvas.h"
#include "image_compare.h"
#include "view/canvas.h"

namespace velmora::testing {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr TColor kColor = 0xE8E8E8;

using Polyline = std::vector<TPixel>;

QImage Blank() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// What QPainter alone draws: each polyline in one call.
QImage ByQPainter(const std::vector<Polyline>& lines, int width) {
  QImage image = Blank();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(QColor::fromRgb(kColor));
  pen.setWidth(width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  for (const Polyline& line : lines) {
    std::vector<QPoint> points;
    for (TPixel p : line) points.emplace_back(static_cast<int>(p.X), static_cast<int>(p.Y));
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
  return image;
}

QImage ByCanvas(const std::vector<Polyline>& lines, int width) {
  QImage image = Blank();
  {
    TImageCanvas canvas(image);
    canvas.SetPen(TPen{kColor, width, true});
    for (const Polyline& line : lines) {
      canvas.MoveTo(line.front());
      for (std::size_t i = 1; i < line.size(); ++i) canvas.LineTo(line[i]);
    }
  }
  return image;
}

// A walk of count steps from start, each at most maxStep pixels along
// either axis and never of no length; now and then it goes back over the
// segment before, as laps of a course map do.
Polyline Walk(std::uint32_t seed, int count, int maxStep, TPixel start) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> step(-maxStep, maxStep);
  Polyline line{start};
  while (static_cast<int>(line.size()) <= count) {
    const TPixel last = line.back();
    TPixel next{last.X + step(random), last.Y + step(random)};
    if (line.size() >= 2 && random() % 5 == 0) next = line[line.size() - 2];
    if (!(next == last)) line.push_back(next);
  }
  return line;
}

// Laps of a closed loop, each a pixel or so off the one before.
Polyline Laps(int laps) {
  std::mt19937 random(7);
  Polyline line;
  for (int lap = 0; lap < laps; ++lap) {
    const int jx = static_cast<int>(random() % 3) - 1;
    const int jy = static_cast<int>(random() % 3) - 1;
    for (int i = 0; i < 60; ++i) {
      const double a = 6.283185307179586 * i / 60;
      const TPixel p{80 + jx + static_cast<std::int64_t>(50 * std::cos(a)),
                     60 + jy + static_cast<std::int64_t>(35 * std::sin(2 * a))};
      if (line.empty() || !(p == line.back())) line.push_back(p);
    }
  }
  return line;
}

struct WideLineCase {
  const char* name;
  std::vector<Polyline> lines;
  int width = 5;
};
void PrintTo(const WideLineCase& c, std::ostream* os) { *os << c.name; }

class WideLineTest : public ::testing::TestWithParam<WideLineCase> {};

TEST_P(WideLineTest, SamePixelsAsQPainter) {
  const WideLineCase& c = GetParam();
  const QImage expected = ByQPainter(c.lines, c.width);
  ASSERT_NE(expected, Blank()) << "the case draws nothing, so it tests nothing";
  EXPECT_EQ(DifferingPixels(ByCanvas(c.lines, c.width), expected), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Polylines, WideLineTest,
    ::testing::Values(
        WideLineCase{"OneShortSegment", {{{40, 40}, {43, 41}}}},
        WideLineCase{"EveryDirectionOfOnePixel",
                     {{{50, 50}, {51, 50}, {52, 51}, {52, 52}, {51, 53}, {50, 53}, {49, 52}, {49, 51}, {50, 50}}}},
        WideLineCase{"ShortSteps", {Walk(1, 400, 3, {80, 60})}},
        WideLineCase{"StepsUpToTheKeptReach", {Walk(2, 200, 32, {80, 60})}},
        WideLineCase{"StepsBeyondTheKeptReach", {Walk(3, 60, 90, {80, 60})}},
        WideLineCase{"RetracedLaps", {Laps(12)}},
        WideLineCase{"AcrossEdgesAndCorners",
                     {{{-3, -2}, {2, 1}, {5, -4}, {158, 2}, {162, -1}, {157, 118}, {161, 123}, {2, 121}, {-2, 117}}}},
        WideLineCase{"FromFarOffToInside", {{{-5000, 60}, {-4990, 61}, {-20, 60}, {-10, 62}, {10, 60}, {30, 70}}}},
        WideLineCase{"BackAndForthOnOneSegment", {{{60, 60}, {62, 61}, {60, 60}, {62, 61}, {60, 60}}}},
        WideLineCase{"ManyTwoPointPaths",
                     {{{10, 10}, {12, 11}}, {{12, 11}, {14, 15}}, {{100, 100}, {101, 99}}, {{20, 90}, {60, 91}}}},
        WideLineCase{"WiderPen", {Walk(4, 150, 6, {80, 60})}, 9}),
    [](const ::testing::TestParamInfo<WideLineCase>& info) { return std::string(info.param.name); });

// Many random walks, short steps mostly, each compared whole.
TEST(WideLine, RandomWalksMatchQPainter) {
  for (std::uint32_t seed = 100; seed < 160; ++seed) {
    const int maxStep = seed % 3 == 0 ? 40 : 1 + static_cast<int>(seed % 4);
    const Polyline line = Walk(seed, 80, maxStep, {static_cast<std::int64_t>(seed % kWidth), 60});
    EXPECT_EQ(DifferingPixels(ByCanvas({line}, 5), ByQPainter({line}, 5)), 0) << "seed " << seed;
  }
}

}  // namespace
}  // namespace velmora::testing

#include "view/scale_bar.h"

#include <cmath>

namespace velmora {

namespace {

constexpr int kLongest = 150;
constexpr int kLeft = 8;
constexpr int kFromBottom = 8;  // the bar's row, counted up from the bottom row
constexpr int kTick = 4;
constexpr int kLabelGap = 6;
constexpr int kLabelRise = 10;  // the label cell's top above the bar's row

std::string LengthText(long double metres) {
  struct Unit {
    long double metres;
    const char* name;
  };
  static constexpr Unit kUnits[] = {{1000, "km"}, {1, "m"}, {0.01L, "cm"}, {0.001L, "mm"}};
  // The largest unit the length is a whole number of; its 1, 2 or 5 is
  // that number up to rounding.
  for (const Unit& unit : kUnits) {
    const long double count = metres / unit.metres;
    if (count > 0.999L || &unit == &kUnits[std::size(kUnits) - 1]) {
      return std::to_string(std::llround(count)) + " " + unit.name;
    }
  }
  return {};
}

}  // namespace

TScaleBar ScaleBarFor(Extended metresPerPixel) {
  TScaleBar bar;
  if (!std::isfinite(metresPerPixel) || !(metresPerPixel > 0)) return bar;
  const long double longest = kLongest * metresPerPixel;
  long double power = std::pow(10.0L, std::floor(std::log10(longest)));
  // log10 may land a hair either side of a whole power.
  if (power > longest) power /= 10;
  if (power * 10 <= longest) power *= 10;
  long double metres = power;
  for (const int step : {5, 2}) {
    if (step * power <= longest) {
      metres = step * power;
      break;
    }
  }
  bar.Length = static_cast<int>(std::lround(metres / metresPerPixel));
  if (bar.Length < 1) return bar;
  bar.Shown = true;
  bar.Label = LengthText(metres);
  return bar;
}

void DrawScaleBar(TCanvas& canvas, int height, const TScaleBar& bar) {
  if (!bar.Shown) return;
  const int y = height - 1 - kFromBottom;
  const int right = kLeft + bar.Length;
  canvas.SetPen(TPen{kScaleBarColor, 1, false});
  canvas.MoveTo(TPixel{kLeft, y - kTick});
  canvas.LineTo(TPixel{kLeft, y});
  canvas.LineTo(TPixel{right, y});
  canvas.LineTo(TPixel{right, y - kTick - 1});
  canvas.TextOut(right + kLabelGap, y - kLabelRise, bar.Label, kScaleBarColor);
}

}  // namespace velmora

// The scale bar in the surface's bottom-left corner: what a length on the
// screen is worth on the ground.
#pragma once

#include <string>

#include "common/extended.h"
#include "view/canvas.h"

namespace velmora {

inline constexpr TColor kScaleBarColor = 0x404040;

struct TScaleBar {
  bool Shown = false;
  int Length = 0;     // pixels
  std::string Label;  // "10 cm", "2 m", "500 m", "1 km"
};

// The longest round ground length (1, 2 or 5 times a power of ten) that is
// at most 150 pixels long at this scale; the next one up is at most 2.5
// times as long, so it is always more than 60. Not shown for a scale that
// is not a positive finite number.
TScaleBar ScaleBarFor(Extended metresPerPixel);

// The bar, with end ticks, along the bottom of a width x height surface
// from its left edge, and its label to the right of it: within the margin
// the grid area always leaves there.
void DrawScaleBar(TCanvas& canvas, int height, const TScaleBar& bar);

}  // namespace velmora

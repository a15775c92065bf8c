// Pictures compared pixel for pixel.
#pragma once

#include <QImage>

namespace velmora::testing {

// How many pixels differ between two pictures; all of them when the sizes
// differ.
inline int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  return differing;
}

}  // namespace velmora::testing

/*
 * Turns the grid, course paths and a track into canvas calls or, where the canvas exposes a
 * raster, into direct pixel writes. On the canvas route, paths and tracks go through a line feeder
 * that projects each point and decides between moving the pen and drawing. The course needs both a
 * raster and stamps for its fast route, while the track needs only a raster. FillGrid replaces the
 * whole surface, so it has to run before any other layer.
 */
#include "view/map_paint.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "view/course_raster.h"
#include "view/raster.h"
#include "view/track_raster.h"

namespace velmora {

namespace {

// Feeds projected points to the canvas as one line. The pen lifts over a
// point that has no pixel, and a point on the same pixel as the one before
// draws nothing, so it is not sent: long runs stay cheap to draw.
class TLineFeeder {
 public:
  explicit TLineFeeder(TCanvas& canvas, const TProjection& projection)
      : canvas_(canvas), projection_(projection) {}

  // Points on pixels (5,5), (5,5), (6,5) give one MoveTo and one LineTo. Only neighbours are
  // compared, so a later return to a pixel is still sent.
  void Point(Extended lat, Extended lon) {
    TPixel pixel;
    if (!projection_.Project(lat, lon, pixel)) {
      penDown_ = false;
      return;
    }
    if (!penDown_) {
      canvas_.MoveTo(pixel);
      penDown_ = true;
    } else if (!(pixel == last_)) {
      canvas_.LineTo(pixel);
    }
    // Meaningful only while the pen is down; after a lift the next point moves without comparing.
    last_ = pixel;
  }

 private:
  TCanvas& canvas_;
  const TProjection& projection_;
  bool penDown_ = false;
  TPixel last_;
};

}  // namespace

void DrawGrid(TCanvas& canvas, const TGridArea& grid) {
  const int right = grid.offX + grid.gw;
  const int bottom = grid.offY + grid.gh;
  canvas.FrameRect(grid.offX, grid.offY, right, bottom, kGridColor);
  canvas.SetPen(TPen{kGridColor, 1, false});
  for (int x = grid.offX + kGridCell; x < right; x += kGridCell) {
    canvas.MoveTo(TPixel{x, grid.offY});
    canvas.LineTo(TPixel{x, bottom});
  }
  for (int y = grid.offY + kGridCell; y < bottom; y += kGridCell) {
    canvas.MoveTo(TPixel{grid.offX, y});
    canvas.LineTo(TPixel{right, y});
  }
}

bool FillGrid(const TRaster& raster, const TGridArea& grid, int most) {
  // GridArea can go negative: a width of 30 gives gw = -16. Checking the raster's size here also
  // keeps a negative width from becoming a huge size_t below.
  if (grid.gw <= 0 || grid.gh <= 0 || raster.Width <= 0 || raster.Height <= 0) return false;
  const int right = grid.offX + grid.gw;
  const int bottom = grid.offY + grid.gh;
  const std::uint32_t white = TRaster::PixelOf(kWhite);
  const std::uint32_t line = TRaster::PixelOf(kGridColor);
  const auto width = static_cast<std::size_t>(raster.Width);
  auto inside = [&](int x) { return x >= 0 && x < raster.Width; };
  // The three kinds of row: outside the area, a row of the frame or a line
  // across, and a row between those that the columns cross.
  std::vector<std::uint32_t> paper(width, white);
  std::vector<std::uint32_t> across(width, white);
  std::vector<std::uint32_t> crossed(width, white);
  for (int x = std::max(grid.offX, 0); x < std::min(right, raster.Width); ++x) across[static_cast<std::size_t>(x)] = line;
  for (int x = grid.offX; x < right; x += kGridCell) {
    if (inside(x)) crossed[static_cast<std::size_t>(x)] = line;
  }
  // The width is a multiple of the cell, so the loop stops short of the right edge: with offX 32
  // and gw 736 it marks 32 to 752, and the frame's last column is 767.
  if (inside(right - 1)) crossed[static_cast<std::size_t>(right - 1)] = line;
  // The bands share the three row patterns, which are only read from here on.
  ForRowBands(raster.Height, width * sizeof(std::uint32_t), most, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const bool inArea = y >= grid.offY && y < bottom;
      const bool isAcross = inArea && ((y - grid.offY) % kGridCell == 0 || y == bottom - 1);
      const std::vector<std::uint32_t>& row = !inArea ? paper : isAcross ? across : crossed;
      std::memcpy(raster.Bits + static_cast<std::ptrdiff_t>(y) * raster.Stride, row.data(),
                  width * sizeof(std::uint32_t));
    }
  });
  return true;
}

void DrawCourse(TCanvas& canvas, const TProjection& projection, const TPaths& paths, const TPathLayout* layout) {
  const TPen pen{kCourseColor, 5, true};
  if (canvas.Raster() && canvas.Stamps()) {
    RasterCourse(canvas, *canvas.Raster(), *canvas.Stamps(), projection, paths, layout, pen);
    return;
  }
  for (const TPathRec& path : paths) {
    canvas.SetPen(pen);
    // A fresh feeder for each path starts with the pen up, so one path's end is not joined to the
    // next one's start.
    TLineFeeder line(canvas, projection);
    for (const TPathPt& point : path.Points) line.Point(point.Lat, point.Lon);
  }
}

void DrawTrackLine(TCanvas& canvas, const TProjection& projection, const TLapDtRec& track, TColor color) {
  canvas.SetPen(TPen{color, 1, false});
  if (const TRaster* raster = canvas.Raster()) {
    RasterTrackLine(*raster, projection, track.Data, track.Count, color);
    return;
  }
  TLineFeeder line(canvas, projection);
  for (std::int64_t i = 0; i < track.Count; ++i) {
    const auto record = track.Data[static_cast<std::size_t>(i)];
    line.Point(record.Lat(), record.Lon());
  }
}

}  // namespace velmora

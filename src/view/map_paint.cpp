#include "view/map_paint.h"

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

void DrawCourse(TCanvas& canvas, const TProjection& projection, const TPaths& paths) {
  const TPen pen{kCourseColor, 5, true};
  if (canvas.Raster() && canvas.Stamps()) {
    RasterCourse(canvas, *canvas.Raster(), *canvas.Stamps(), projection, paths, pen);
    return;
  }
  for (const TPathRec& path : paths) {
    canvas.SetPen(pen);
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

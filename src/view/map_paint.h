// Drawing the map's layers onto a canvas: the grid, the course map and a
// track. The caller paints them bottom-up in that order.
#pragma once

#include "course/course_path.h"
#include "rundata/lap_track.h"
#include "view/canvas.h"
#include "view/projection.h"

namespace velmora {

// The frame of the grid area and its lines every 16 pixels.
void DrawGrid(TCanvas& canvas, const TGridArea& grid);

// Every pixel of the raster, white with DrawGrid's pixels over it, in one
// pass of whole rows (in at most `most` bands side by side); false, writing
// nothing, for a grid area without width or height (DrawGrid's frame is
// then left out and its lines run outside it), which is for DrawGrid on
// white.
bool FillGrid(const TRaster& raster, const TGridArea& grid, int most);

// Each path as a wide light-grey line; a path of fewer than two points
// draws nothing. The paths' layout, where there is one, spares a raster
// paint reading their records.
void DrawCourse(TCanvas& canvas, const TProjection& projection, const TPaths& paths,
                const TPathLayout* layout = nullptr);

// The track's records joined in order, in a one-pixel pen of the colour.
void DrawTrackLine(TCanvas& canvas, const TProjection& projection, const TLapDtRec& track, TColor color);

}  // namespace velmora

// The course map's paths in the wide round pen, drawn on every core straight
// into the canvas's pixels as copies of the pen's kept segments. What the
// canvas has not kept, and what is long or lies near the surface's edge
// beyond its reach, goes through the canvas's line-tos afterwards, in the
// order and with the joins the line-tos alone would give it, so every pixel
// is the one the line-tos alone give.
#pragma once

#include "course/course_path.h"
#include "view/canvas.h"
#include "view/projection.h"

namespace velmora {

class TPathLayout;
class TSegmentStamps;
struct TRaster;

// Each path as DrawCourse draws it in the pen (a wide round one), into the
// raster behind the canvas. The paths' layout, where there is one, spares
// reading their records.
void RasterCourse(TCanvas& canvas, const TRaster& raster, const TSegmentStamps& stamps, const TProjection& projection,
                  const TPaths& paths, const TPathLayout* layout, const TPen& pen);

// How many shares RasterCourse draws the paths in: the threads a paint wakes
// ahead for them. Reads a sample of a map of many paths, not every record.
int CourseShares(const TPaths& paths);

}  // namespace velmora

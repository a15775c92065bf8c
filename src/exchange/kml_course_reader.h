// Course paths from a KML document: each LineString, each gx:Track and each
// LinearRing (a polygon's outer boundary, closed) is one path, in file order,
// wherever it stands: in Documents, Folders, Placemarks or MultiGeometry.
// Inner boundaries are holes, not lines of the course, and are passed over.
#pragma once

#include <QXmlStreamReader>

#include "exchange/paths_builder.h"

namespace velmora {

class TKmlCourseReader {
 public:
  // Reads the document to its end. A coordinate that is not a number raises
  // the reader's error there; a root other than kml gives no paths.
  static void Read(QXmlStreamReader& xml, TPathsBuilder& paths);
};

}  // namespace velmora

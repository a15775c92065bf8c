// Course paths from a GPX document: each track segment and each route is one
// path, in file order. Waypoints are not lines and are passed over.
#pragma once

#include <QXmlStreamReader>

#include "exchange/paths_builder.h"

namespace velmora {

class TGpxCourseReader {
 public:
  // Reads the document to its end. A point without a readable lat or lon
  // raises the reader's error there; a root other than gpx gives no paths.
  static void Read(QXmlStreamReader& xml, TPathsBuilder& paths);
};

// Reads the point's attribute into value, or raises the reader's error.
bool ReadCoordinateAttribute(QXmlStreamReader& xml, const QString& name, Extended& value);

}  // namespace velmora

// Course paths from a GeoJSON document: each LineString, each line of a
// MultiLineString and each polygon's outer ring (closed) is one path, in file
// order, also inside Features, FeatureCollections and GeometryCollections.
// Points are not lines and holes not lines of the course; both are passed
// over.
#pragma once

#include <QJsonDocument>
#include <QString>

#include "exchange/paths_builder.h"

namespace velmora {

class TGeoJsonCourseReader {
 public:
  // A line's coordinates that are not an array of positions (arrays of two
  // numbers or more): where in the document, as "features[2].geometry".
  struct TBadCoordinates {
    QString where;
  };

  // Raises TBadCoordinates; a document that is not a GeoJSON object gives no
  // paths.
  static void Read(const QJsonDocument& document, TPathsBuilder& paths);
};

// A number as the JSON text had it: the shortest decimal that gives the same
// double is that text for any number of up to 15 significant digits, so it is
// converted to an Extended instead of the double.
Extended ExtendedFromJsonNumber(double value);

}  // namespace velmora

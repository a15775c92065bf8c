/*
 * Turns a parsed GeoJSON document into course paths by walking it recursively from the root
 * object. ReadObject branches on the type member and hands line coordinates down to ReadLine,
 * which starts one path and appends its points to the shared builder. A text of the current place
 * travels along, so that bad coordinates can be reported where they stand.
 */
#include "exchange/geojson_course_reader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <charconv>

#include "course/text_utils.h"

namespace velmora {

Extended ExtendedFromJsonNumber(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  Extended result = 0;
  // Parsing the decimal text again gives the Extended nearest to 0.1, say, not the double's
  // 0.1000000000000000055. Text that StrToFloat rejects falls back to the double.
  return StrToFloat(std::string_view(text, static_cast<std::size_t>(end - text)), result) ? result : value;
}

namespace {

using TBad = TGeoJsonCourseReader::TBadCoordinates;

QString Member(const QString& where, const char* key) { return where + u'.' + QLatin1String(key); }
QString Element(const QString& where, qsizetype index) { return where + u'[' + QString::number(index) + u']'; }

QJsonArray ArrayAt(const QJsonValue& value, const QString& where) {
  if (!value.isArray()) throw TBad{where};
  return value.toArray();
}

void ReadLine(const QJsonValue& positions, const QString& where, TPathsBuilder& paths) {
  const QJsonArray array = ArrayAt(positions, where);
  paths.StartPath();
  for (qsizetype i = 0; i < array.size(); ++i) {
    const QJsonValue position = array[i];
    const QJsonArray numbers = position.toArray();
    if (!position.isArray() || numbers.size() < 2 || !numbers[0].isDouble() || !numbers[1].isDouble()) {
      throw TBad{Element(where, i)};
    }
    // GeoJSON puts longitude first, AddPoint takes latitude first: [139.7, 35.6] is added as
    // (35.6, 139.7).
    paths.AddPoint(ExtendedFromJsonNumber(numbers[1].toDouble()), ExtendedFromJsonNumber(numbers[0].toDouble()));
  }
}

void ReadLines(const QJsonValue& lines, const QString& where, TPathsBuilder& paths) {
  const QJsonArray array = ArrayAt(lines, where);
  for (qsizetype i = 0; i < array.size(); ++i) ReadLine(array[i], Element(where, i), paths);
}

void ReadOuterRing(const QJsonValue& rings, const QString& where, TPathsBuilder& paths) {
  const QJsonArray array = ArrayAt(rings, where);
  // CloseRing works on the builder's last path; with no ring started here that would be an earlier
  // line, or none at all.
  if (array.isEmpty()) return;
  ReadLine(array[0], Element(where, 0), paths);
  paths.CloseRing();
}

void ReadObject(const QJsonValue& value, const QString& where, TPathsBuilder& paths) {
  // This also passes over a Feature whose geometry is null.
  if (!value.isObject()) return;
  const QJsonObject object = value.toObject();
  const QString type = object.value(QLatin1String("type")).toString();
  const QJsonValue coordinates = object.value(QLatin1String("coordinates"));
  // The sixth position of the third feature's LineString is reported as
  // $.features[2].geometry.coordinates[5].
  const QString at = Member(where, "coordinates");
  if (type == u"LineString") {
    ReadLine(coordinates, at, paths);
  } else if (type == u"MultiLineString") {
    ReadLines(coordinates, at, paths);
  } else if (type == u"Polygon") {
    ReadOuterRing(coordinates, at, paths);
  } else if (type == u"MultiPolygon") {
    const QJsonArray polygons = ArrayAt(coordinates, at);
    for (qsizetype i = 0; i < polygons.size(); ++i) ReadOuterRing(polygons[i], Element(at, i), paths);
  } else if (type == u"GeometryCollection") {
    // Unlike bad coordinates, a missing or mistyped geometries member raises nothing: toArray
    // gives an empty array.
    const QJsonArray geometries = object.value(QLatin1String("geometries")).toArray();
    for (qsizetype i = 0; i < geometries.size(); ++i) {
      ReadObject(geometries[i], Element(Member(where, "geometries"), i), paths);
    }
  } else if (type == u"Feature") {
    ReadObject(object.value(QLatin1String("geometry")), Member(where, "geometry"), paths);
  } else if (type == u"FeatureCollection") {
    const QJsonArray features = object.value(QLatin1String("features")).toArray();
    for (qsizetype i = 0; i < features.size(); ++i) {
      ReadObject(features[i], Element(Member(where, "features"), i), paths);
    }
  }
}

}  // namespace

void TGeoJsonCourseReader::Read(const QJsonDocument& document, TPathsBuilder& paths) {
  if (document.isObject()) ReadObject(document.object(), QStringLiteral("$"), paths);
}

}  // namespace velmora

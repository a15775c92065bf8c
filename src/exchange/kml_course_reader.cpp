/*
 * Streams through KML XML and adds a path for each line geometry, wherever it is nested. A stack
 * of open element names gives the parent and the depth; only one geometry is open at a time, and
 * its coordinates are taken only from direct children. ReadTuples and ReadTrackCoord parse the two
 * text layouts and raise faults on the XML reader, which ends the loop.
 */
#include "exchange/kml_course_reader.h"

#include <QList>

namespace velmora {

namespace {

// Google's extensions, where gx:Track lives.
const QString kGxNamespace = QStringLiteral("http://www.google.com/kml/ext/2.2");

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Calls onPiece for each run of characters between blanks.
template <typename F>
void ForEachBlankSeparated(QStringView text, F onPiece) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && IsBlank(text[i])) ++i;
    const qsizetype start = i;
    while (i < n && !IsBlank(text[i])) ++i;
    // Nothing is left to report after trailing blanks, where i equals start. A false from onPiece
    // stops the walk.
    if (i > start && !onPiece(text.mid(start, i - start))) return;
  }
}

// Returns false so that a ForEachBlankSeparated callback can pass it on and stop at the first bad
// tuple.
bool RaiseBadCoordinate(QXmlStreamReader& xml, QStringView text, const char* shape) {
  xml.raiseError(QStringLiteral("座標 \"%1\" は「%2」の形ではありません").arg(text, QString::fromUtf8(shape)));
  return false;
}

// A coordinates element's text: "lon,lat[,alt]" tuples between blanks.
void ReadTuples(QXmlStreamReader& xml, TPathsBuilder& paths) {
  const QString text = xml.readElementText();
  ForEachBlankSeparated(text, [&](QStringView tuple) {
    const qsizetype first = tuple.indexOf(u',');
    const qsizetype second = first < 0 ? -1 : tuple.indexOf(u',', first + 1);
    const QStringView lonText = tuple.left(first);
    // In "139.7,35.6,12" the commas are at 5 and 10, so the latitude is the 4 characters from 6.
    // Without a second comma, -1 takes the rest. The altitude is not checked. A blank after a
    // comma splits the tuple, and "139.7," fails for its empty latitude.
    const QStringView latText = first < 0 ? QStringView() : tuple.mid(first + 1, second < 0 ? -1 : second - first - 1);
    Extended lat = 0, lon = 0;
    if (first < 0 || !CoordinateFromText(lonText, lon) || !CoordinateFromText(latText, lat)) {
      return RaiseBadCoordinate(xml, tuple, "経度,緯度[,高度]");
    }
    paths.AddPoint(lat, lon);
    return true;
  });
}

// A gx:coord element's text: "lon lat [alt]".
void ReadTrackCoord(QXmlStreamReader& xml, TPathsBuilder& paths) {
  const QString text = xml.readElementText();
  // These are views into text, which must outlive them.
  QStringView fields[2];
  int count = 0;
  ForEachBlankSeparated(text, [&](QStringView field) {
    if (count < 2) fields[count] = field;
    ++count;
    // Stops at the second field, so an altitude is never looked at.
    return count < 2;
  });
  Extended lat = 0, lon = 0;
  if (count < 2 || !CoordinateFromText(fields[0], lon) || !CoordinateFromText(fields[1], lat)) {
    RaiseBadCoordinate(xml, text.trimmed(), "経度 緯度 [高度]");
    return;
  }
  paths.AddPoint(lat, lon);
}

enum class TGeometry { None, Line, Ring, Track };

}  // namespace

void TKmlCourseReader::Read(QXmlStreamReader& xml, TPathsBuilder& paths) {
  QString kmlNamespace;
  bool isKml = false;
  // Local names of the open elements; foreign ones are kept as empty names.
  QList<QString> open;
  TGeometry geometry = TGeometry::None;
  qsizetype geometryDepth = 0;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      // The geometry's own name is still on the stack here, so the sizes match at its end tag and
      // not at a child's.
      if (geometry != TGeometry::None && open.size() == geometryDepth) {
        if (geometry == TGeometry::Ring) paths.CloseRing();
        geometry = TGeometry::None;
      }
      open.removeLast();
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    if (open.isEmpty()) {
      isKml = xml.name() == u"kml";
      kmlNamespace = xml.namespaceUri().toString();
      open.append(xml.name().toString());
      continue;
    }
    const QStringView ns = xml.namespaceUri();
    const bool ours = isKml && (ns == kmlNamespace || ns == kGxNamespace);
    const QStringView name = xml.name();
    if (ours && geometry == TGeometry::None) {
      if (name == u"LinearRing" && open.last() == u"innerBoundaryIs") {
        // Consumes the end tag too, so nothing may be pushed for this element.
        xml.skipCurrentElement();
        continue;
      }
      if (name == u"LineString" || name == u"LinearRing" || name == u"Track") {
        paths.StartPath();
        geometry = name == u"LineString" ? TGeometry::Line
                   : name == u"Track"    ? TGeometry::Track
                                         : TGeometry::Ring;
        // The geometry itself is pushed below, hence + 1: under kml, Document and Placemark a
        // LineString gets depth 4.
        geometryDepth = open.size() + 1;
      }
    } else if (ours && open.size() == geometryDepth) {
      // Read whole here, so their end tags never reach the loop.
      if (geometry != TGeometry::Track && name == u"coordinates") {
        ReadTuples(xml, paths);
        continue;
      }
      if (geometry == TGeometry::Track && name == u"coord") {
        ReadTrackCoord(xml, paths);
        continue;
      }
    }
    // Pushed for foreign elements too, since each end tag that reaches the loop removes one entry.
    open.append(ours ? name.toString() : QString());
  }
}

}  // namespace velmora

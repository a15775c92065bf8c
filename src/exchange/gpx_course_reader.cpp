/*
 * Streams through GPX XML and adds a path for each track segment or route, following its place by
 * element depth alone instead of a stack of names. Failures are raised on the XML reader itself,
 * so the caller has to check hasError afterwards.
 */
#include "exchange/gpx_course_reader.h"

namespace velmora {

bool ReadCoordinateAttribute(QXmlStreamReader& xml, const QString& name, Extended& value) {
  const QXmlStreamAttributes attributes = xml.attributes();
  if (!attributes.hasAttribute(name)) {
    xml.raiseError(QStringLiteral("%1 に %2 属性がありません").arg(xml.name(), name));
    return false;
  }
  const QStringView text = attributes.value(name);
  if (!CoordinateFromText(text, value)) {
    xml.raiseError(QStringLiteral("%1 属性 \"%2\" は数値ではありません").arg(name, text));
    return false;
  }
  return true;
}

void TGpxCourseReader::Read(QXmlStreamReader& xml, TPathsBuilder& paths) {
  QString gpxNamespace;
  bool isGpx = false;
  int depth = 0;
  // The open trkseg or rte: its depth and the name of its points.
  int lineDepth = 0;
  QStringView pointName;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      // Tested before depth goes down, while it still counts the closing element. With no line
      // open lineDepth is 0, which cannot match.
      if (depth == lineDepth) lineDepth = 0;
      --depth;
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    ++depth;
    if (depth == 1) {
      isGpx = xml.name() == u"gpx";
      gpxNamespace = xml.namespaceUri().toString();
      continue;
    }
    // Elements of other namespaces (extensions) are not the file's lines.
    if (!isGpx || xml.namespaceUri() != gpxNamespace) continue;
    const QStringView name = xml.name();
    if (lineDepth == 0) {
      if ((depth == 3 && name == u"trkseg") || (depth == 2 && name == u"rte")) {
        paths.StartPath();
        lineDepth = depth;
        pointName = depth == 3 ? u"trkpt" : u"rtept";
      }
    } else if (depth == lineDepth + 1 && name == pointName) {
      Extended lat = 0, lon = 0;
      // A failed attribute raises the reader's error, which makes atEnd true and ends the loop, so
      // no later point is added.
      if (ReadCoordinateAttribute(xml, QStringLiteral("lat"), lat) && ReadCoordinateAttribute(xml, QStringLiteral("lon"), lon)) {
        paths.AddPoint(lat, lon);
      }
    }
  }
}

}  // namespace velmora

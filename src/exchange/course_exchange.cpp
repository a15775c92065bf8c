#include "exchange/course_exchange.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QXmlStreamReader>
#include <algorithm>

#include "common/errors.h"
#include "common/io.h"
#include "common/memory.h"
#include "course/course_map.h"
#include "exchange/geojson_course_reader.h"
#include "exchange/gpx_course_reader.h"
#include "exchange/kml_course_reader.h"

namespace velmora {

namespace {

// Working memory of a parse beyond the file's bytes and the points (which
// the builder checks as they grow), as a multiple of the file's size,
// measured with Qt 6.4: Qt's UTF-16 copy of the text and of its largest text
// node (a KML coordinates element) took about 5 times the file; a JSON
// document's tree about 31 times for the densest coordinate arrays
// ("[1,2],").
constexpr std::uint64_t kXmlWorkingFactor = 6;
constexpr std::uint64_t kJsonWorkingFactor = 32;

QString FaultText(const QString& path, const QString& where, const QString& what) {
  return QStringLiteral("ファイル \"%1\" を読めません (%2): %3").arg(path, where, what);
}

// Both parsers stop just after the fault: the column is that of the last
// character read, counted from 1 in characters (not bytes).
QString LineAndColumn(qint64 line, qint64 column) {
  return QStringLiteral("%1 行 %2 列").arg(line).arg(std::max<qint64>(column, 1));
}

// The line and column of what a byte offset in UTF-8 text follows.
QString LineAndColumnOfOffset(const QByteArray& text, qsizetype offset) {
  offset = std::min(offset, text.size());
  const qsizetype lineStart = text.lastIndexOf('\n', offset - 1) + 1;
  const qint64 line = text.left(lineStart).count('\n') + 1;
  return LineAndColumn(line, QString::fromUtf8(text.mid(lineStart, offset - lineStart)).size());
}

template <typename Reader>
TPaths ReadXml(const QString& path, const QByteArray& text) {
  EnsureMemoryFor(kXmlWorkingFactor * static_cast<std::uint64_t>(text.size()));
  QXmlStreamReader xml(text);
  TPathsBuilder paths;
  Reader::Read(xml, paths);
  if (xml.hasError()) {
    throw AppError(FaultText(path, LineAndColumn(xml.lineNumber(), xml.columnNumber()), xml.errorString())
                       .toStdString());
  }
  return paths.Take();
}

TPaths ReadGeoJson(const QString& path, const QByteArray& text) {
  EnsureMemoryFor(kJsonWorkingFactor * static_cast<std::uint64_t>(text.size()));
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError) {
    throw AppError(FaultText(path, LineAndColumnOfOffset(text, error.offset), error.errorString()).toStdString());
  }
  TPathsBuilder paths;
  try {
    TGeoJsonCourseReader::Read(document, paths);
  } catch (const TGeoJsonCourseReader::TBadCoordinates& bad) {
    throw AppError(FaultText(path, bad.where, QStringLiteral("座標が [経度, 緯度] の並びではありません")).toStdString());
  }
  return paths.Take();
}

}  // namespace

TCourseFormat CourseFormatOf(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == u"gpx") return TCourseFormat::Gpx;
  if (suffix == u"kml") return TCourseFormat::Kml;
  if (suffix == u"geojson" || suffix == u"json") return TCourseFormat::GeoJson;
  return TCourseFormat::Pth;
}

TPaths ReadCourseExchange(const QString& path, TCourseFormat format) {
  const std::string bytes = ReadCourseFile(QFile::encodeName(path).toStdString());
  const QByteArray text = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  switch (format) {
    case TCourseFormat::Gpx:
      return ReadXml<TGpxCourseReader>(path, text);
    case TCourseFormat::Kml:
      return ReadXml<TKmlCourseReader>(path, text);
    case TCourseFormat::GeoJson:
      return ReadGeoJson(path, text);
    case TCourseFormat::Pth:
      break;
  }
  TPaths paths;
  ParseCourseMap(bytes, paths);
  return paths;
}

TCourseLoad LoadCourseExchange(const QString& path, TCourseFormat format, TPaths& paths,
                               std::int64_t& pathCount) {
  if (!IsRegularFile(QFile::encodeName(path).toStdString())) return TCourseLoad::NoFile;
  TPaths read = ReadCourseExchange(path, format);
  if (!HasLine(read)) return TCourseLoad::NoLine;
  paths.swap(read);
  pathCount = static_cast<std::int64_t>(paths.size());
  return TCourseLoad::Loaded;
}

}  // namespace velmora

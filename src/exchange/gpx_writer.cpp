/*
 * Writes runs and course maps as GPX through QXmlStreamWriter. Both kinds share WriteGpxStart for
 * the root element and WritePosition for the points, and their coordinates become text in
 * DecimalText. A value the format cannot hold raises AppError in the middle of writing, which
 * leaves a cut-off document on the device; ExportTrackGpx therefore writes through SaveAtomically.
 * ParseStartTime reads the kind of start moment that TimeText adds a record's days to.
 */
#include "exchange/gpx_writer.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <charconv>
#include <cmath>
#include <vector>

#include "common/errors.h"
#include "exchange/atomic_save.h"

namespace velmora {

namespace {

const QString kGpxNamespace = QStringLiteral("http://www.topografix.com/GPX/1/1");
// The tenth decimal of a degree of latitude is about 0.01 mm on the ground.
constexpr int kDegreeDecimals = 10;

[[noreturn]] void ThrowUnwritable(std::int64_t index, const QString& what) {
  throw AppError(QStringLiteral("%1 番目の点の%2は GPX に書けません").arg(index + 1).arg(what).toStdString());
}

// GPX takes longitudes from -180 up to but not including 180.
QString LongitudeText(Extended lon) {
  if (lon >= 180 || lon < -180) {
    // Shifts by half a turn, takes the remainder and shifts back: 190 gives 370, then 10, then
    // -170. The remainder keeps the sign of its input, so -190 gives -10 and needs +180 to become
    // 170.
    lon = std::fmod(lon + 180, Extended{360});
    lon += lon < 0 ? 180 : -180;
  }
  QString text = DecimalText(lon, kDegreeDecimals);
  // Just below 180 rounds to 180 itself, which is the same place as -180.
  if (text.startsWith(QLatin1String("180."))) text = DecimalText(lon - 360, kDegreeDecimals);
  return text;
}

void WriteGpxStart(QXmlStreamWriter& xml, bool withExtensions) {
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(1);
  xml.writeStartDocument();
  // Namespaces declared before any element is open are put on the next start element, here gpx.
  // Called after it has been written, they would miss the root.
  xml.writeDefaultNamespace(kGpxNamespace);
  if (withExtensions) xml.writeNamespace(kVelmoraGpxNamespace, QStringLiteral("velmora"));
  xml.writeStartElement(kGpxNamespace, QStringLiteral("gpx"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
  xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Velmora Ver0.2"));
}

void WritePosition(QXmlStreamWriter& xml, Extended lat, Extended lon, std::int64_t index) {
  // The latitude test is negated so that a NaN, for which every comparison is false, is refused
  // too.
  if (!(std::fabs(lat) <= 90) || !std::isfinite(lon)) {
    ThrowUnwritable(index, QStringLiteral("位置 (緯度 %1, 経度 %2)")
                               .arg(DecimalText(lat, kDegreeDecimals), DecimalText(lon, kDegreeDecimals)));
  }
  // The element is left open: WriteTrack still adds children to it, and each caller must write the
  // end element itself.
  xml.writeStartElement(kGpxNamespace, QStringLiteral("trkpt"));
  xml.writeAttribute(QStringLiteral("lat"), DecimalText(lat, kDegreeDecimals));
  xml.writeAttribute(QStringLiteral("lon"), LongitudeText(lon));
}

// A decimal in GPX has no form for NaN or infinity, so such a value is left out instead of failing
// the whole export.
void WriteIfFinite(QXmlStreamWriter& xml, const QString& ns, const char* name, Extended value) {
  if (std::isfinite(value)) xml.writeTextElement(ns, QLatin1String(name), DecimalText(value, -1));
}

QString TimeText(const QDateTime& start, double days, std::int64_t index) {
  // Beyond some 27,000 years from the start no date can be written anyway.
  constexpr double kMaxDays = 1e7;
  // The range is checked before llround, whose result is unspecified for NaN or values too large
  // for its type. Half a day becomes 43,200,000 ms.
  if (std::isfinite(days) && std::fabs(days) <= kMaxDays) {
    const QDateTime time = start.addMSecs(std::llround(days * 86400000.0)).toUTC();
    const int year = time.date().year();
    // Years outside 1 to 9999 do not fit the four-digit year of the ISO text.
    if (time.isValid() && year >= 1 && year <= 9999) return time.toString(Qt::ISODateWithMs);
  }
  ThrowUnwritable(index, QStringLiteral("時刻 (開始から %1 日)").arg(days));
}

void WriteTrack(QXmlStreamWriter& xml, const TLapDtRec& track, const std::optional<QDateTime>& start) {
  WriteGpxStart(xml, true);
  xml.writeStartElement(kGpxNamespace, QStringLiteral("trk"));
  xml.writeTextElement(kGpxNamespace, QStringLiteral("name"), QFile::decodeName(track.FileName.c_str()));
  xml.writeStartElement(kGpxNamespace, QStringLiteral("trkseg"));
  for (std::int64_t i = 0; i < track.Count; ++i) {
    const auto record = track.Data[static_cast<std::size_t>(i)];
    WritePosition(xml, record.Lat(), record.Lon(), i);
    // GPX fixes the order of a point's children: ele, time, then extensions.
    WriteIfFinite(xml, kGpxNamespace, "ele", record.Alt());
    if (start) xml.writeTextElement(kGpxNamespace, QStringLiteral("time"), TimeText(*start, record.Time(), i));
    const Extended speed = record.Speed();
    const Extended dist = record.Dist();
    // Opened only when at least one value will be written, so no empty extensions element appears.
    if (std::isfinite(speed) || std::isfinite(dist)) {
      xml.writeStartElement(kGpxNamespace, QStringLiteral("extensions"));
      WriteIfFinite(xml, kVelmoraGpxNamespace, "speed", speed);
      WriteIfFinite(xml, kVelmoraGpxNamespace, "dist", dist);
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  // Also closes trkseg, trk and gpx, which are still open.
  xml.writeEndDocument();
}

}  // namespace

// For 35.5, decimals = 10 gives "35.5000000000" and decimals = -1 gives "35.5".
QString DecimalText(Extended value, int decimals) {
  // Enough for the widest finite value written out in full.
  std::vector<char> buffer(LDBL_MAX_10_EXP + 64 + (decimals > 0 ? decimals : 0));
  char* const first = buffer.data();
  char* const last = first + buffer.size();
  const std::to_chars_result result = decimals < 0 ? std::to_chars(first, last, value, std::chars_format::fixed)
                                                   : std::to_chars(first, last, value, std::chars_format::fixed, decimals);
  return QString::fromLatin1(first, result.ptr - first);
}

// On failure start keeps its old value; on success problem is left untouched.
bool ParseStartTime(const QString& text, std::optional<QDateTime>& start, QString& problem) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) {
    start.reset();
    return true;
  }
  const QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  // Without a zone the moment would depend on this machine's clock setting.
  if (!time.isValid() || time.timeSpec() == Qt::LocalTime) {
    problem = QStringLiteral("開始時刻はタイムゾーン付きの ISO 8601 で入力してください (例: 2026-12-15T09:00:00+09:00)");
    return false;
  }
  start = time;
  return true;
}

void WriteTrackGpx(QIODevice& device, const TLapDtRec& track, const std::optional<QDateTime>& start) {
  QXmlStreamWriter xml(&device);
  WriteTrack(xml, track, start);
}

void WriteCourseGpx(QIODevice& device, const TPaths& paths, const QString& name) {
  QXmlStreamWriter xml(&device);
  WriteGpxStart(xml, false);
  xml.writeStartElement(kGpxNamespace, QStringLiteral("trk"));
  xml.writeTextElement(kGpxNamespace, QStringLiteral("name"), name);
  for (const TPathRec& path : paths) {
    xml.writeStartElement(kGpxNamespace, QStringLiteral("trkseg"));
    // Restarts with each path, so the point number in an error counts within its segment.
    std::int64_t index = 0;
    for (const TPathPt& point : path.Points) {
      WritePosition(xml, point.Lat, point.Lon, index++);
      xml.writeEndElement();
    }
    xml.writeEndElement();
  }
  xml.writeEndDocument();
}

void ExportTrackGpx(const QString& path, const TLapDtRec& track, const std::optional<QDateTime>& start) {
  SaveAtomically(path, [&](QSaveFile& file) {
    // Cleared so that a stale value from an earlier call is not taken for the cause of a failed
    // flush.
    errno = 0;
    WriteTrackGpx(file, track, start);
    if (!file.flush()) ThrowWriteFailure(file, errno);
  });
}

}  // namespace velmora

// Runs and course maps written as GPX 1.1, for the track tools users have.
#pragma once

#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <optional>

#include "course/course_path.h"
#include "rundata/lap_track.h"

namespace velmora {

// The namespace of our own elements in a point's <extensions>: speed and
// distance as the run holds them.
inline const QString kVelmoraGpxNamespace = QStringLiteral("urn:velmora:gpx:1");

// Decimal text without an exponent (xsd:decimal), "." always: with the given
// decimals, or the shortest that reads back as the same value when
// decimals < 0.
QString DecimalText(Extended value, int decimals);

// Reads the start of a run for the points' <time>: an ISO 8601 date and time
// with its zone ("2026-12-15T09:00:00+09:00", "...Z"). Empty text (or only
// blanks) means no start. For anything else returns false with a Japanese
// problem text.
bool ParseStartTime(const QString& text, std::optional<QDateTime>& start, QString& problem);

// The track's first Count records as one track of one segment: lat and lon
// with 10 decimals (longitudes beyond +-180 brought back by whole turns),
// ele from Alt, speed and distance in our extensions, and <time> as start +
// Time only with a start. Raises AppError naming the point for a position or
// time GPX cannot hold; what was written by then is not a whole document.
void WriteTrackGpx(QIODevice& device, const TLapDtRec& track, const std::optional<QDateTime>& start);

// The course map as one track named name, one segment for each path.
void WriteCourseGpx(QIODevice& device, const TPaths& paths, const QString& name);

// WriteTrackGpx to path, atomically: on any failure path stays as it was.
void ExportTrackGpx(const QString& path, const TLapDtRec& track, const std::optional<QDateTime>& start);

}  // namespace velmora

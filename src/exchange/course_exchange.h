// Course maps from the files other track tools share: GPX, KML and GeoJSON.
#pragma once

#include <QString>
#include <cstdint>

#include "course/course_path.h"

namespace velmora {

enum class TCourseFormat { Pth, Gpx, Kml, GeoJson };

// By the file name's extension, in any case: .gpx, .kml, .geojson and .json;
// everything else is a course map of our own text format.
TCourseFormat CourseFormatOf(const QString& path);

// Reads the whole file and gives its paths, in file order. Raises AppError
// naming the file when it cannot be opened, when it is not well-formed (with
// the line and column, or for JSON also the line and column of the fault) or
// when a coordinate is not a number (with where it is), and OutOfMemoryError
// before taking memory that is not there.
TPaths ReadCourseExchange(const QString& path, TCourseFormat format);

enum class TCourseLoad { NoFile, NoLine, Loaded };

// Replaces paths with the lines of the file at path, read whole first: with
// no regular file there, with a file that has no line, and after an error the
// old paths stay.
TCourseLoad LoadCourseExchange(const QString& path, TCourseFormat format, TPaths& paths,
                               std::int64_t& pathCount);

}  // namespace velmora

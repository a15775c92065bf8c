// The course map file: plain 8-bit text whose "<path>" ... "</path>" blocks
// hold one point a line, "longitude,latitude[,more]".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "course/course_path.h"

namespace velmora {

// Calls onLine for each line of text. Lines end at CR LF, a lone CR or a
// lone LF; a NUL ends the text; a break at the very end adds no empty line.
void ForEachLine(std::string_view text, const std::function<void(std::string_view)>& onLine);

// Appends the paths of a course map's text to paths, in file order. A path
// still open at the end keeps its points.
void ParseCourseMap(std::string_view text, TPaths& paths);

// The whole file's bytes. A file that cannot be opened raises CannotOpenError
// "ファイル "<path>". <reason> は開けません"; a read failure after that
// raises IoError.
std::string ReadCourseFile(const std::string& path);

// Replaces paths with the course map in the file at path. Returns false and
// changes nothing where no regular file is there. Otherwise the old paths
// are discarded first, so after a failure to open or read the course map is
// empty.
bool LoadCourseMap(const std::string& path, TPaths& paths, std::int64_t& pathCount);

}  // namespace velmora

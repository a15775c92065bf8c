// The course map file: plain 8-bit text whose "<path>" ... "</path>" blocks
// hold one point a line, "longitude,latitude[,more]".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "course/course_bytes.h"
#include "course/course_path.h"

namespace velmora {

// Calls onLine for each line of text. Lines end at CR LF, a lone CR or a
// lone LF; a NUL ends the text; a break at the very end adds no empty line.
void ForEachLine(std::string_view text, const std::function<void(std::string_view)>& onLine);

// Appends the paths of a course map's text to paths, in file order. A path
// still open at the end keeps its points. The points' memory is checked
// before it is taken: OutOfMemoryError where it cannot be had.
void ParseCourseMap(std::string_view text, TPaths& paths);
// The same, the text cut at line starts into shares (at most this many)
// that are counted and filled side by side as RunPieces runs them (each
// core its own run of shares first, then those nobody has come to); the
// form above cuts a large text into four a core. Whatever the cut, the
// paths are the same.
void ParseCourseMap(std::string_view text, TPaths& paths, int shares);
// The same of bytes read a block of about blockBytes at a time, twice: a
// count, then a fill. Where the bytes read the second time are not those
// counted (a file changed under the reader), raises IoError. Where a layout
// is given, the paths' layout is made in it as they are, and finished.
void ParseCourseMap(const TCourseBytes& bytes, TPaths& paths, int shares, std::size_t blockBytes,
                    TPathLayout* layout = nullptr);

// The whole file's bytes, opened without waiting and read no further than
// its size. A file that cannot be opened raises CannotOpenError
// "ファイル "<path>". <reason> は開けません"; a read failure after that
// raises IoError.
std::string ReadCourseFile(const std::string& path);

// Replaces paths with the course map in the file at path. Returns false and
// changes nothing where no regular file is there, by name or, once opened,
// by descriptor. Otherwise the old paths are discarded first; a file that
// cannot be opened raises CannotOpenError "ファイル "<path>". <reason> は開けません",
// and after any failure the course map is empty. No more is read than the
// size the file reports when opened. The file is read twice, a block at a
// time on each thread, and never held whole: a file rewritten in between
// raises IoError (see ParseCourseMap). The layout, where one is given, is
// made as ParseCourseMap makes it.
bool LoadCourseMap(const std::string& path, TPaths& paths, std::int64_t& pathCount, TPathLayout* layout = nullptr);
// The same into the course map on show, its layout made with its paths
// for the paints to come (TCourseMap::Reload).
bool LoadCourseMap(const std::string& path, TCourseMap& map, std::int64_t& pathCount);

}  // namespace velmora

#include "course/course_map.h"

#include <cerrno>
#include <new>
#include <stdexcept>

#include "common/errors.h"
#include "common/file_handle.h"
#include "common/io.h"
#include "common/memory.h"
#include "course/text_utils.h"

namespace velmora {

namespace {

// What malloc adds to each path's block of points.
constexpr std::uint64_t kBlockOverhead = 16;

template <typename OnLine>
void Lines(std::string_view text, OnLine&& onLine) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const char* e = p;
    while (e < end && *e != '\n' && *e != '\r') ++e;
    onLine(std::string_view(p, static_cast<std::size_t>(e - p)));
    if (e == end) break;
    p = e + (*e == '\r' && e + 1 < end && e[1] == '\n' ? 2 : 1);
  }
}

// The blocks as the reader sees them: onPath for each "<path>" that opens
// one, onPoint for each point line inside one. A point line has two fields
// or more, so it holds a comma.
template <typename OnPath, typename OnPoint>
void Blocks(std::string_view text, OnPath&& onPath, OnPoint&& onPoint) {
  bool inside = false;
  Lines(text, [&](std::string_view line) {
    if (!inside) {
      if (line == "<path>") {
        onPath();
        inside = true;
      }
      return;
    }
    if (line == "</path>") {
      inside = false;
    } else if (line.find(',') != std::string_view::npos) {
      onPoint(line);
    }
  });
}

// Fields 1 and 2 of a point line; the rest of the line is never looked at.
TPathPt PointOf(std::string_view line) {
  const std::size_t comma = line.find(',');
  const std::string_view rest = line.substr(comma + 1);
  const std::string_view lat = rest.substr(0, rest.find(','));
  return TPathPt{StrToFloatZero(lat), StrToFloatZero(line.substr(0, comma))};
}

std::string ReadText(int fd, std::uint64_t size) {
  EnsureMemoryFor(size);
  std::string text;
  try {
    text.resize(static_cast<std::size_t>(size));
  } catch (const std::length_error&) {
    throw OutOfMemoryError();
  }
  text.resize(ReadUpTo(fd, text.data(), text.size()));
  return text;
}

}  // namespace

void ForEachLine(std::string_view text, const std::function<void(std::string_view)>& onLine) { Lines(text, onLine); }

void ParseCourseMap(std::string_view text, TPaths& paths) {
  // Counted first, so the memory the points take is known before any is
  // taken: a text of short lines can need ten times its size.
  std::uint64_t pathTotal = 0;
  std::uint64_t pointTotal = 0;
  Blocks(text, [&] { ++pathTotal; }, [&](std::string_view) { ++pointTotal; });
  EnsureMemoryFor(pathTotal * (sizeof(TPathRec) + kBlockOverhead) + pointTotal * sizeof(TPathPt));

  try {
    const std::size_t first = paths.size();
    paths.resize(first + static_cast<std::size_t>(pathTotal));
    std::size_t next = first;
    Blocks(text, [&] { ++next; }, [&](std::string_view) { ++paths[next - 1].Count; });
    next = first;
    Blocks(
        text,
        [&] {
          TPathRec& path = paths[next++];
          path.Points.reserve(static_cast<std::size_t>(path.Count));
        },
        [&](std::string_view line) { paths[next - 1].Points.push_back(PointOf(line)); });
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  } catch (const std::length_error&) {
    throw OutOfMemoryError();
  }
}

std::string ReadCourseFile(const std::string& path) {
  TFileStamp stamp;
  const int fd = OpenFileToRead(path, stamp);
  // Swapped for something that is not a file since the caller looked.
  if (fd == kNotAFile) throw CannotOpenError(path, ENOENT);
  if (fd < 0) throw CannotOpenError(path, errno);
  FileHandle file(fd);
  return ReadText(file.fd(), stamp.size);
}

bool LoadCourseMap(const std::string& path, TPaths& paths, std::int64_t& pathCount) {
  if (!IsRegularFile(path)) return false;
  TFileStamp stamp;
  const int fd = OpenFileToRead(path, stamp);
  // Swapped for something else since the look: as if no file were there.
  if (fd == kNotAFile) return false;
  const int openErrno = errno;
  TPaths().swap(paths);
  pathCount = 0;
  if (fd < 0) throw CannotOpenError(path, openErrno);
  try {
    std::string text;
    {
      FileHandle file(fd);
      text = ReadText(file.fd(), stamp.size);
    }
    ParseCourseMap(text, paths);
  } catch (...) {
    // Nothing of a map that failed part-way stays, to be drawn or to hold
    // its memory.
    TPaths().swap(paths);
    throw;
  }
  pathCount = static_cast<std::int64_t>(paths.size());
  return true;
}

}  // namespace velmora

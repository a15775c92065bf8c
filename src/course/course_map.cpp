#include "course/course_map.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/errors.h"
#include "common/file_handle.h"
#include "common/io.h"
#include "common/memory.h"
#include "course/text_utils.h"

namespace velmora {

namespace {

// What malloc adds to each path's block of points.
constexpr std::uint64_t kBlockOverhead = 16;

// Where c first occurs in s, or npos; found with memchr rather than byte
// by byte, so a course map of millions of lines is read at the memory's
// speed.
std::size_t Find(std::string_view s, char c) {
  if (s.empty()) return std::string_view::npos;
  const void* found = std::memchr(s.data(), c, s.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - s.data()) : std::string_view::npos;
}

// The lines of a text, as ForEachLine gives them. The next LF and the next
// CR are each looked for once and kept until passed.
class TLineReader {
 public:
  explicit TLineReader(std::string_view text)
      : text_(text.substr(0, Find(text, '\0'))), nextLf_(Following(0, '\n')), nextCr_(Following(0, '\r')) {}

  bool Next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    if (nextLf_ < at_) nextLf_ = Following(at_, '\n');
    if (nextCr_ < at_) nextCr_ = Following(at_, '\r');
    const std::size_t e = std::min(nextLf_, nextCr_);
    line = text_.substr(at_, e - at_);
    const bool crLf = e + 1 < text_.size() && text_[e] == '\r' && text_[e + 1] == '\n';
    at_ = e + (crLf ? 2 : 1);
    return true;
  }

 private:
  // The first c at or after from, or the text's size.
  std::size_t Following(std::size_t from, char c) const {
    const std::size_t found = Find(text_.substr(from), c);
    return found == std::string_view::npos ? text_.size() : from + found;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t nextLf_;
  std::size_t nextCr_;
};

template <typename OnLine>
void Lines(std::string_view text, OnLine&& onLine) {
  TLineReader reader(text);
  std::string_view line;
  while (reader.Next(line)) onLine(line);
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
    } else if (Find(line, ',') != std::string_view::npos) {
      onPoint(line);
    }
  });
}

// Fields 1 and 2 of a point line; the rest of the line is never looked at.
TPathPt PointOf(std::string_view line) {
  const std::size_t comma = Find(line, ',');
  const std::string_view rest = line.substr(comma + 1);
  const std::string_view lat = rest.substr(0, Find(rest, ','));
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
  try {
    // Counted first, so the memory the points take is known before any is
    // taken: a text of short lines can need ten times its size. The counts
    // of the paths are kept as they are found, their room checked as it
    // grows (a path takes 15 bytes of text at least, so they take at most
    // about half of the text's size).
    std::vector<std::uint64_t> counts;
    std::uint64_t pointTotal = 0;
    Blocks(
        text,
        [&] {
          if (counts.size() == counts.capacity()) {
            const std::size_t more = std::max<std::size_t>(1024, 2 * counts.capacity());
            EnsureMemoryFor(more * sizeof(std::uint64_t));
            counts.reserve(more);
          }
          counts.push_back(0);
        },
        [&](std::string_view) {
          ++counts.back();
          ++pointTotal;
        });
    const std::uint64_t pathTotal = counts.size();
    EnsureMemoryFor(pathTotal * (sizeof(TPathRec) + kBlockOverhead) + pointTotal * sizeof(TPathPt));

    const std::size_t first = paths.size();
    paths.resize(first + static_cast<std::size_t>(pathTotal));
    std::size_t next = first;
    Blocks(
        text,
        [&] {
          TPathRec& path = paths[next];
          path.Count = static_cast<std::int64_t>(counts[next - first]);
          path.Points.reserve(static_cast<std::size_t>(path.Count));
          ++next;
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

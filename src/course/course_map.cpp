#include "course/course_map.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "common/errors.h"
#include "common/file_handle.h"
#include "common/io.h"
#include "common/memory.h"
#include "course/text_utils.h"

namespace velmora {

void ForEachLine(std::string_view text, const std::function<void(std::string_view)>& onLine) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    onLine(text.substr(start, end - start));
    if (end == text.size()) break;
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    start = end + (crlf ? 2 : 1);
  }
}

void ParseCourseMap(std::string_view text, TPaths& paths) {
  bool inside = false;  // the path being read is paths.back()
  std::vector<std::string> fields;
  ForEachLine(text, [&](std::string_view line) {
    if (!inside) {
      if (line == "<path>") {
        paths.emplace_back();
        inside = true;
      }
      return;
    }
    if (line == "</path>") {
      inside = false;
      return;
    }
    fields.clear();
    SplitText(fields, line, ',');
    if (fields.size() < 2) return;
    const Extended lon = StrToFloatZero(fields[0]);
    const Extended lat = StrToFloatZero(fields[1]);
    TPathRec& current = paths.back();
    current.Points.push_back(TPathPt{lat, lon});
    ++current.Count;
  });
}

std::string ReadCourseFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw CannotOpenError(path, errno);
  FileHandle file(fd);

  std::string text;
  struct stat info {};
  if (::fstat(file.fd(), &info) == 0 && info.st_size > 0) {
    EnsureMemoryFor(static_cast<std::uint64_t>(info.st_size));
    text.reserve(static_cast<std::size_t>(info.st_size));
  }
  // Read to the end whatever the size said, so a file that grows or shrinks
  // meanwhile is read as it is.
  char block[1 << 16];
  for (;;) {
    const std::size_t got = ReadSome(file.fd(), block, sizeof block);
    if (got == 0) break;
    text.append(block, got);
  }
  return text;
}

bool LoadCourseMap(const std::string& path, TPaths& paths, std::int64_t& pathCount) {
  // Only a regular file counts: a FIFO would block the window for good.
  if (!IsRegularFile(path)) return false;
  TPaths().swap(paths);
  pathCount = 0;
  const std::string text = ReadCourseFile(path);
  ParseCourseMap(text, paths);
  pathCount = static_cast<std::int64_t>(paths.size());
  return true;
}

}  // namespace velmora

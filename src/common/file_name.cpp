/*
 * Splits paths at the last "/" by plain text search, without touching the file system.
 */
#include "common/file_name.h"

namespace velmora {

namespace {
std::string::size_type FileNameStart(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}
}  // namespace

std::string ExtractFileName(const std::string& path) {
  return path.substr(FileNameStart(path));
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const auto start = FileNameStart(path);
  const auto dot = path.rfind('.');
  // A dot before the file name belongs to a folder: "/a.b/run" with ".txt" gives "/a.b/run.txt".
  if (dot == std::string::npos || dot < start) return path + ext;
  return path.substr(0, dot) + ext;
}

}  // namespace velmora

#include "common/in_place.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/file_handle.h"
#include "common/io.h"

namespace velmora {

namespace {

constexpr std::size_t kBlock = kRewriteBlock;

void WriteAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw IoError::FromErrno(errno);
    }
    if (put == 0) throw IoError(IoError::kDiskFull);
    data += put;
    offset += static_cast<std::uint64_t>(put);
    size -= static_cast<std::size_t>(put);
  }
}

}  // namespace

static void CopyAttributes(const std::string& from, int to);

bool FolderTakesReplacements(const std::string& folder) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) return false;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // no flags to read; the save itself will tell
  FileHandle dir(fd);
  int flags = 0;
  if (::ioctl(dir.fd(), FS_IOC_GETFLAGS, &flags) != 0) return true;
  return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
}

void RewriteChangedBytes(int fd, std::uint64_t size,
                         const std::function<const std::uint8_t*(std::uint64_t at, std::size_t n)>& freshAt) {
  std::vector<std::uint8_t> old(static_cast<std::size_t>(std::min<std::uint64_t>(size, kBlock)));
  for (std::uint64_t at = 0; at < size; at += kBlock) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, kBlock));
    const std::size_t had = ReadUpToAt(fd, old.data(), want, at);
    const std::uint8_t* fresh = freshAt(at, want);
    // Runs of differing bytes, each written once; bytes past the old end
    // all differ.
    std::size_t i = 0;
    while (i < want) {
      if (i < had && old[i] == fresh[i]) {
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      while (end < want && (end >= had || old[end] != fresh[end])) ++end;
      WriteAt(fd, fresh + i, end - i, at + i);
      i = end;
    }
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw IoError::FromErrno(errno);
  if (static_cast<std::uint64_t>(info.st_size) != size && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    throw IoError::FromErrno(errno);
  }
  if (::fsync(fd) != 0) throw IoError::FromErrno(errno);
}

void CopyKeepings(const std::string& from, int to) {
  struct stat info {};
  if (::stat(from.c_str(), &info) != 0) return;
  // Owner first: a change of owner clears the set-id bits the mode restores.
  // Only root may give a file away; others keep their own. The mode comes
  // last, as a mode without write permission would refuse the attributes.
  (void)!::fchown(to, info.st_uid, info.st_gid);
  CopyAttributes(from, to);
  (void)!::fchmod(to, info.st_mode & 07777);
}

static void CopyAttributes(const std::string& from, int to) {
  const ssize_t listSize = ::listxattr(from.c_str(), nullptr, 0);
  if (listSize <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(listSize));
  const ssize_t got = ::listxattr(from.c_str(), names.data(), names.size());
  if (got <= 0) return;
  std::vector<char> value;
  for (const char* name = names.data(); name < names.data() + got; name += std::strlen(name) + 1) {
    const ssize_t valueSize = ::getxattr(from.c_str(), name, nullptr, 0);
    if (valueSize < 0) continue;
    value.resize(static_cast<std::size_t>(valueSize));
    const ssize_t read = ::getxattr(from.c_str(), name, value.data(), value.size());
    if (read < 0) continue;
    // Attributes the process may not set (another's trusted or security
    // ones) are left behind; the file's data is what must be saved.
    (void)!::fsetxattr(to, name, value.data(), static_cast<std::size_t>(read), 0);
  }
}

}  // namespace velmora

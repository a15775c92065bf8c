/*
 * Wraps the POSIX file calls so that interrupted and partial transfers are invisible to callers.
 * ReadUpTo and ReadUpToAt loop over the single-call readers until the buffer is full or the file
 * ends, while WriteAll loops until nothing is left. Failed transfers raise IoError; KindOfPath and
 * OpenFileToRead report failure through their return value instead.
 */
#include "common/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/errors.h"

namespace velmora {

std::size_t ReadSome(int fd, void* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, data, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw IoError::FromErrno(errno);
  }
}

// pread leaves the descriptor's own position alone, so these reads do not disturb a sequential
// ReadUpTo on it.
std::size_t ReadSomeAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw IoError::FromErrno(errno);
  }
}

std::size_t ReadUpTo(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::size_t filled = 0;
  while (filled < size) {
    const std::size_t got = ReadSome(fd, bytes + filled, size - filled);
    // Zero bytes means end of file, so a result below size tells the caller the file was shorter,
    // not that an error occurred.
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

std::size_t ReadUpToAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::size_t filled = 0;
  while (filled < size) {
    const std::size_t got = ReadSomeAt(fd, bytes + filled, size - filled, offset + filled);
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

void WriteAll(int fd, const void* data, std::size_t size) {
  // Linux writes at most about 2 GiB per call; larger runs go in pieces.
  constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Each pass advances by what was really written, so 2.5 GiB takes at least three calls.
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, std::min(size, kMaxChunk));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw IoError::FromErrno(errno);
    }
    // Without this, a write that makes no progress would repeat forever.
    if (put == 0) throw IoError(IoError::kDiskFull);
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

TPathKind KindOfPath(const std::string& path, std::uint64_t* size) {
  struct stat info {};
  // stat follows symbolic links, so a link whose target is gone counts as Missing.
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? TPathKind::Missing : TPathKind::Unreachable;
  }
  if (S_ISDIR(info.st_mode)) return TPathKind::Folder;
  if (!S_ISREG(info.st_mode)) return TPathKind::NotAFile;
  // size is written only for a regular file; for other kinds the caller's variable keeps its old
  // value.
  if (size != nullptr) *size = static_cast<std::uint64_t>(info.st_size);
  return TPathKind::RegularFile;
}

bool IsRegularFile(const std::string& path, std::uint64_t* size) {
  return KindOfPath(path, size) == TPathKind::RegularFile;
}

namespace {

TFileStamp StampOf(const struct stat& info) {
  return TFileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                    static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                    static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace

TFileStamp StampOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw IoError::FromErrno(errno);
  return StampOf(info);
}

int OpenFileToRead(const std::string& path, TFileStamp& stamp) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here before its type could be
  // checked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  // The type is checked on the open descriptor, so a file swapped in at the path afterwards cannot
  // change the answer. Blocking mode is then restored for the reads.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kNotAFile;
  }
  stamp = StampOf(info);
  return fd;
}

}  // namespace velmora

// The system calls the readers and writers make, each wrapped once: a call
// a signal interrupts is made again, and a failure raises IoError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// Which file, of what size and modification time: a file whose stamp is no
// longer the one taken at its load has changed on disk since.
struct TFileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of an open file; a failure to look raises IoError.
TFileStamp StampOf(int fd);

// Reads up to size bytes into data; returns how many, 0 at the end of the file.
std::size_t ReadSome(int fd, void* data, std::size_t size);
// The same from the given offset, leaving the descriptor's own offset be.
std::size_t ReadSomeAt(int fd, void* data, std::size_t size, std::uint64_t offset);

// Reads until size bytes are in or the file ends; returns how many.
std::size_t ReadUpTo(int fd, void* data, std::size_t size);
// The same from the given offset, leaving the descriptor's own offset be.
std::size_t ReadUpToAt(int fd, void* data, std::size_t size, std::uint64_t offset);

// Writes all size bytes, in as many calls as it takes; a write that takes
// nothing raises the disk-full error.
void WriteAll(int fd, const void* data, std::size_t size);

// What a path names, following links: the loaders read only regular files,
// and say why they passed over anything else.
enum class TPathKind { RegularFile, Missing, Folder, NotAFile, Unreachable };

// Unreachable: the look-up itself failed for another reason than a missing
// entry (a folder on the way that may not be searched, a name too long).
// Where it is a regular file, size, if given, receives its size in bytes.
TPathKind KindOfPath(const std::string& path, std::uint64_t* size = nullptr);

// Whether path names a regular file, following links. Anything else (a
// folder, a FIFO, a device, nothing) is not a file to read. Where it is one,
// size, if given, receives its size in bytes.
bool IsRegularFile(const std::string& path, std::uint64_t* size = nullptr);

// Opens path to read without ever waiting on it. A name checked a moment
// ago may by now be a FIFO, which would block a plain open for good, or a
// device whose reads never end; so the open does not block, and the opened
// descriptor's own fstat decides. Returns the descriptor, in blocking mode
// again, with its stamp; read no more than the stamp's size, so a file
// reporting 0 reads as empty. Returns kNotAFile, having closed it,
// where the descriptor is no regular file, and -1 with errno set where the
// open fails.
inline constexpr int kNotAFile = -2;
int OpenFileToRead(const std::string& path, TFileStamp& stamp);

}  // namespace velmora

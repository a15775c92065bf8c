// The system calls the readers and writers make, each wrapped once: a call
// a signal interrupts is made again, and a failure raises IoError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// Reads up to size bytes into data; returns how many, 0 at the end of the file.
std::size_t ReadSome(int fd, void* data, std::size_t size);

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

}  // namespace velmora

// Closes a file descriptor when it goes out of scope, so every way out of a
// read closes the file.
#pragma once

#include <unistd.h>

namespace velmora {

class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { ::close(fd_); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace velmora

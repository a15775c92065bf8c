// Writing a track's records out as a run-data file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rundata/run_record.h"
#include "rundata/run_store.h"

namespace velmora {

// Where the bytes go. Write takes all of them or raises IoError.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const void* data, std::size_t size) = 0;
};

// Writes to an open file descriptor, retrying partial writes; a write that
// cannot go on raises the IoError of its cause (disk full for no room).
class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void Write(const void* data, std::size_t size) override;

 private:
  int fd_;
};

// The first count records, in order, each as its 128 bytes; nothing else.
void WriteRunData(ByteSink& sink, std::int64_t count, const TRunDtRec* data);
// The same from a store, gathered into records a cache-sized block at a
// time as it is written.
void WriteRunData(ByteSink& sink, std::int64_t count, const TRunStore& data);

// Makes the open file hold exactly the first count records of the store,
// rewriting only the bytes that differ (see RewriteChangedBytes).
void RewriteRunData(int fd, std::int64_t count, const TRunStore& data);

}  // namespace velmora

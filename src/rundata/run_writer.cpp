#include "rundata/run_writer.h"

#include "common/io.h"

namespace velmora {

void FdSink::Write(const void* data, std::size_t size) { WriteAll(fd_, data, size); }

void WriteRunData(ByteSink& sink, std::int64_t count, const TRunDtRec* data) {
  if (count <= 0) return;
  // The records lie back to back in memory exactly as in the file.
  sink.Write(data, static_cast<std::size_t>(count) * TRunDtRec::kSize);
}

}  // namespace velmora

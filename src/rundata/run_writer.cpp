#include "rundata/run_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/errors.h"

namespace velmora {

void FdSink::Write(const void* data, std::size_t size) {
  // Linux writes at most about 2 GiB per call; larger runs go in pieces.
  constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd_, bytes, std::min(size, kMaxChunk));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw IoError::FromErrno(errno);
    }
    if (put == 0) throw IoError(IoError::kDiskFull);
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

void WriteRunData(ByteSink& sink, std::int64_t count, const TRunDtRec* data) {
  if (count <= 0) return;
  // The records lie back to back in memory exactly as in the file.
  sink.Write(data, static_cast<std::size_t>(count) * TRunDtRec::kSize);
}

}  // namespace velmora

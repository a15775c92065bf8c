/*
 * Streams records front to back into a sink, or updates an open file in place; a store's records
 * are first gathered into a contiguous block whose memory already has the file's layout.
 */
#include "rundata/run_writer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "common/in_place.h"
#include "common/io.h"

namespace velmora {

void FdSink::Write(const void* data, std::size_t size) { WriteAll(fd_, data, size); }

void WriteRunData(ByteSink& sink, std::int64_t count, const TRunDtRec* data) {
  if (count <= 0) return;
  // The records lie back to back in memory exactly as in the file.
  sink.Write(data, static_cast<std::size_t>(count) * TRunDtRec::kSize);
}

void WriteRunData(ByteSink& sink, std::int64_t count, const TRunStore& data) {
  if (count <= 0) return;
  constexpr std::size_t kBlockRecords = std::size_t{1} << 11;  // 256 KiB
  const auto records = static_cast<std::size_t>(count);
  const std::unique_ptr<TRunDtRec[]> block(new TRunDtRec[std::min(records, kBlockRecords)]);
  for (std::size_t at = 0; at < records; at += kBlockRecords) {
    // The last block may be short: 5000 records go out as 2048, 2048 and 904.
    const std::size_t n = std::min(records - at, kBlockRecords);
    data.Gather(at, n, block.get());
    WriteRunData(sink, static_cast<std::int64_t>(n), block.get());
  }
}

void RewriteRunData(int fd, std::int64_t count, const TRunStore& data) {
  // A count of zero or less still goes on, as size 0, where WriteRunData returns early.
  const std::uint64_t size = count > 0 ? static_cast<std::uint64_t>(count) * TRunDtRec::kSize : 0;
  std::vector<TRunDtRec> block;
  RewriteChangedBytes(fd, size, [&](std::uint64_t at, std::size_t n) {
    // Both divisions drop remainders, so at and n must be whole multiples of the record size.
    const std::size_t records = n / TRunDtRec::kSize;
    // Grown but never shrunk, and refilled by each call, which overwrites the bytes returned
    // before.
    if (block.size() < records) block.resize(records);
    data.Gather(static_cast<std::size_t>(at / TRunDtRec::kSize), records, block.data());
    return reinterpret_cast<const std::uint8_t*>(block.data());
  });
}

}  // namespace velmora

// Where a course map's paths keep their points, four bytes a path. A paint
// of half a million two-point paths otherwise reads each path's 32-byte
// record to find its points, half as many bytes again as the points
// themselves; short paths read from a file lie end to end, so a count and
// a mark say all it needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/huge_pages.h"
#include "course/course_path.h"

namespace velmora {

class TPathLayout {
 public:
  // An entry is the path's point count, with kApart set where its points do
  // not begin right after the previous path's last point: the first path,
  // a path in a block of its own, and a path of kCountMask points or more,
  // whose entry holds kCountMask. Where kApart is set, the path's own record
  // says where its points are and how many.
  static constexpr std::uint32_t kApart = 0x8000'0000u;
  static constexpr std::uint32_t kCountMask = 0x7fff'ffffu;

  TPathLayout() = default;
  // The layout of paths as they are now, read from their records. Raises
  // std::bad_alloc where its memory cannot be had.
  explicit TPathLayout(const TPaths& paths);

  std::size_t size() const { return entries_.size(); }
  std::uint32_t operator[](std::size_t p) const { return entries_[p]; }

  // Path's entry, where previous is the path before it, or nullptr.
  static std::uint32_t EntryOf(const TPathRec* previous, const TPathRec& path);

  // For a reader that writes the entries as it makes the paths, while their
  // records are at hand: room for count of them, unwritten, then Finish
  // once every one is written. Raises std::bad_alloc.
  void MakeRoom(std::size_t count);
  std::uint32_t* Entries() { return entries_.data(); }
  void Finish() { finished_ = true; }
  // Whether every entry is written: a reader's layout once finished, or
  // one read from the records.
  bool Finished() const { return finished_; }

 private:
  std::vector<std::uint32_t, RunBufferAllocator<std::uint32_t>> entries_;
  bool finished_ = false;
};

// Path p's points as its record has them, found through the layout where
// the path follows the one before: `after` is where path p - 1's points end.
struct TPathSpan {
  const TPathPt* data;
  std::size_t size;
};
inline TPathSpan SpanOf(const TPaths& paths, const TPathLayout& layout, std::size_t p, const TPathPt* after) {
  const std::uint32_t entry = layout[p];
  if (entry & TPathLayout::kApart) return TPathSpan{paths[p].Points.data(), paths[p].Points.size()};
  return TPathSpan{after, entry};
}

}  // namespace velmora

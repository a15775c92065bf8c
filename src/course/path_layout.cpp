/*
 * Builds the layout's entries from the path records, split into shares by index, or only makes
 * room for a reader that fills them through EntryOf's encoding.
 */
#include "course/path_layout.h"

#include "common/shares.h"

namespace velmora {

namespace {

// Paths below which a second thread costs more than it saves.
constexpr std::int64_t kLeastPaths = std::int64_t{1} << 12;

}  // namespace

std::uint32_t TPathLayout::EntryOf(const TPathRec* previous, const TPathRec& path) {
  const std::size_t count = path.Points.size();
  if (count >= kCountMask) return kApart | kCountMask;
  // Two points ending where this path's three begin give 3; a gap between them gives 0x80000003.
  const bool follows =
      previous != nullptr && path.Points.data() == previous->Points.data() + previous->Points.size();
  return static_cast<std::uint32_t>(count) | (follows ? 0 : kApart);
}

void TPathLayout::MakeRoom(std::size_t count) {
  entries_.resize(count);
  // Resizing may leave old or unwritten entries, so an earlier finish no longer holds.
  finished_ = false;
}

TPathLayout::TPathLayout(const TPaths& paths) {
  entries_.resize(paths.size());
  const auto total = static_cast<std::int64_t>(paths.size());
  const int shares = SharesOf(total, kLeastPaths);
  RunShares(shares, [&](int s) {
    for (std::int64_t i = ShareBegin(total, shares, s); i < ShareBegin(total, shares, s + 1); ++i) {
      const auto p = static_cast<std::size_t>(i);
      // A share's first path looks back into the share before, which works because records are
      // only read here.
      entries_[p] = EntryOf(p == 0 ? nullptr : &paths[p - 1], paths[p]);
    }
  });
  finished_ = true;
}

}  // namespace velmora

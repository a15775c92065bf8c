#include "course/course_path.h"

#include <cstdint>
#include <new>
#include <utility>

#include "common/shares.h"
#include "course/path_layout.h"
#include "rundata/lap_track.h"

namespace velmora {

namespace {

// Paths below which a second thread making them costs more than it saves.
constexpr std::int64_t kLeastPathsToMake = std::int64_t{1} << 15;

// While one lives, the list's own making of new paths on this thread is
// left out (PathListAllocator).
class TPathsMadeAhead {
 public:
  TPathsMadeAhead() noexcept { PathListAllocator<TPathRec>::madeAhead = true; }
  ~TPathsMadeAhead() { PathListAllocator<TPathRec>::madeAhead = false; }
  TPathsMadeAhead(const TPathsMadeAhead&) = delete;
  TPathsMadeAhead& operator=(const TPathsMadeAhead&) = delete;
};

}  // namespace

void AppendEmptyPaths(TPaths& paths, std::size_t count) {
  const std::size_t first = paths.size();
  const auto total = static_cast<std::int64_t>(count);
  const int makers = SharesOf(total, kLeastPathsToMake);
  if (makers == 1) {
    paths.resize(first + count);
    return;
  }
  // Each made in its place in the reserved room; the list, sized over them
  // without reallocating, then takes them as they are.
  paths.reserve(first + count);
  TPathRec* room = paths.data() + first;
  RunShares(makers, [&](int s) {
    for (std::int64_t i = ShareBegin(total, makers, s); i < ShareBegin(total, makers, s + 1); ++i) {
      ::new (static_cast<void*>(room + i)) TPathRec;
    }
  });
  TPathsMadeAhead madeAhead;
  paths.resize(first + count);
}

void ReleasePaths(TPaths& paths) noexcept {
  // Declared first so it outlives the temporary below, whose destruction frees the point blocks.
  TPointBlockBatch batch;
  TPaths().swap(paths);
}

TCourseMap::TCourseMap() : revision_(NewRevision()) {}

TCourseMap::~TCourseMap() = default;

TCourseMap::TCourseMap(const TCourseMap& other) : paths_(other.paths_), revision_(other.revision_) {}

TCourseMap& TCourseMap::operator=(const TCourseMap& other) {
  if (this != &other) {
    paths_ = other.paths_;
    revision_ = other.revision_;
    layout_.reset();
  }
  return *this;
}

TCourseMap::TCourseMap(TCourseMap&& other) noexcept
    : paths_(std::move(other.paths_)),
      revision_(std::exchange(other.revision_, NewRevision())),
      layout_(std::move(other.layout_)) {
  other.paths_.clear();
}

TCourseMap& TCourseMap::operator=(TCourseMap&& other) noexcept {
  if (this != &other) {
    ReleasePaths(paths_);
    paths_ = std::move(other.paths_);
    other.paths_.clear();
    revision_ = std::exchange(other.revision_, NewRevision());
    layout_ = std::move(other.layout_);
  }
  return *this;
}

TCourseMap& TCourseMap::operator=(TPaths paths) {
  // The argument is already a separate object, so emptying the old map first cannot touch it.
  ReleasePaths(Edit());
  Edit() = std::move(paths);
  return *this;
}

TPaths& TCourseMap::Edit() {
  revision_ = NewRevision();
  layout_.reset();
  return paths_;
}

TPathLayout& TCourseMap::FreshLayout() {
  layout_ = std::make_unique<TPathLayout>();
  return *layout_;
}

void TCourseMap::Settle() noexcept {
  // As its reader made it, while the paths are those it was made for.
  if (layout_ && layout_->Finished() && layout_->size() == paths_.size()) return;
  layout_.reset();
  try {
    layout_ = std::make_unique<TPathLayout>(paths_);
  } catch (...) {
    // No memory for it: the paints read the records.
  }
}

// Every change drops the layout (Edit), so one finished is the paths' own.
const TPathLayout* TCourseMap::Layout() const { return layout_ && layout_->Finished() ? layout_.get() : nullptr; }

}  // namespace velmora

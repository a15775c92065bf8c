// A course map's polylines, as read from a course map file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/extended.h"
#include "common/huge_pages.h"
#include "course/point_slabs.h"

namespace velmora {

// No default values: a reader makes room for millions of points and then
// writes each once, without clearing them first (TPathPt{} is zero).
struct TPathPt {
  Extended Lat;
  Extended Lon;
};

// Large arrays of points and paths take huge pages, as runs do: a map of
// millions of points would otherwise pay a page fault every 4 KiB. Short
// paths' points share slabs of them.
using TPathPoints = std::vector<TPathPt, PointBlockAllocator<TPathPt>>;

struct TPathRec {
  std::int64_t Count = 0;  // points in Points
  TPathPoints Points;
};

// Run buffers, as the paths' allocator, except that a path made with no
// arguments is left as it is while AppendEmptyPaths has made it already,
// side by side with others, in room the list has reserved.
template <typename T>
struct PathListAllocator : RunBufferAllocator<T> {
  template <typename U>
  struct rebind {
    using other = PathListAllocator<U>;
  };
  PathListAllocator() = default;
  template <typename U>
  PathListAllocator(const PathListAllocator<U>&) noexcept {}
  using RunBufferAllocator<T>::construct;
  template <typename U>
  void construct(U* p) noexcept {
    if (!madeAhead) ::new (static_cast<void*>(p)) U;
  }
  // Set on this thread only while AppendEmptyPaths sizes a list.
  static inline thread_local bool madeAhead = false;
};

using TPaths = std::vector<TPathRec, PathListAllocator<TPathRec>>;

// Adds count empty paths at the end of paths, made in shares where they are
// many: half a million made one by one by the list, on one thread, took a
// tenth of a course map's load.
void AppendEmptyPaths(TPaths& paths, std::size_t count);

// Empties paths and gives back all their memory, the point blocks of one
// slab in a single step.
void ReleasePaths(TPaths& paths) noexcept;

class TPathLayout;

// The course map on show, with a revision that every change made through
// it renews: a paint tells an unchanged map by the revision alone, without
// reading a million points. Reads go through the const side; the non-const
// [] and Edit() count as changes, so a reference from them is for the
// change at hand and is not kept past it.
class TCourseMap {
 public:
  TCourseMap();
  ~TCourseMap();
  // A copy has the same points, so the same revision; not the layout,
  // which tells where the points lie, and a copy's lie elsewhere.
  TCourseMap(const TCourseMap& other);
  TCourseMap& operator=(const TCourseMap& other);
  // The map moved from is left empty, under a new revision. The points stay
  // where they lie, and the layout goes with them.
  TCourseMap(TCourseMap&& other) noexcept;
  TCourseMap& operator=(TCourseMap&& other) noexcept;
  TCourseMap& operator=(TPaths paths);

  const TPaths& Paths() const { return paths_; }
  operator const TPaths&() const { return paths_; }
  std::size_t size() const { return paths_.size(); }
  bool empty() const { return paths_.empty(); }
  TPaths::const_iterator begin() const { return paths_.begin(); }
  TPaths::const_iterator end() const { return paths_.end(); }
  const TPathRec& operator[](std::size_t i) const { return paths_[i]; }

  TPaths& Edit();
  TPathRec& operator[](std::size_t i) { return Edit()[i]; }
  void clear() { Edit().clear(); }

  std::uint64_t Revision() const { return revision_; }

  // Works out the layout of the paths as they are now, for the paints to
  // come; a load does, once its paths are made. Where its memory cannot be
  // had there is none, and a paint reads the paths' records instead.
  void Settle() noexcept;
  // Calls read(paths, layout) to change the paths, where a reader may make
  // their layout as it makes them; then settles them, keeping the layout
  // read finished, whether read replaced the paths, left them as they were
  // or raised.
  template <typename Read>
  decltype(auto) Reload(Read&& read) {
    struct TSettleAfter {
      TCourseMap& map;
      ~TSettleAfter() { map.Settle(); }
    } settle{*this};
    TPaths& paths = Edit();
    return read(paths, FreshLayout());
  }
  // The layout Settle worked out, or nullptr where there is none or a
  // change has come since.
  const TPathLayout* Layout() const;

 private:
  TPathLayout& FreshLayout();

  TPaths paths_;
  std::uint64_t revision_;
  std::unique_ptr<TPathLayout> layout_;
};

}  // namespace velmora

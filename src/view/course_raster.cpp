#include "view/course_raster.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <vector>

#include "common/shares.h"
#include "course/path_layout.h"
#include "view/course_steps.h"
#include "view/drawn_steps.h"
#include "view/raster.h"
#include "view/recent_segments.h"
#include "view/segment_stamps.h"

namespace velmora {

namespace {

// Below this many points a second thread costs more than it saves.
constexpr std::int64_t kPointsPerThread = std::int64_t{1} << 14;
// Beyond this many paths the shares are cut by a sample of this many.
constexpr std::size_t kSampledPaths = 4096;
// Points projected at a time.
constexpr int kBlock = 1024;
// Paths (or their parts in a share) of fewer points are copied side by side
// into one block, so the projection runs over many at once; longer ones are
// projected where they lie.
constexpr std::size_t kCopyBelow = 64;
constexpr std::size_t kPrefetchPaths = 16;
// The path records themselves, further ahead: the points' prefetch waits
// for the record that says where they are.
constexpr std::size_t kPrefetchRecords = 128;
// The projection reads a point's latitude and longitude where the path
// keeps them, side by side in one 32-byte slot.
constexpr std::size_t kSlot = sizeof(TPathPt);
static_assert(kSlot == 32 && offsetof(TPathPt, Lon) == 16);
// The rows of a new step's copy are asked for this many steps ahead: they
// are lines of the surface that other cores drew a moment ago, and each
// copy waited for them.
constexpr int kStepsAhead = 8;
// From this many points on, the steps drawn are remembered by their start
// pixel: below it, clearing a byte for every pixel costs more than it saves.
constexpr std::uint64_t kStepMarksFrom = std::uint64_t{1} << 16;

// Where a share starts or stops: before the segment that ends at point
// `point` of path `path`.
struct TPlace {
  std::size_t path = 0;
  std::size_t point = 0;
};

// A segment left to the canvas. Joined: the one before it in the same
// share was left too, with nothing drawn and no pen lift between, so the
// line-tos continue one polyline.
struct TLeft {
  TPixel from;
  TPixel to;
  bool joined;
};

// A segment's two ends.
struct TEnds {
  TPixel from;
  TPixel to;
};

struct TShare {
  TPlace begin;
  TPlace end;
  std::vector<TLeft> left;
  // Short segments whose copy the canvas has not kept yet: a line-to draws
  // each as one and keeps it, wherever in the order it comes.
  std::vector<TEnds> unkept;
  bool leadJoinable = false;  // left[0] continues whatever came before the share
  bool untouched = true;      // nothing drawn, left or lifted in the whole share
  bool openEnd = false;       // the share ends with a left segment and nothing after
};

class TShareDrawer {
 public:
  TShareDrawer(const TRaster& raster, const TSegmentStamps& stamps, const TProjection& projection, const TPaths& paths,
               const TPathLayout* layout, const TPen& pen, TDrawnSteps* steps)
      : raster_(raster),
        kept_(stamps.Width(pen.Width)),
        projection_(projection),
        paths_(paths),
        layout_(layout),
        pixel_(TRaster::PixelOf(pen.Color)),
        margin_(pen.Width + 2),
        rowsReach_(pen.Width / 2 + 1),
        staged_(kBlock),
        x_(kBlock),
        y_(kBlock),
        where_(kBlock),
        fresh_(kBlock),
        steps_(steps) {}

  void Draw(TShare& share) {
    share_ = &share;
    joinable_ = false;
    const TPathPt* after = nullptr;  // where path p - 1's points end
    for (std::size_t p = share.begin.path; p < paths_.size(); ++p) {
      if (p == share.end.path && share.end.point == 0) break;
      const TPathSpan points = Span(p, p == share.begin.path, after);
      after = points.data + points.size;
      const std::size_t lo = p == share.begin.path ? share.begin.point : 0;
      const std::size_t hi = p == share.end.path ? share.end.point : points.size;
      // The pen is set afresh at each path's start; a share that starts
      // inside a path takes the point before its first segment's end too.
      const bool fresh = lo <= 1;
      const std::size_t first = fresh ? 0 : lo - 1;
      const std::size_t count = hi - first;
      if (count == 0) {
        Flush();
        Event();
      } else if (count < kCopyBelow) {
        Add(points.data + first, count, fresh);
        p = AddFollowing(p, share.end.path, after);
      } else {
        Flush();
        DrawInPlace(points.data + first, count, fresh);
      }
      if (p == share.end.path) break;
    }
    Flush();
    share.openEnd = joinable_;
  }

 private:
  // Each path's points lie in a block of memory of their own: asked for
  // ahead of path p, so the block's projection (or copy) does not wait for
  // each; their records further ahead still, as the points' address is in
  // them. Inlined by force: GCC takes a function whose only effect is a
  // prefetch for one without effects, and drops its calls.
  [[gnu::always_inline]] void AskAhead(std::size_t p) const {
    if (layout_ != nullptr) return;
    if (p + kPrefetchPaths < paths_.size()) __builtin_prefetch(paths_[p + kPrefetchPaths].Points.data());
    if (p + kPrefetchRecords < paths_.size()) __builtin_prefetch(&paths_[p + kPrefetchRecords]);
  }

  // Something between two left segments: the polyline of line-tos ends.
  void Event() {
    joinable_ = false;
    share_->untouched = false;
  }

  // Adds a short path's points to the block. A map's short paths lie end to
  // end as they were read: while each follows the block's last point, the
  // block is projected where it lies. Otherwise its points are copied, and
  // the points after them.
  void Add(const TPathPt* points, std::size_t count, bool fresh) {
    if (count > static_cast<std::size_t>(kBlock - staged_count_)) Flush();
    if (staged_count_ == 0) {
      run_ = points;
    } else if (run_ != staged_.data() && points != run_ + staged_count_) {
      Stage(run_, static_cast<std::size_t>(staged_count_), 0);
      run_ = staged_.data();
    }
    if (run_ == staged_.data()) Stage(points, count, staged_count_);
    fresh_[static_cast<std::size_t>(staged_count_)] = fresh ? 1 : 0;
    staged_count_ += static_cast<int>(count);
  }

  // Path p's points, from the layout where there is one and the path
  // follows the one before (ending at after), otherwise from its record.
  TPathSpan Span(std::size_t p, bool first, const TPathPt* after) const {
    AskAhead(p);
    if (layout_ == nullptr || first) return TPathSpan{paths_[p].Points.data(), paths_[p].Points.size()};
    return SpanOf(paths_, *layout_, p, after);
  }

  // The short paths after path p, up to the share's last path, that lie end
  // to end with the block's points, added without the general case's
  // questions: a map of half a million two-point paths asks them of each.
  // Returns the last path added, with after where its points end.
  std::size_t AddFollowing(std::size_t p, std::size_t endPath, const TPathPt*& after) {
    if (run_ == staged_.data()) return p;
    for (; p + 1 < endPath; ++p) {
      std::size_t count = 0;
      if (layout_ != nullptr) {
        const std::uint32_t entry = (*layout_)[p + 1];
        if (entry & TPathLayout::kApart) break;
        count = entry;
      } else {
        const TPathPoints& points = paths_[p + 1].Points;
        if (points.data() != run_ + staged_count_) break;
        count = points.size();
      }
      if (count == 0 || count >= kCopyBelow || count > static_cast<std::size_t>(kBlock - staged_count_)) break;
      AskAhead(p + 1);
      fresh_[static_cast<std::size_t>(staged_count_)] = 1;
      staged_count_ += static_cast<int>(count);
      after = run_ + staged_count_;
    }
    return p;
  }

  // Copies count points into the block from slot at on. Copied as bytes,
  // so even a signalling NaN stays as it was.
  void Stage(const TPathPt* points, std::size_t count, int at) {
    // A point at a time: a copy of fixed size is a few moves, where one of
    // count points is a call.
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&staged_[static_cast<std::size_t>(at) + i], &points[i], sizeof(TPathPt));
  }

  void Flush() {
    if (staged_count_ == 0) return;
    Walk(run_, staged_count_);
    std::fill_n(fresh_.data(), staged_count_, 0);
    staged_count_ = 0;
  }

  // A long run of one path's points, where they lie, in blocks that overlap
  // by a point.
  void DrawInPlace(const TPathPt* at, std::size_t count, bool fresh) {
    for (std::size_t from = 0;;) {
      const int m = static_cast<int>(std::min<std::size_t>(kBlock, count - from));
      std::fill_n(fresh_.data(), m, 0);
      fresh_[0] = fresh && from == 0 ? 1 : 0;
      Walk(at + from, m);
      if (from + static_cast<std::size_t>(m) == count) return;
      from += static_cast<std::size_t>(m - 1);
    }
  }

  // The points [0, n) of the block at points projected, and the segment
  // ending at each point that does not start a path.
  void Walk(const TPathPt* points, int n) {
    block_ = reinterpret_cast<const std::uint8_t*>(points);
    if (fresh_[0]) Event();
    if (steps_ == nullptr) {
      projection_.ProjectStoredBlockNarrow(Lat(0), Lon(0), kSlot, n, x_.data(), y_.data(), where_.data());
      for (int i = 1; i < n; ++i) {
        if (fresh_[static_cast<std::size_t>(i)]) {
          Event();
        } else {
          Segment(i);
        }
      }
      return;
    }
    // Steps are drawn in any order: only the others' order and the lifts
    // between them shape the polylines left to the canvas.
    const TCourseSegments sorted = ProjectSortCourseSegments(
        projection_, raster_.Width, raster_.Height, static_cast<int>(TSegmentStamps::kNear),
        static_cast<int>(steps_->Columns()), block_, n, x_.data(), y_.data(), where_.data(), fresh_.data(),
        sortedSteps_.data(), others_.data());
    for (int k = 0; k < sorted.Others; ++k) {
      const std::int32_t entry = others_[static_cast<std::size_t>(k)];
      if (entry & kEventBefore) Event();
      Segment(entry & (kEventBefore - 1));
    }
    if (sorted.EventAfter) Event();
    const int unseen = steps_->KeepUnseen(sortedSteps_.data(), sorted.Steps, sortedSteps_.data());
    for (int k = 0; k < unseen; ++k) {
      TEnds& step = newSteps_[static_cast<std::size_t>(k)];
      steps_->StepOf(sortedSteps_[static_cast<std::size_t>(k)], step.from, step.to);
    }
    for (int k = 0; k < unseen; ++k) {
      if (k + kStepsAhead < unseen) AskForRows(newSteps_[static_cast<std::size_t>(k + kStepsAhead)].from);
      Stamp(newSteps_[static_cast<std::size_t>(k)].from, newSteps_[static_cast<std::size_t>(k)].to);
    }
  }

  // Asks for the surface's lines under the copy of a step from a. Inlined
  // by force, as AskAhead.
  [[gnu::always_inline]] void AskForRows(TPixel a) const {
    if (!raster_.Contains(a)) return;
    const std::int64_t top = std::max<std::int64_t>(a.Y - rowsReach_, 0);
    const std::int64_t bottom = std::min<std::int64_t>(a.Y + rowsReach_, raster_.Height - 1);
    for (std::int64_t row = top; row <= bottom; ++row) __builtin_prefetch(raster_.Bits + row * raster_.Stride + a.X);
  }

  // The pixel of point i as the projection gives it, also where it lies
  // beyond 32 bits.
  TPixel Pixel(int i) const {
    const auto k = static_cast<std::size_t>(i);
    TPixel pixel{x_[k], y_[k]};
    if (where_[k] == 2) projection_.ProjectStored(Lat(i), Lon(i), pixel);
    return pixel;
  }

  const std::uint8_t* Lat(int i) const { return block_ + static_cast<std::size_t>(i) * kSlot; }
  const std::uint8_t* Lon(int i) const { return Lat(i) + offsetof(TPathPt, Lon); }

  void Segment(int j) {
    const auto k = static_cast<std::size_t>(j);
    const std::uint8_t whereA = where_[k - 1];
    const std::uint8_t whereB = where_[k];
    if (whereA == 0 || whereB == 0) {
      Event();  // the pen lifts over a point without a pixel
      return;
    }
    const TPixel a = Pixel(j - 1);
    const TPixel b = Pixel(j);
    if (a == b) return;
    if (whereA == 1 && whereB == 1 && TSegmentStamps::Stampable(a, b, raster_.Width, raster_.Height)) {
      // Drawn already is drawn alike: the same pixels in the same colour.
      // Where steps are remembered, steps never come here (see Walk).
      if (!recent_->Seen(a, b)) Stamp(a, b);
      Event();
      return;
    }
    if (BeyondOneEdge(a, b)) {
      // Nothing of its pen reaches the surface, nor of its ends' caps.
      Event();
      return;
    }
    TShare& share = *share_;
    if (share.untouched) share.leadJoinable = true;
    share.left.push_back(TLeft{a, b, joinable_});
    share.untouched = false;
    joinable_ = true;
  }

  // The stampable segment a to b, drawn as the kept copy of its size, or
  // left to the canvas where none is kept yet.
  void Stamp(TPixel a, TPixel b) {
    if (const TStamp* stamp = kept_ ? kept_->Find(b.X - a.X, b.Y - a.Y) : nullptr) {
      TSegmentStamps::Draw(raster_, a, *stamp, pixel_);
    } else {
      share_->unkept.push_back(TEnds{a, b});
    }
  }

  bool BeyondOneEdge(TPixel a, TPixel b) const {
    const std::int64_t w = raster_.Width;
    const std::int64_t h = raster_.Height;
    return (a.X < -margin_ && b.X < -margin_) || (a.Y < -margin_ && b.Y < -margin_) ||
           (a.X > w + margin_ && b.X > w + margin_) || (a.Y > h + margin_ && b.Y > h + margin_);
  }

  const TRaster& raster_;
  const TSegmentStamps::TWidth* kept_;
  const TProjection& projection_;
  const TPaths& paths_;
  const TPathLayout* layout_;  // or nullptr: each path's record says where its points are
  std::uint32_t pixel_;
  std::int64_t margin_;
  std::int64_t rowsReach_;  // rows a step's copy reaches above and below its start
  TShare* share_ = nullptr;
  bool joinable_ = false;
  // Room for every distinct short segment of a dense map on a large
  // surface: laps retrace one another thousands of segments apart.
  std::unique_ptr<TRecentSegmentsOf<16>> recent_ = std::make_unique<TRecentSegmentsOf<16>>();
  // Short paths' points, staged_count_ of them: where they lie, from run_
  // on, or copied side by side into staged_ (and run_ is staged_.data()).
  std::vector<TPathPt> staged_;
  const TPathPt* run_ = nullptr;
  int staged_count_ = 0;
  // The block being drawn, where its points lie: staged_, or a run of
  // short paths or of a long one.
  const std::uint8_t* block_ = nullptr;
  // A block's pixels as ProjectStoredBlockNarrow gives them.
  std::vector<std::int32_t> x_;
  std::vector<std::int32_t> y_;
  std::vector<std::uint8_t> where_;
  // Which of the block's points start a path.
  std::vector<std::uint8_t> fresh_;
  // A block's segments as SortCourseSegments gives them.
  std::vector<std::int32_t> sortedSteps_ = std::vector<std::int32_t>(kBlock + 16);
  std::vector<std::int32_t> others_ = std::vector<std::int32_t>(kBlock + 16);
  // The ends of a block's steps not drawn before.
  std::vector<TEnds> newSteps_ = std::vector<TEnds>(kBlock + 16);
  // One-pixel steps drawn by any share, or nullptr for a map of few points.
  TDrawnSteps* steps_;
};

// A map of many paths is sampled: sample k stands for paths
// [FirstOfSample(k), FirstOfSample(k + 1)), all taken to be the size of the
// first.
std::size_t FirstOfSample(const TPaths& paths, std::size_t k) { return paths.size() * k / kSampledPaths; }

// The points sample k stands for.
std::uint64_t SampleEstimate(const TPaths& paths, std::size_t k) {
  return paths[FirstOfSample(paths, k)].Points.size() * (FirstOfSample(paths, k + 1) - FirstOfSample(paths, k));
}

// The points the shares are cut by: all of them, or the sample's estimate.
std::uint64_t PointsToShare(const TPaths& paths) {
  std::uint64_t total = 0;
  if (paths.size() > kSampledPaths) {
    for (std::size_t k = 0; k < kSampledPaths; ++k) total += SampleEstimate(paths, k);
  } else {
    for (const TPathRec& path : paths) total += path.Points.size();
  }
  return total;
}

int SharesOfPoints(std::uint64_t points) { return SharesOf(static_cast<std::int64_t>(points), kPointsPerThread); }

// The shares of a map of many paths, cut at path starts where a sample of
// the paths' sizes puts their points in even parts: reading every record to
// cut exactly (16 MB for half a million short paths) took a tenth of the
// paint, and an uneven sample only makes one share a little later. The
// total is the sample's estimate, used only for the number of shares and
// whether steps are remembered.
std::vector<TShare> SampledShares(const TPaths& paths, std::uint64_t& total) {
  std::vector<std::uint64_t> estimate(kSampledPaths);
  total = 0;
  for (std::size_t k = 0; k < kSampledPaths; ++k) {
    estimate[k] = SampleEstimate(paths, k);
    total += estimate[k];
  }
  const auto count = static_cast<std::size_t>(SharesOfPoints(total));
  std::vector<TShare> shares(count);
  std::size_t k = 0;
  std::uint64_t before = 0;  // estimated points of the samples before k
  for (std::size_t t = 1; t < count; ++t) {
    const std::uint64_t start = total * t / count;
    while (before + estimate[k] <= start) before += estimate[k++];
    // Within sample k, as many of its paths as the points before start fill.
    const std::size_t first = FirstOfSample(paths, k);
    const std::uint64_t size = paths[first].Points.size();
    const std::size_t p = first + static_cast<std::size_t>((start - before) / std::max<std::uint64_t>(size, 1));
    shares[t - 1].end = TPlace{std::max(p, shares[t - 1].begin.path), 0};
    shares[t].begin = shares[t - 1].end;
  }
  shares.back().end = TPlace{paths.size(), 0};
  return shares;
}

// The shares of the paths' points, one for every kPointsPerThread points
// and at most one for every core; a map of many paths is cut by a sample
// (SampledShares). Otherwise share t starts in the first path that reaches
// past its first point: a few long paths are cut inside.
std::vector<TShare> Shares(const TPaths& paths, std::uint64_t& total) {
  if (paths.size() > kSampledPaths) return SampledShares(paths, total);
  total = PointsToShare(paths);
  const auto count = static_cast<std::size_t>(SharesOfPoints(total));
  std::vector<TShare> shares(count);
  std::size_t p = 0;
  std::uint64_t at = 0;  // points of the paths before p
  for (std::size_t t = 1; t < count; ++t) {
    const std::uint64_t start = total * t / count;
    while (at + paths[p].Points.size() <= start) at += paths[p++].Points.size();
    shares[t - 1].end = TPlace{p, static_cast<std::size_t>(start - at)};
    shares[t].begin = shares[t - 1].end;
  }
  shares.back().end = TPlace{paths.size(), 0};
  return shares;
}

}  // namespace

int CourseShares(const TPaths& paths) { return SharesOfPoints(PointsToShare(paths)); }

void RasterCourse(TCanvas& canvas, const TRaster& raster, const TSegmentStamps& stamps, const TProjection& projection,
                  const TPaths& paths, const TPathLayout* layout, const TPen& pen) {
  std::uint64_t points = 0;
  std::vector<TShare> shares = Shares(paths, points);
  std::unique_ptr<TDrawnSteps> steps;
  // A surface too large for the steps' codes (over 16k x 16k) does without.
  constexpr int kMargin = static_cast<int>(TSegmentStamps::kNear);
  if (points >= kStepMarksFrom && TDrawnSteps::CodesFit(raster.Width, raster.Height, kMargin)) {
    steps = std::make_unique<TDrawnSteps>(raster.Width, raster.Height, kMargin);
  }
  RunShares(static_cast<int>(shares.size()), [&](int t) {
    TShareDrawer(raster, stamps, projection, paths, layout, pen, steps.get()).Draw(shares[static_cast<std::size_t>(t)]);
  });

  // The segments left, through the line-tos in order: a polyline runs on
  // across a share's edge where nothing came between. The short ones not
  // kept yet first: each is a copy of its own, joined to nothing.
  canvas.SetPen(pen);
  for (const TShare& share : shares) {
    for (const TEnds& segment : share.unkept) {
      canvas.MoveTo(segment.from);
      canvas.LineTo(segment.to);
    }
  }
  bool open = false;
  for (const TShare& share : shares) {
    for (std::size_t k = 0; k < share.left.size(); ++k) {
      const TLeft& left = share.left[k];
      const bool joined = left.joined || (k == 0 && share.leadJoinable && open);
      if (!joined) canvas.MoveTo(left.from);
      canvas.LineTo(left.to);
    }
    if (!share.untouched) open = share.openEnd;
  }
}

}  // namespace velmora

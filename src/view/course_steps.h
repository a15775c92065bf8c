// The segments of a block of a course map's projected points, sorted for
// the course paint. On a dense map nearly every segment joins a point to
// the same pixel or to one of its eight neighbours; told apart a segment
// at a time, their mix costs a mispredicted branch every few points. Here
// they are told apart sixteen (AVX-512) or eight (AVX2) at a time, and only
// the rest go one by one.
#pragma once

#include <cstdint>

namespace velmora {

// In an entry of others: a pen lift or a step comes between this segment
// and the one before it in others (or the block's start).
inline constexpr std::int32_t kEventBefore = std::int32_t{1} << 16;

struct TCourseSegments {
  int Steps = 0;             // segments written to steps[0, Steps)
  int Others = 0;            // entries written to others[0, Others)
  bool EventAfter = false;   // a pen lift or a step after the last of others
};

// Segment j (0 < j < n) runs from point j - 1 to point j, given as
// ProjectStoredBlockNarrow gives them; fresh[j] is nonzero where point j
// starts a path (the pen lifts before it). Each segment is one of:
// - a pen lift: point j starts a path, or either end has no pixel;
// - still: both pixels in 32 bits (where 1) and equal; nothing to draw;
// - a step: both in 32 bits, one pixel apart on each axis at most, the
//   start at most margin pixels beyond the width x height surface: its code
//   goes to steps, in the order of the segments. The code is the start's
//   mark, ((y + margin) * columns + x + margin), times 8, plus the end's
//   bit: the eight neighbours in rows from the top left, the start left out.
//   columns is at least width + 2 margin + 1, and every code fits 31 bits;
// - any other: j goes to others, ascending, with kEventBefore where a lift
//   or a step lies between it and the entry before.
// steps and others need room for n + 16 entries each; n is at most 1 << 16.
TCourseSegments SortCourseSegments(int width, int height, int margin, int columns, const std::int32_t* x,
                                   const std::int32_t* y, const std::uint8_t* where, const std::uint8_t* fresh, int n,
                                   std::int32_t* steps, std::int32_t* others);

class TProjection;

// ProjectStoredBlockNarrow of a course map's n points, each longitude right
// after its latitude in a 32-byte slot, and SortCourseSegments of their
// segments: the same x, y, where and answers. With AVX-512 the block's
// memory is read once, the sort done as it arrives.
TCourseSegments ProjectSortCourseSegments(const TProjection& projection, int width, int height, int margin,
                                          int columns, const std::uint8_t* points, int n, std::int32_t* x,
                                          std::int32_t* y, std::uint8_t* where, const std::uint8_t* fresh,
                                          std::int32_t* steps, std::int32_t* others);

}  // namespace velmora

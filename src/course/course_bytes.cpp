/*
 * Serves a course map's bytes through a movable window and finds line starts in it. Cover clamps
 * each request to the size before calling Read, which relies on that, and Widen repeats Cover from
 * the same start. LineStartFrom keeps its place as an offset, since widening may replace the
 * buffer.
 */
#include "course/course_bytes.h"

#include <algorithm>
#include <cstring>

#include "common/io.h"
#include "common/memory.h"
#include "course/line_scan.h"

namespace velmora {

const char* TTextBytes::Read(std::uint64_t offset, std::size_t n, char*, std::size_t& got) const {
  got = n;
  return text_.data() + offset;
}

const char* TFileBytes::Read(std::uint64_t offset, std::size_t n, char* room, std::size_t& got) const {
  got = ReadUpToAt(fd_, room, n, offset);
  return room;
}

void TByteWindow::Cover(std::uint64_t offset, std::size_t n) {
  const std::uint64_t size = bytes_.Size();
  offset = std::min(offset, size);
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
  if (bytes_.Copies() && want > capacity_) {
    EnsureMemoryFor(want);
    // The old buffer goes first so the two never coexist, and capacity_ stays 0 should the
    // allocation throw.
    room_.reset();
    capacity_ = 0;
    room_.reset(new char[want]);
    capacity_ = want;
  }
  data_ = bytes_.Read(offset, want, room_.get(), got_);
  begin_ = offset;
  ended_ = got_ < want || offset + want == size;
}

void TByteWindow::Widen() {
  const std::size_t length = got_;
  // The 4096 floor lets an empty window grow too; Cover trims any excess.
  Cover(begin_, length > SIZE_MAX / 2 ? SIZE_MAX : std::max<std::size_t>(2 * length, 4096));
}

std::uint64_t LineStartFrom(TByteWindow& window, std::uint64_t at, std::uint64_t giveUpAt) {
  // A break at searchEnd or past it starts a line at giveUpAt or past it.
  const std::uint64_t searchEnd = giveUpAt == kNoLimit ? kNoLimit : giveUpAt - 1;
  // A break just before at makes at itself a line start: in "a\nb" with at = 2, the LF at 1 gives
  // 2.
  std::uint64_t from = at - 1;
  for (;;) {
    if (from >= searchEnd) return giveUpAt;
    if (from >= window.End()) {
      if (window.Ended()) return window.End();
      window.Widen();
      continue;
    }
    const std::uint64_t end = std::min(window.End(), searchEnd);
    const char* const stop = window.At(end);
    const char* const e = FindBreak(window.At(from), stop);
    if (e != stop) {
      // The LF of a CR LF may lie past the window.
      if (*e == '\r' && window.OffsetOf(e) + 1 == window.End() && !window.Ended()) {
        from = window.OffsetOf(e);
        window.Widen();
        continue;
      }
      return window.OffsetOf(AfterBreak(e, window.At(window.End())));
    }
    if (end == searchEnd) return giveUpAt;
    if (window.Ended()) return window.End();
    // No break lies before end, so only newly covered bytes are searched next.
    from = end;
    window.Widen();
  }
}

}  // namespace velmora

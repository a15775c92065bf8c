// An exact memory of the one-pixel steps a paint has drawn. A dense course
// map goes over the same steps lap after lap; kept by their start pixel,
// the steps of a path look near the ones before, where a table of hashed
// segments scatters them over half a megabyte and waits for memory at
// nearly every step.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "view/projection.h"

namespace velmora {

class TDrawnSteps {
 public:
  // Steps that start at most margin pixels beyond a width x height surface.
  TDrawnSteps(int width, int height, int margin)
      : margin_(margin),
        columns_(std::int64_t{width} + 2 * margin + 1),
        rows_(std::int64_t{height} + 2 * margin + 1),
        marks_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(columns_ * rows_))) {}

  // A step: the ends differ, by at most one pixel on each axis.
  static bool IsStep(TPixel from, TPixel to) {
    const std::int64_t dx = to.X - from.X;
    const std::int64_t dy = to.Y - from.Y;
    return (dx | dy) != 0 && static_cast<std::uint64_t>(dx + 1) <= 2 && static_cast<std::uint64_t>(dy + 1) <= 2;
  }

  // True if the step was drawn already; otherwise remembers it. A step that
  // starts beyond the margin is never remembered. Several threads may ask at
  // once: a mark lost to another thread's store of the same byte only
  // draws a step twice, in the same pixels.
  bool Seen(TPixel from, TPixel to) {
    const std::int64_t column = from.X + margin_;
    const std::int64_t row = from.Y + margin_;
    if (static_cast<std::uint64_t>(column) >= static_cast<std::uint64_t>(columns_) ||
        static_cast<std::uint64_t>(row) >= static_cast<std::uint64_t>(rows_)) {
      return false;
    }
    // The eight neighbours, 0 to 8 with the start itself (4) left out.
    const auto neighbour = static_cast<int>((to.Y - from.Y + 1) * 3 + (to.X - from.X + 1));
    return SeenAt(row * columns_ + column, neighbour - (neighbour > 4));
  }

  // A step as one number, as SortCourseSegments gives it: its start's mark
  // (row * Columns() + column, both counted from margin pixels before the
  // surface) times 8, plus its end's bit. Codes are used only where every
  // one fits 31 bits (CodesFit).
  static bool CodesFit(int width, int height, int margin) {
    return (std::int64_t{width} + 2 * margin + 1) * (std::int64_t{height} + 2 * margin + 1) <= (std::int64_t{1} << 28);
  }
  std::int64_t Columns() const { return columns_; }
  // Seen for the step with the code.
  bool SeenCode(std::int32_t code) { return SeenAt(code >> 3, code & 7); }
  // The step with the code.
  void StepOf(std::int32_t code, TPixel& from, TPixel& to) const {
    static constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const std::int64_t mark = code >> 3;
    from = TPixel{mark % columns_ - margin_, mark / columns_ - margin_};
    to = TPixel{from.X + kDx[code & 7], from.Y + kDy[code & 7]};
  }

 private:
  bool SeenAt(std::int64_t at, int bitIndex) {
    const auto bit = static_cast<std::uint8_t>(1u << bitIndex);
    std::atomic_ref<std::uint8_t> mark(marks_[static_cast<std::size_t>(at)]);
    const std::uint8_t marks = mark.load(std::memory_order_relaxed);
    if (marks & bit) return true;
    mark.store(static_cast<std::uint8_t>(marks | bit), std::memory_order_relaxed);
    return false;
  }

  std::int64_t margin_;
  std::int64_t columns_;
  std::int64_t rows_;
  std::unique_ptr<std::uint8_t[]> marks_;  // a byte of neighbours for each start pixel
};

}  // namespace velmora

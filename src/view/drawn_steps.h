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
        marks_(std::make_unique<std::uint8_t[]>(
            static_cast<std::size_t>(columns_ * (std::int64_t{height} + 2 * margin + 1)) + kGatherSlack)) {}

  // A step as one number, as SortCourseSegments gives it: its start's mark
  // (row * Columns() + column, both counted from margin pixels before the
  // surface) times 8, plus its end's bit. Codes are used only where every
  // one fits 31 bits (CodesFit).
  static bool CodesFit(int width, int height, int margin) {
    return (std::int64_t{width} + 2 * margin + 1) * (std::int64_t{height} + 2 * margin + 1) <= (std::int64_t{1} << 28);
  }
  std::int64_t Columns() const { return columns_; }

  // True if the step with the code was drawn already; otherwise remembers
  // it. Several threads may ask at once: a mark lost to another thread's
  // store of the same byte only draws a step twice, in the same pixels.
  bool SeenCode(std::int32_t code) {
    const auto bit = static_cast<std::uint8_t>(1u << (code & 7));
    std::atomic_ref<std::uint8_t> mark(marks_[static_cast<std::size_t>(code >> 3)]);
    const std::uint8_t marks = mark.load(std::memory_order_relaxed);
    if (marks & bit) return true;
    mark.store(static_cast<std::uint8_t>(marks | bit), std::memory_order_relaxed);
    return false;
  }

  // SeenCode for codes[0, n) in turn: the codes of the steps not drawn
  // before go to unseen (which may be codes), in order; returns how many.
  // Nearly every step of a dense map has been drawn before, so they are
  // told apart sixteen at a time where the processor can.
  int KeepUnseen(const std::int32_t* codes, int n, std::int32_t* unseen);

  // The step with the code.
  void StepOf(std::int32_t code, TPixel& from, TPixel& to) const {
    static constexpr int kDx[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
    static constexpr int kDy[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
    const std::int64_t mark = code >> 3;
    from = TPixel{mark % columns_ - margin_, mark / columns_ - margin_};
    to = TPixel{from.X + kDx[code & 7], from.Y + kDy[code & 7]};
  }

 private:
  // The sixteen-at-a-time test reads four bytes at a mark.
  static constexpr std::size_t kGatherSlack = 3;

  std::int64_t margin_;
  std::int64_t columns_;
  std::unique_ptr<std::uint8_t[]> marks_;  // a byte of neighbours for each start pixel
};

}  // namespace velmora

// The moves made to the target since it was loaded, for exact undo and redo.
#pragma once

#include <cstddef>
#include <deque>

#include "common/extended.h"
#include "correct/axis_shift.h"
#include "correct/move.h"
#include "rundata/lap_track.h"

namespace velmora {

// One move as the user gave it, and what undoing it needs.
struct TMoveStep {
  Extended EastMetres = 0;
  Extended NorthMetres = 0;
  bool MovedLon = false;
  bool MovedLat = false;
  TAxisShift Lon;
  TAxisShift Lat;

  std::size_t Bytes() const { return sizeof(TMoveStep) + Lon.Bytes() + Lat.Bytes(); }
};

class TMoveHistory {
 public:
  // The most the whole history keeps of a track's old bytes: this much a
  // record, plus a little so that short runs still get a useful history.
  static constexpr std::size_t kBytesPerRecord = 40;
  static constexpr std::size_t kSpareBytes = 64 * 1024;

  // Forgets every move: a new target starts with none, and at offset 0.
  void Clear();

  // Moves the track as MoveTrack does and makes that one step of the
  // history, dropping whatever could have been redone. A move of nothing
  // (both metres zero, or an empty track) is no step. Raises, before
  // anything moves, when a step is not finite.
  void Move(TLapDtRec& track, Extended eastMetres, Extended northMetres);
  // A move already worked out in degrees; the metres are only counted.
  void Move(TLapDtRec& track, const TMoveDegrees& degrees, Extended eastMetres, Extended northMetres);

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // Puts back exactly the bytes and bounds from before the last move done.
  void Undo(TLapDtRec& track);
  // Makes the last move undone again, with exactly its bytes.
  void Redo(TLapDtRec& track);

  // The metres moved since the load, summed as the user gave them.
  Extended EastMetres() const { return done_ ? sums_[done_ - 1].East : dropped_.East; }
  Extended NorthMetres() const { return done_ ? sums_[done_ - 1].North : dropped_.North; }

  // Marks the present state as the one on disk; MovedSinceMark tells whether
  // undo or redo or a move has left it since (Clear also marks).
  void Mark() { mark_ = static_cast<std::ptrdiff_t>(done_); }
  bool MovedSinceMark() const { return mark_ != static_cast<std::ptrdiff_t>(done_); }

  std::size_t UndoCount() const { return done_; }
  std::size_t RedoCount() const { return steps_.size() - done_; }
  // Heap bytes held, steps included.
  std::size_t Bytes() const;

 private:
  struct TSums {
    Extended East;
    Extended North;
  };
  void DropRedo();
  // Forgets the oldest steps, never the newest, until what they keep fits
  // the budget for a track of count records.
  void KeepWithinBudget(std::int64_t count);

  std::deque<TMoveStep> steps_;
  std::deque<TSums> sums_;  // running totals after each step
  TSums dropped_{0, 0};     // the totals before the oldest step kept
  std::size_t done_ = 0;    // steps_[0, done_) are applied
  std::ptrdiff_t mark_ = 0;  // done_ at the mark; -1 when that state is gone
};

}  // namespace velmora

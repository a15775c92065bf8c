#include "correct/move_history.h"


namespace velmora {

void TMoveHistory::Clear() {
  steps_.clear();
  sums_.clear();
  dropped_ = {0, 0};
  done_ = 0;
  mark_ = 0;
}

void TMoveHistory::Move(TLapDtRec& track, Extended eastMetres, Extended northMetres) {
  Move(track, MoveDegrees(track, eastMetres, northMetres), eastMetres, northMetres);
}

void TMoveHistory::Move(TLapDtRec& track, const TMoveDegrees& degrees, Extended eastMetres,
                        Extended northMetres) {
  if (!degrees.MovesLon && !degrees.MovesLat) return;
  DropRedo();
  TMoveStep step;
  step.EastMetres = eastMetres;
  step.NorthMetres = northMetres;
  step.MovedLon = degrees.MovesLon;
  step.MovedLat = degrees.MovesLat;
  if (step.MovedLon) ShiftAxis(track, TAxis::Lon, degrees.Lon, &step.Lon);
  if (step.MovedLat) ShiftAxis(track, TAxis::Lat, degrees.Lat, &step.Lat);
  sums_.push_back({EastMetres() + eastMetres, NorthMetres() + northMetres});
  steps_.push_back(std::move(step));
  ++done_;
  KeepWithinBudget(track.Count);
}

void TMoveHistory::Undo(TLapDtRec& track) {
  if (!CanUndo()) return;
  const TMoveStep& step = steps_[done_ - 1];
  // The latitudes moved last; the east step was taken at the old ones.
  if (step.MovedLat) UnshiftAxis(track, step.Lat);
  if (step.MovedLon) UnshiftAxis(track, step.Lon);
  --done_;
}

void TMoveHistory::Redo(TLapDtRec& track) {
  if (!CanRedo()) return;
  // The same sums from the same bytes give the same bytes again; what undo
  // needs was kept the first time and still holds.
  const TMoveStep& step = steps_[done_];
  if (step.MovedLon) ShiftAxis(track, TAxis::Lon, step.Lon.Delta);
  if (step.MovedLat) ShiftAxis(track, TAxis::Lat, step.Lat.Delta);
  ++done_;
}

std::size_t TMoveHistory::Bytes() const {
  std::size_t bytes = sums_.size() * sizeof(TSums);
  for (const TMoveStep& step : steps_) bytes += step.Bytes();
  return bytes;
}

void TMoveHistory::DropRedo() {
  if (mark_ > static_cast<std::ptrdiff_t>(done_)) mark_ = -1;
  steps_.resize(done_);
  sums_.resize(done_);
}

void TMoveHistory::KeepWithinBudget(std::int64_t count) {
  const std::size_t records = count > 0 ? static_cast<std::size_t>(count) : 0;
  const std::size_t budget = kBytesPerRecord * records + kSpareBytes;
  std::size_t kept = 0;
  for (const TMoveStep& step : steps_) kept += step.Lon.Bytes() + step.Lat.Bytes();
  while (steps_.size() > 1 && kept > budget) {
    kept -= steps_.front().Lon.Bytes() + steps_.front().Lat.Bytes();
    steps_.pop_front();
    dropped_ = sums_.front();
    sums_.pop_front();
    --done_;
    --mark_;  // below 0 once the marked state can no longer be reached
  }
}

}  // namespace velmora

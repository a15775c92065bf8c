/*
 * Ties a map's paths to a revision number: moves carry it along with the points, edits renew it.
 */
#include "course/course_path.h"

#include <utility>

#include "rundata/lap_track.h"

namespace velmora {

void ReleasePaths(TPaths& paths) noexcept {
  // Declared first so it outlives the temporary below, whose destruction frees the point blocks.
  TPointBlockBatch batch;
  TPaths().swap(paths);
}

TCourseMap::TCourseMap() : revision_(NewRevision()) {}

TCourseMap::TCourseMap(TCourseMap&& other) noexcept
    : paths_(std::move(other.paths_)), revision_(std::exchange(other.revision_, NewRevision())) {
  other.paths_.clear();
}

TCourseMap& TCourseMap::operator=(TCourseMap&& other) noexcept {
  if (this != &other) {
    ReleasePaths(paths_);
    paths_ = std::move(other.paths_);
    other.paths_.clear();
    revision_ = std::exchange(other.revision_, NewRevision());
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
  return paths_;
}

}  // namespace velmora

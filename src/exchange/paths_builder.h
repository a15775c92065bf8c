// Course paths as a reader finds them, with the memory check the course file
// read makes before it takes the text.
#pragma once

#include <QStringView>

#include "common/extended.h"
#include "course/course_path.h"

namespace velmora {

class TPathsBuilder {
 public:
  // A new, empty path at the end.
  void StartPath();
  // Appends to the last path. Raises OutOfMemoryError before a growth that
  // would not fit.
  void AddPoint(Extended lat, Extended lon);
  // Ends the last path at its first point unless it already does.
  void CloseRing();

  const TPaths& Paths() const { return paths_; }
  TPaths Take() { return std::move(paths_); }

 private:
  TPaths paths_;
};

// A coordinate written as decimal text, "." always, correctly rounded to an
// Extended. Blanks around it are allowed; false where it has no digit before
// an exponent or is not a number of the course map's grammar.
bool CoordinateFromText(QStringView text, Extended& value);

// Whether any path has two points or more, so that something is drawn.
bool HasLine(const TPaths& paths);

}  // namespace velmora

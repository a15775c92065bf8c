// Writes a course map of our text format as GPX: one track named after the
// output file, one segment for each path. examples/course.gpx is made so:
//
//   make_course_gpx examples/course.pth examples/course.gpx

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <exception>

#include "course/course_map.h"
#include "exchange/gpx_writer.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_course_gpx IN.pth OUT.gpx\n");
    return 2;
  }
  try {
    velmora::TPaths paths;
    std::int64_t count = 0;
    if (!velmora::LoadCourseMap(argv[1], paths, count)) {
      std::fprintf(stderr, "make_course_gpx: no file %s\n", argv[1]);
      return 1;
    }
    const QString out = QFile::decodeName(argv[2]);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly)) {
      std::fprintf(stderr, "make_course_gpx: %s: %s\n", argv[2], qPrintable(file.errorString()));
      return 1;
    }
    velmora::WriteCourseGpx(file, paths, QFileInfo(out).completeBaseName());
    if (!file.flush()) {
      std::fprintf(stderr, "make_course_gpx: %s: %s\n", argv[2], qPrintable(file.errorString()));
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_course_gpx: %s\n", error.what());
    return 1;
  }
  return 0;
}

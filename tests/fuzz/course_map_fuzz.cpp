// Course-map bytes through the window: read by the コース図 command and
// painted under a loaded base.
//
// The same bytes are also read straight, as one share and cut into several
// (as a large file is, one share a core), and with no vector unit: any
// difference is a finding.
//
// Input: byte 0 picks the base (a small loop, a single fix, or a run along a
// meridian) and bytes 0-1 the surface size and the number of shares; the
// rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/unit1.h"
#include "course/course_map.h"
#include "course/path_layout.h"
#include "fuzz_window.h"
#include "view/vector_unit.h"

using velmora::fuzz::RunCommand;

namespace {

constexpr std::size_t kHeader = 2;
std::string coursePath;
std::string bases[3];

// The same paths, point for point, bit for bit in each coordinate's ten
// bytes.
bool SamePaths(const velmora::TPaths& a, const velmora::TPaths& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t p = 0; p < a.size(); ++p) {
    if (a[p].Count != b[p].Count || a[p].Points.size() != b[p].Points.size()) return false;
    for (std::size_t i = 0; i < a[p].Points.size(); ++i) {
      if (std::memcmp(&a[p].Points[i].Lat, &b[p].Points[i].Lat, 10) != 0 ||
          std::memcmp(&a[p].Points[i].Lon, &b[p].Points[i].Lon, 10) != 0) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velmora::fuzz::Window();
  coursePath = velmora::fuzz::ScratchFile("course.pth");
  using velmora::testing::BoxRun;
  bases[0] = velmora::fuzz::WriteRun("loop.rvx", BoxRun(35.3704L, 35.3714L, 138.9268L, 138.9288L, 2));
  bases[1] = velmora::fuzz::WriteRun("one fix.rvx", BoxRun(35.3704L, 35.3704L, 138.9268L, 138.9268L, 0));
  bases[2] = velmora::fuzz::WriteRun("meridian.rvx", BoxRun(-33.75L, -33.747L, 151.25L, 151.25L, 1));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  TForm1& form = velmora::fuzz::Window();
  velmora::Unit1::ResetState();
  RunCommand(form, &TForm1::ButtonLdBasClick, bases[data[0] % 3]);
  velmora::fuzz::WriteFile(coursePath, data + kHeader, size - kHeader);
  RunCommand(form, &TForm1::ButtonPathClick, coursePath);
  velmora::fuzz::PaintSurface(form, 1 + (data[0] >> 2) % 80, 1 + data[1] % 60);

  const std::string_view text(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  velmora::TPaths whole;
  velmora::TPaths cut;
  velmora::ParseCourseMap(text, whole, 1);
  velmora::ParseCourseMap(text, cut, 2 + data[1] % 15);
  if (!SamePaths(whole, cut)) __builtin_trap();
  // Read a few bytes at a time, as a map far longer than a block is.
  // With the layout made as the paths are, which must be the one their
  // records give.
  velmora::TPaths blocks;
  velmora::TPathLayout layout;
  velmora::ParseCourseMap(velmora::TTextBytes(text), blocks, 1 + data[1] % 5, 1 + (data[0] >> 1) % 97, &layout);
  if (!SamePaths(whole, blocks)) __builtin_trap();
  const velmora::TPathLayout fromRecords(blocks);
  if (!layout.Finished() || layout.size() != fromRecords.size()) __builtin_trap();
  for (std::size_t p = 0; p < layout.size(); ++p) {
    if (layout[p] != fromRecords[p]) __builtin_trap();
  }
  velmora::TPaths plain;
  velmora::UseVectorUnitAtMost(velmora::TVectorUnit::None);
  velmora::ParseCourseMap(text, plain, 1);
  velmora::UseVectorUnitAtMost(velmora::TVectorUnit::Avx512);
  if (!SamePaths(whole, plain)) __builtin_trap();
  return 0;
}

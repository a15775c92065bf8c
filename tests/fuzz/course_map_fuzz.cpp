// Course-map bytes through the window: read by the コース図 command and
// painted under a loaded base.
//
// Input: byte 0 picks the base (a small loop, a single fix, or a run along a
// meridian) and bytes 0-1 the surface size; the rest is the file.
#include <cstddef>
#include <cstdint>

#include "app/unit1.h"
#include "fuzz_window.h"

using velmora::fuzz::RunCommand;

namespace {

constexpr std::size_t kHeader = 2;
std::string coursePath;
std::string bases[3];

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
  return 0;
}

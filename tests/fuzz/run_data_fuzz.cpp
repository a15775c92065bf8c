// Run-data bytes through the window: loaded as the target (and the base),
// moved by each of the four arrows, and painted.
//
// Input: a 4-byte header, then the file's bytes.
//   byte 0: bits 0-2 the step (mod 6); bit 3 load the bytes as the base too;
//           bit 4 load a fixed small base first
//   byte 1: how many arrow clicks (mod 9)
//   byte 2-3: the arrows, two bits each: east, west, south, north
//   the surface is painted after the loads and after the clicks, at a size
//   taken from bytes 2 and 3 as well.
#include <cstddef>
#include <cstdint>

#include "app/unit1.h"
#include "fuzz_window.h"

using velmora::fuzz::RunCommand;

namespace {

constexpr std::size_t kHeader = 4;
std::string runPath;
std::string fixedBase;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velmora::fuzz::Window();
  runPath = velmora::fuzz::ScratchFile("run.rvx");
  fixedBase = velmora::fuzz::WriteRun("fixed base.rvx", velmora::testing::BoxRun(35.25L, 35.251L, 139.5L, 139.502L, 2));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  TForm1& form = velmora::fuzz::Window();
  velmora::Unit1::ResetState();
  velmora::fuzz::WriteFile(runPath, data + kHeader, size - kHeader);

  const std::uint8_t flags = data[0];
  if (flags & 0x10) RunCommand(form, &TForm1::ButtonLdBasClick, fixedBase);
  if (flags & 0x08) RunCommand(form, &TForm1::ButtonLdBasClick, runPath);
  RunCommand(form, &TForm1::ButtonLdRvxClick, runPath);
  const int width = 1 + data[2] % 80;
  const int height = 1 + data[3] % 60;
  velmora::fuzz::PaintSurface(form, width, height);

  form.ComboBox1->setCurrentIndex((flags & 7) % 6);
  void (TForm1::*arrows[4])() = {&TForm1::SpeedButtonEClick, &TForm1::SpeedButtonWClick,
                                 &TForm1::SpeedButtonSClick, &TForm1::SpeedButtonNClick};
  const unsigned script = data[2] | (unsigned{data[3]} << 8);
  const int clicks = data[1] % 9;
  for (int i = 0; i < clicks; ++i) RunCommand(form, arrows[(script >> (2 * i)) & 3], std::string());
  velmora::fuzz::PaintSurface(form, width, height);
  return 0;
}

// Benchmarks of loading, saving, nudging and repainting large runs, each
// timed beside its floor: the least work that the same job needs. Target and
// floor run in turn within each iteration, so both see the same machine
// state; the ratio counter is the target's total time over the floor's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/TForm1.h"
#include "app/application.h"
#include "app/desktop.h"
#include "app/paint_box.h"
#include "app/run_file_save.h"
#include "app/unit1.h"
#include "common/shares.h"
#include "align/align.h"
#include "bench/bench_support.h"
#include "bench/summary_reporter.h"
#include "correct/axis_shift.h"
#include "correct/move_history.h"
#include "correct/nudge.h"
#include "rundata/lap_track.h"
#include "view/canvas.h"
#include "view/map_paint.h"
#include "view/projection.h"
#include "view/raster.h"
#include "view/track_raster.h"
#include "shown_window.h"
#include "test_files.h"

namespace velmora::bench {
namespace {

constexpr double kLoadLimit = 1.3;
constexpr double kSaveLimit = 1.3;
constexpr double kNudgeLimit = 1.5;
constexpr double kWholeJobLimit = 1.5;
constexpr double kFirstPaintLimit = 2;
constexpr double kHistoryLimit = 2;  // an undo or redo takes at most two arrow clicks

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// --- 1. Loading ------------------------------------------------------------

// Memory as the hardware serves it best: anonymous, on a 2 MiB boundary and
// advised to take transparent huge pages before its first touch (where the
// system has them switched off the advice is refused and small pages
// serve). The floors' own, independent of velmora's allocator.
class HugeBuffer {
 public:
  HugeBuffer() = default;
  explicit HugeBuffer(std::size_t size) : size_((size + kHuge - 1) / kHuge * kHuge) {
    void* mapped = ::mmap(nullptr, size_ + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) Fail("mmap");
    mapped_ = static_cast<std::uint8_t*>(mapped);
    data_ = mapped_ + (kHuge - reinterpret_cast<std::uintptr_t>(mapped_) % kHuge) % kHuge;
    (void)::madvise(data_, size_, MADV_HUGEPAGE);
  }
  HugeBuffer(HugeBuffer&& other) noexcept { *this = std::move(other); }
  HugeBuffer& operator=(HugeBuffer&& other) noexcept {
    std::swap(mapped_, other.mapped_);
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~HugeBuffer() {
    if (mapped_) ::munmap(mapped_, size_ + kHuge);
  }
  std::uint8_t* data() const { return data_; }

 private:
  static constexpr std::size_t kHuge = std::size_t{2} << 20;
  std::uint8_t* mapped_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// The floor: the file into a fresh huge-page buffer with one read.
void ReadWholeFile(const std::string& path, HugeBuffer& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open");
  struct stat info {};
  if (::fstat(fd, &info) != 0) Fail("fstat");
  const auto size = static_cast<std::size_t>(info.st_size);
  buffer = HugeBuffer(size);
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::read(fd, buffer.data() + filled, size - filled);
    if (got <= 0) Fail("read");
    filled += static_cast<std::size_t>(got);
  }
  benchmark::DoNotOptimize(buffer.data());
  benchmark::ClobberMemory();
  ::close(fd);
}

void BM_Load(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const std::string& path = RunFile(count);
  TLapDtRec slot;
  bool loaded = true;
  HugeBuffer buffer;
  // Before each side, untimed, both give back what they hold, as a reload
  // releases the old records first: each then takes memory the other has
  // just released. Otherwise, on a virtual machine, one side can keep
  // landing on memory the host has reclaimed, and a gigabyte of first
  // touches there costs a quarter more.
  auto release = [&] {
    TRunStore().Swap(slot.Data);
    buffer = HugeBuffer();
  };
  PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        state,
        [&] {
          bool ok = false;
          LoadTrack(path, slot, ok);
          loaded &= ok && slot.Count == count;
        },
        [&] { ReadWholeFile(path, buffer); }, release);
  }
  if (!loaded) state.SkipWithError("the run did not load");
  timer.Report(state, kLoadLimit);
}

// --- 2. Saving -------------------------------------------------------------

// The floor: the same bytes with one write to a temporary file, flushed to
// the disk (fdatasync) and renamed over the old file, as a save that must
// survive a power cut does. Without sync, the second figure: the write and
// the rename alone.
void WriteAndRename(const std::string& path, const void* data, std::size_t size, bool sync) {
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("open");
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t put = 0;
  while (put < size) {
    const ssize_t wrote = ::write(fd, bytes + put, size - put);
    if (wrote <= 0) Fail("write");
    put += static_cast<std::size_t>(wrote);
  }
  if (sync && ::fdatasync(fd) != 0) Fail("fdatasync");
  if (::close(fd) != 0) Fail("close");
  if (::rename(temporary.c_str(), path.c_str()) != 0) Fail("rename");
}

// A run's file bytes in a huge-page buffer, as the floors hold it.
HugeBuffer FileBytes(const std::string& path) {
  HugeBuffer buffer;
  ReadWholeFile(path, buffer);
  return buffer;
}

void BM_Save(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(RunFile(count), slot, loaded);
  const HugeBuffer bytesOnDisk = FileBytes(RunFile(count));
  const std::string savePath = Scratch().File("saved-" + std::to_string(count) + ".rvx");
  const std::string floorPath = Scratch().File("floor-" + std::to_string(count) + ".rvx");
  const std::string unsyncedPath = Scratch().File("unsynced-" + std::to_string(count) + ".rvx");
  const QString saveName = QString::fromStdString(savePath);
  const std::size_t bytes = static_cast<std::size_t>(slot.Count) * TRunDtRec::kSize;
  // Each replaces a file of the same size, as saving over the target does.
  SaveRunFile(saveName, slot);
  WriteAndRename(floorPath, bytesOnDisk.data(), bytes, true);
  WriteAndRename(unsyncedPath, bytesOnDisk.data(), bytes, false);
  ::sync();
  PairTimer timer;
  double unsyncedSeconds = 0;
  for (auto _ : state) {
    timer.Run(state, [&] { SaveRunFile(saveName, slot); },
              [&] { WriteAndRename(floorPath, bytesOnDisk.data(), bytes, true); });
    auto unsynced = [&] { WriteAndRename(unsyncedPath, bytesOnDisk.data(), bytes, false); };
    unsyncedSeconds += PairTimer::Time(unsynced);
  }
  struct stat info {};
  if (::stat(savePath.c_str(), &info) != 0 || static_cast<std::size_t>(info.st_size) != bytes) {
    state.SkipWithError("the save did not write the run");
  }
  ::unlink(savePath.c_str());
  ::unlink(floorPath.c_str());
  ::unlink(unsyncedPath.c_str());
  timer.Report(state, kSaveLimit);
  state.counters["unsynced_ms"] = unsyncedSeconds / static_cast<double>(state.iterations()) * 1e3;
  state.counters["vs_unsynced"] = timer.TargetSeconds() / unsyncedSeconds;
}

// --- 3. Nudging ------------------------------------------------------------

// The floor of one nudge: one pass adding a constant to a packed column of
// 80-bit values, each in a 16-byte slot, as the x87 adds them.
void AddToColumn(std::uint8_t* column, std::int64_t count, Extended step) {
  for (std::int64_t i = 0; i < count; ++i) *reinterpret_cast<Extended*>(column + 16 * i) += step;
  benchmark::ClobberMemory();
}

// A packed column of a run's latitudes (or longitudes) in a huge-page buffer.
HugeBuffer ColumnOf(const TLapDtRec& track, TAxis axis) {
  HugeBuffer column(static_cast<std::size_t>(track.Count) * 16);
  for (std::int64_t i = 0; i < track.Count; ++i) {
    const auto record = track.Data[static_cast<std::size_t>(i)];
    *reinterpret_cast<Extended*>(column.data() + 16 * i) = axis == TAxis::Lat ? record.Lat() : record.Lon();
  }
  return column;
}

// The step a nudge adds, in degrees; the floor adds the same.
constexpr Extended kColumnStep = 4.5e-6L;

void BM_Nudge(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(RunFile(count), slot, loaded);
  // The floor works on its own columns, so the nudges see real coordinates.
  const HugeBuffer lat = ColumnOf(slot, TAxis::Lat);
  const HugeBuffer lon = ColumnOf(slot, TAxis::Lon);
  PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        state,
        [&] {
          NudgeTrack(slot, TNudge::East, 2);
          NudgeTrack(slot, TNudge::North, 2);
        },
        [&] {
          AddToColumn(lon.data(), count, kColumnStep);
          AddToColumn(lat.data(), count, kColumnStep);
        });
  }
  timer.Report(state, kNudgeLimit);
}

// --- 3a. The whole job -------------------------------------------------------

// What a user does with a run: load it, nudge it ten times (east and north
// in turn), save it over a file of the same size. The floor: one read into a
// huge-page buffer, ten passes over a packed column (longitudes and
// latitudes in turn), and the durable write and rename of the file's bytes.
void BM_WholeJob(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const std::string& path = RunFile(count);
  const std::string savePath = Scratch().File("job-" + std::to_string(count) + ".rvx");
  const std::string floorPath = Scratch().File("job-floor-" + std::to_string(count) + ".rvx");
  const QString saveName = QString::fromStdString(savePath);
  const std::size_t bytes = static_cast<std::size_t>(count) * TRunDtRec::kSize;
  TLapDtRec slot;
  HugeBuffer buffer;
  HugeBuffer lat;
  HugeBuffer lon;
  {
    bool loaded = false;
    LoadTrack(path, slot, loaded);
    lat = ColumnOf(slot, TAxis::Lat);
    lon = ColumnOf(slot, TAxis::Lon);
    SaveRunFile(saveName, slot);
    ReadWholeFile(path, buffer);
    WriteAndRename(floorPath, buffer.data(), bytes, true);
    ::sync();
  }
  bool done = true;
  auto release = [&] {
    TRunStore().Swap(slot.Data);
    buffer = HugeBuffer();
  };
  PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        state,
        [&] {
          bool loaded = false;
          LoadTrack(path, slot, loaded);
          done &= loaded && slot.Count == count;
          for (int i = 0; i < 10; ++i) NudgeTrack(slot, i % 2 ? TNudge::North : TNudge::East, 2);
          SaveRunFile(saveName, slot);
        },
        [&] {
          ReadWholeFile(path, buffer);
          for (int i = 0; i < 10; ++i) AddToColumn((i % 2 ? lat : lon).data(), count, kColumnStep);
          WriteAndRename(floorPath, buffer.data(), bytes, true);
        },
        release);
  }
  if (!done) state.SkipWithError("the run did not load");
  ::unlink(savePath.c_str());
  ::unlink(floorPath.c_str());
  timer.Report(state, kWholeJobLimit);
}

// --- 3b. Undo and redo ----------------------------------------------------

// A run moved through the history a number of times, as clicks of the
// arrows with every step size would move it, and a copy for the floor.
struct MovedRun {
  TLapDtRec slot;
  TMoveHistory history;
  TLapDtRec copy;
  bool west = false;
};

MovedRun& MovedRunOf(std::int64_t count, int moves) {
  static std::map<std::pair<std::int64_t, int>, std::unique_ptr<MovedRun>> runs;
  auto& run = runs[{count, moves}];
  if (run) return *run;
  run = std::make_unique<MovedRun>();
  bool loaded = false;
  LoadTrack(RunFile(count), run->slot, loaded);
  for (int i = 0; i < moves; ++i) {
    const TNudge direction = static_cast<TNudge>(i % 4);
    const TStepMetres step = NudgeMetres(direction, i % 6);
    run->history.Move(run->slot, step.East, step.North);
  }
  run->copy = run->slot;
  return *run;
}

enum class HistoryOp { Undo, Redo };

// Undo (or redo) of the last move beside one arrow click (a 1 m step east
// or west, alternately, on a copy of the run); the other of the two runs
// untimed after (or before) it, so every iteration starts from the same
// state.
void BM_History(benchmark::State& state, HistoryOp op, int moves) {
  const std::int64_t count = state.range(0);
  MovedRun& run = MovedRunOf(count, moves);
  if (static_cast<int>(run.history.UndoCount()) != moves) {
    state.SkipWithError("the history does not hold every move");
    return;
  }
  PairTimer timer;
  for (auto _ : state) {
    if (op == HistoryOp::Redo) run.history.Undo(run.slot);
    timer.Run(
        state, [&] { op == HistoryOp::Undo ? run.history.Undo(run.slot) : run.history.Redo(run.slot); },
        [&] {
          NudgeTrack(run.copy, run.west ? TNudge::West : TNudge::East, 2);
          run.west = !run.west;
        });
    if (op == HistoryOp::Undo) run.history.Redo(run.slot);
  }
  timer.Report(state, kHistoryLimit);
  state.counters["history_MiB"] = static_cast<double>(run.history.Bytes()) / (1024 * 1024);
}

// --- 4. Repainting ---------------------------------------------------------

// The pixels a track's distinct segments cover inside the surface, as
// offsets into its image: each segment, however often the run repeats it,
// once.
std::vector<std::ptrdiff_t> DistinctSegmentPixels(const TProjection& projection, const TLapDtRec& track, int width,
                                                  int height, std::size_t& segments) {
  std::unordered_set<std::uint64_t> seen;
  std::vector<std::ptrdiff_t> offsets;
  TPixel last;
  bool lastValid = false;
  for (std::int64_t i = 0; i < track.Count; ++i) {
    TPixel pixel;
    const bool valid = projection.Project(track.Data[i].Lat(), track.Data[i].Lon(), pixel);
    if (valid && lastValid && !(pixel == last)) {
      const std::uint64_t key = std::uint64_t{static_cast<std::uint16_t>(last.X)} << 48 |
                                std::uint64_t{static_cast<std::uint16_t>(last.Y)} << 32 |
                                std::uint64_t{static_cast<std::uint16_t>(pixel.X)} << 16 |
                                static_cast<std::uint16_t>(pixel.Y);
      if (seen.insert(key).second) {
        ForEachLinePixel(last, pixel, [&](std::int64_t x, std::int64_t y) {
          if (x >= 0 && x < width && y >= 0 && y < height) offsets.push_back(y * width + x);
        });
      }
    }
    last = pixel;
    lastValid = valid;
  }
  segments += seen.size();
  return offsets;
}

// The floor of a paint from scratch: every record's latitude and longitude
// bytes read, on as many threads as the paint uses (the picture cannot be
// made from less), and each distinct segment's pixels written once.
struct PaintFloor {
  std::vector<std::ptrdiff_t> basePixels;
  std::vector<std::ptrdiff_t> targetPixels;

  static std::uint64_t ReadCoordinates(const TRunStore& records, std::int64_t first, std::int64_t last) {
    std::uint64_t sum = 0;
    for (std::int64_t i = first; i < last; ++i) {
      std::uint64_t lat, lon;
      std::memcpy(&lat, records.LatColumn() + i * TRunStore::kSlot, 8);
      std::memcpy(&lon, records.LonColumn() + i * TRunStore::kSlot, 8);
      sum += lat ^ lon;
    }
    return sum;
  }
  // Split as the track paint splits its fixes, on the same kept workers: a
  // thread started for each call costs about a tenth of a millisecond, which
  // on a machine of many cores would swell the floor far past the reads.
  static void ReadTrack(const TLapDtRec& track) {
    const int shares = SharesOf(track.Count, kTrackRecordsPerThread);
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(shares));
    RunShares(shares, [&](int s) {
      sums[static_cast<std::size_t>(s)] =
          ReadCoordinates(track.Data, ShareBegin(track.Count, shares, s), ShareBegin(track.Count, shares, s + 1));
    });
    benchmark::DoNotOptimize(sums.data());
  }
  static void Write(QImage& image, const std::vector<std::ptrdiff_t>& offsets, TColor color) {
    auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
    const std::uint32_t pixel = TRaster::PixelOf(color);
    for (std::ptrdiff_t offset : offsets) bits[offset] = pixel;
    benchmark::ClobberMemory();
  }
  void WritePixels(QImage& image) const {
    Write(image, basePixels, kBaseColor);
    Write(image, targetPixels, kTargetColor);
  }
  void Run(QImage& image) const {
    ReadTrack(Unit1::BaseTrack);
    ReadTrack(Unit1::TargetTrack);
    WritePixels(image);
  }
};

// The window's surface once both runs are in; nullptr, with the benchmark
// skipped, when they did not load.
TPaintBox* LoadedSurface(benchmark::State& state, const LoadedWindow& window) {
  if (window.Ready(state.range(0))) return window.form->PaintBox1;
  state.SkipWithError("the runs did not load");
  return nullptr;
}

// A paint with nothing to reuse, as after a load: the layers are dropped
// before each, untimed.
void BM_FirstPaint(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  LoadedWindow window(count);
  TPaintBox* box = LoadedSurface(state, window);
  if (!box) return;
  const TProjection projection(Unit1::ViewExtent, Unit1::RefLat, box->width(), box->height());
  PaintFloor floor;
  std::size_t segments = 0;
  floor.basePixels = DistinctSegmentPixels(projection, Unit1::BaseTrack, box->width(), box->height(), segments);
  floor.targetPixels = DistinctSegmentPixels(projection, Unit1::TargetTrack, box->width(), box->height(), segments);

  QImage image(box->size(), QImage::Format_RGB32);
  double pixelsSeconds = 0;
  double cpu = 0;
  PairTimer timer;
  testing::PaintCounter counter(box);
  auto paint = [&] {
    const double cpuStart = ProcessCpuSeconds();
    box->repaint();
    cpu += ProcessCpuSeconds() - cpuStart;
  };
  for (auto _ : state) {
    timer.Run(
        state, paint, [&] { floor.Run(image); }, [&] { box->ForgetLayers(); });
    auto pixels = [&] { floor.WritePixels(image); };
    pixelsSeconds += PairTimer::Time(pixels);
  }
  if (counter.paints != static_cast<int>(state.iterations())) state.SkipWithError("the window did not repaint");
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["pixels_ms"] = pixelsSeconds / static_cast<double>(state.iterations()) * 1e3;
  // On a shared machine the wall time includes waiting for a core.
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
  timer.Report(state, kFirstPaintLimit);
}

// The repaint the east arrow triggers, alone: the nudge before it untimed.
// East and west in turn keep the target where it is.
void BM_RepaintAfterNudge(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  LoadedWindow window(count);
  TPaintBox* box = LoadedSurface(state, window);
  if (!box) return;
  testing::PaintCounter counter(box);
  const int stepIndex = window.form->ComboBox1->currentIndex();
  bool east = true;
  double total = 0;
  double cpu = 0;
  for (auto _ : state) {
    NudgeTrack(Unit1::TargetTrack, east ? TNudge::East : TNudge::West, stepIndex);
    east = !east;
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    box->repaint();
    const double t = Seconds(Clock::now() - start);
    cpu += ProcessCpuSeconds() - cpuStart;
    total += t;
    state.SetIterationTime(t);
  }
  // On a shared machine the wall time includes waiting for a core.
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
  if (counter.paints != static_cast<int>(state.iterations())) state.SkipWithError("the window did not repaint");
  state.counters["frames_60Hz"] = total / static_cast<double>(state.iterations()) / kFrameSeconds;
  // Half a frame at 60 Hz, the nudge having the other half; at 8M records
  // two frames.
  state.counters["limit_ms"] = count > k1M ? 33 : 8;
}

// A nudge as the arrow button does it: the move and the repaint of the
// window it triggers (posted behind the input, so let through as the event
// loop would), against one frame at 60 Hz. Zoomed in `zoom` times first
// about the base's first fix, so the surface shows a stretch of the track.
// With a pause, each click comes that long after the one before (untimed),
// as a user's do: the kept workers have gone to sleep by then.
void NudgeAndRepaint(benchmark::State& state, long double zoom,
                     std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
  const std::int64_t count = state.range(0);
  LoadedWindow window(count);
  TPaintBox* box = LoadedSurface(state, window);
  if (!box) return;
  if (zoom > 1) {
    const TProjection fit(Unit1::ViewExtent, Unit1::RefLat, box->width(), box->height());
    TPixel at;
    if (!fit.ProjectRecord(Unit1::BaseTrack.Data.Record(0), at)) {
      state.SkipWithError("the base's first fix has no pixel");
      return;
    }
    Unit1::ViewZoom.ZoomAbout(fit, zoom, static_cast<long double>(at.X), static_cast<long double>(at.Y));
    box->repaint();
    state.counters["metres_a_pixel"] = static_cast<double>(fit.MetresPerPixel() / zoom);
  }
  testing::PaintCounter counter(box);
  double total = 0;
  for (auto _ : state) {
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    const auto start = Clock::now();
    window.form->SpeedButtonEClick();
    QCoreApplication::processEvents();
    const double t = Seconds(Clock::now() - start);
    total += t;
    state.SetIterationTime(t);
  }
  if (counter.paints != static_cast<int>(state.iterations())) {
    state.SkipWithError("the nudge did not repaint the window");
  }
  state.counters["frames_60Hz"] = total / static_cast<double>(state.iterations()) / kFrameSeconds;
}

void BM_NudgeAndRepaint(benchmark::State& state) { NudgeAndRepaint(state, 1); }
void BM_NudgeAndRepaintZoomed(benchmark::State& state) { NudgeAndRepaint(state, 100); }
void BM_NudgeAndRepaintAfterPause(benchmark::State& state) { NudgeAndRepaint(state, 1, std::chrono::milliseconds(20)); }

// --- 5. Peak memory --------------------------------------------------------

// In a fresh process: loads the run into a slot, saves it, and prints the
// process's peak resident size after each, in KiB.
int PeakMemoryChild(const char* runPath, const char* savePath) {
  auto peakKiB = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return -1LL;
  };
  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(runPath, slot, loaded);
  if (!loaded) return 2;
  const long long afterLoad = peakKiB();
  SaveRunFile(QString::fromLocal8Bit(savePath), slot);
  const long long afterSave = peakKiB();
  std::printf("%lld %lld\n", afterLoad, afterSave);
  return 0;
}

void BM_PeakMemory(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const std::string& runPath = RunFile(count);
  const std::string savePath = Scratch().File("peak-" + std::to_string(count) + ".rvx");
  long long afterLoad = 0;
  long long afterSave = 0;
  for (auto _ : state) {
    testing::ChildOutcome child;
    try {
      child = testing::RunProgram({"/proc/self/exe", "--peak-memory-child", runPath, savePath});
    } catch (const std::runtime_error&) {
      state.SkipWithError("could not start the child");
      return;
    }
    if (!child.Succeeded() || std::sscanf(child.out.c_str(), "%lld %lld", &afterLoad, &afterSave) != 2) {
      state.SkipWithError("the child failed");
      return;
    }
  }
  ::unlink(savePath.c_str());
  const double fileBytes = static_cast<double>(count) * TRunDtRec::kSize;
  const double limitBytes = fileBytes * 1.05 + 64.0 * 1024 * 1024;
  const double peakBytes = static_cast<double>(afterSave) * 1024;
  state.counters["file_MiB"] = fileBytes / (1024 * 1024);
  state.counters["load_MiB"] = static_cast<double>(afterLoad) / 1024;
  state.counters["peak_MiB"] = peakBytes / (1024 * 1024);
  state.counters["limit_MiB"] = limitBytes / (1024 * 1024);
  state.counters["ratio"] = peakBytes / limitBytes;
  state.counters["load_ratio"] = static_cast<double>(afterLoad) * 1024 / limitBytes;
  state.counters["limit"] = 1;
}

// --- 6. Automatic alignment ------------------------------------------------

// The fit of a target onto its base, both of count fixes: the target is the
// generated run moved 7.2 m east and 3.1 m south, so the fit must come back
// with about 7.2 m west and 3.1 m north. Loading is not timed.
constexpr double kAlignBoundMs = 250;

void BM_Align(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  TLapDtRec base, target;
  bool loaded = false;
  LoadTrack(RunFile(count), base, loaded);
  LoadTrack(RunFile(count, true), target, loaded);
  TAlignResult fit;
  for (auto _ : state) {
    const auto start = Clock::now();
    fit = AlignTarget(base, target, base.Data[0].Lat());
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
  // Its laps lie up to 1.5 m apart, so the line they share is only known to
  // some centimetres; the accuracy itself is the tests' business.
  if (!fit.Found || std::fabs(static_cast<double>(fit.East) + 7.2) > 0.25 ||
      std::fabs(static_cast<double>(fit.North) - 3.1) > 0.25) {
    state.SkipWithError("the fit did not find the offset");
    return;
  }
  state.counters["east_m"] = static_cast<double>(fit.East);
  state.counters["north_m"] = static_cast<double>(fit.North);
  state.counters["median_cm"] = fit.MedianCm;
  if (count == k1M) state.counters["bound_ms"] = kAlignBoundMs;
}

void Smaller(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {k10k, k100k, k1M}) b->Arg(n);
}

// A 1 GiB iteration takes seconds, and on a virtual machine the first touch
// of memory the host has taken back is slow; longer runs even that out
// between target and floor. Saves also vary with the state of writeback.
BENCHMARK(BM_Load)->Apply(Smaller)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(k8M)->MinTime(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Apply(Smaller)->MinTime(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(k8M)->MinTime(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nudge)->Apply(Smaller)->Arg(k8M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeJob)->Arg(k100k)->Arg(k1M)->MinTime(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeJob)->Arg(k8M)->MinTime(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint)->Apply(Smaller)->Arg(k8M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintAfterNudge)->Apply(Smaller)->Arg(k8M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NudgeAndRepaint)->Apply(Smaller)->Arg(k8M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NudgeAndRepaintZoomed)->Arg(k1M)->UseManualTime()->Unit(benchmark::kMillisecond);
// 200 clicks, each after its pause: some seconds a size.
BENCHMARK(BM_NudgeAndRepaintAfterPause)
    ->Apply(Smaller)->Arg(k8M)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_History, Undo10, HistoryOp::Undo, 10)->Arg(k1M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_History, Redo10, HistoryOp::Redo, 10)->Arg(k1M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_History, Undo100, HistoryOp::Undo, 100)->Arg(k1M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_History, Redo100, HistoryOp::Redo, 100)->Arg(k1M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_History, Undo1000, HistoryOp::Undo, 1000)->Arg(k1M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_History, Redo1000, HistoryOp::Redo, 1000)->Arg(k1M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Align)->Apply(Smaller)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Arg(k8M)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--peak-memory-child") == 0) {
    return velmora::bench::PeakMemoryChild(argv[2], argv[3]);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  QApplication app(argc, argv);
  SetUpApplication(app);
  velmora::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

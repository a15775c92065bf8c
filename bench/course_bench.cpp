// Course maps of as many points as the generated runs have records: loading
// one and painting it, each beside the same job for a run of that size, and
// the repaint after a nudge with a course map of a million points under the
// base. The counter `ratio` is the course map's time over the run's.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/paint_box.h"
#include "app/unit1.h"
#include "bench/bench_support.h"
#include "correct/nudge.h"
#include "course/course_map.h"
#include "rundata/lap_track.h"
#include "shown_window.h"

namespace velmora::bench {
namespace {

// How the points of a course map are split into paths: a few long paths,
// or each pair of consecutive fixes a path of its own.
enum class Shape { LongPaths, TwoPointPaths };

constexpr int kLongPaths = 4;

// The course map whose points are the generated run's fixes in order, as
// "longitude,latitude" with eight decimals, written once per process.
const std::string& CourseFile(std::int64_t count, Shape shape) {
  static std::map<std::pair<std::int64_t, Shape>, std::string> files;
  auto found = files.find({count, shape});
  if (found != files.end()) return found->second;
  TLapDtRec run;
  bool loaded = false;
  LoadTrack(RunFile(count), run, loaded);
  if (!loaded) throw std::runtime_error("the generated run did not load");
  const std::string path = Scratch().File((shape == Shape::LongPaths ? "long-" : "pairs-") +
                                          std::to_string(count) + ".pth");
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) throw std::runtime_error("cannot write " + path);
  const std::int64_t perPath = shape == Shape::LongPaths ? (count + kLongPaths - 1) / kLongPaths : 2;
  for (std::int64_t i = 0; i < count; ++i) {
    if (i % perPath == 0) std::fputs(i == 0 ? "<path>\n" : "</path>\n<path>\n", file);
    std::fprintf(file, "%.8Lf,%.8Lf\n", run.Data[i].Lon(), run.Data[i].Lat());
  }
  std::fputs("</path>\n", file);
  if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
  // As for the runs: nothing written here may still be on its way to the
  // disk while a benchmark runs.
  ::sync();
  return files[{count, shape}] = path;
}

std::int64_t PointsOf(const TPaths& paths) {
  std::int64_t points = 0;
  for (const TPathRec& path : paths) points += static_cast<std::int64_t>(path.Points.size());
  return points;
}

// LoadCourseMap as the course button calls it, beside LoadTrack of a run of
// as many records; both into empty slots, released untimed before each side.
void BM_CourseLoad(benchmark::State& state, Shape shape) {
  const std::int64_t count = state.range(0);
  const std::string& course = CourseFile(count, shape);
  const std::string& run = RunFile(count);
  TCourseMap paths;
  std::int64_t pathCount = 0;
  TLapDtRec slot;
  bool loaded = true;
  PairTimer timer;
  // Every thread's CPU time of each side: on a shared machine the wall time
  // includes waiting for a core.
  double cpu = 0;
  double floorCpu = 0;
  for (auto _ : state) {
    timer.Run(
        state,
        [&] {
          const double start = ProcessCpuSeconds();
          loaded &= LoadCourseMap(course, paths, pathCount);
          cpu += ProcessCpuSeconds() - start;
        },
        [&] {
          const double start = ProcessCpuSeconds();
          bool ok = false;
          LoadTrack(run, slot, ok);
          floorCpu += ProcessCpuSeconds() - start;
          loaded &= ok && slot.Count == count;
        },
        [&] {
          paths = TCourseMap();
          TRunStore().Swap(slot.Data);
        });
  }
  paths = TCourseMap();
  LoadCourseMap(course, paths, pathCount);
  if (!loaded || PointsOf(paths) != count) state.SkipWithError("the course map or the run did not load whole");
  timer.Report(state, 1);
  state.counters["paths"] = static_cast<double>(pathCount);
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
  state.counters["floor_cpu_ms"] = floorCpu / static_cast<double>(state.iterations()) * 1e3;
}

// The paint from scratch of the window with a small base (10k records) and,
// on one side, a course map of count points, on the other a target of count
// records instead: what the course map costs beside a run of its size.
void BM_CoursePaint(benchmark::State& state, Shape shape) {
  const std::int64_t count = state.range(0);
  LoadedWindow window(k10k);
  window.desktop.answers.push_back(QString::fromStdString(RunFile(count, true)));
  window.form->ButtonLdRvx->click();
  TCourseMap course;
  std::int64_t pathCount = 0;
  if (!window.desktop.errors.isEmpty() || Unit1::TargetTrack.Count != count ||
      !LoadCourseMap(CourseFile(count, shape), course, pathCount)) {
    state.SkipWithError("the runs or the course map did not load");
    return;
  }
  TPaintBox* box = window.form->PaintBox1;
  testing::PaintCounter counter(box);
  // Untimed before each paint: the side's state, and nothing kept to reuse.
  auto show = [&](bool withCourse) {
    if (withCourse == Unit1::Paths.empty()) std::swap(Unit1::Paths, course);
    Unit1::TargetLoaded = !withCourse;
    box->ForgetLayers();
  };
  PairTimer timer;
  // Every thread's CPU time of each side, as in BM_CourseLoad.
  double cpu = 0;
  double floorCpu = 0;
  auto paint = [&](bool withCourse, double& cpuSum) {
    show(withCourse);
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    box->repaint();
    const double seconds = Seconds(Clock::now() - start);
    cpuSum += ProcessCpuSeconds() - cpuStart;
    return seconds;
  };
  for (auto _ : state) {
    timer.Run(state, [&] { return paint(true, cpu); }, [&] { return paint(false, floorCpu); });
  }
  if (counter.paints != 2 * static_cast<int>(state.iterations())) state.SkipWithError("the window did not repaint");
  timer.Report(state, 1);
  state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
  state.counters["floor_cpu_ms"] = floorCpu / static_cast<double>(state.iterations()) * 1e3;
}

// The repaint the east arrow triggers (the nudge before it untimed; east
// and west in turn), with base and target of count records and a course map
// of coursePoints long-path points under the base. Compare the rows with
// and without a course map.
void BM_CourseRepaintAfterNudge(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const std::int64_t coursePoints = state.range(1);
  LoadedWindow window(count);
  if (coursePoints > 0) {
    window.desktop.answers.push_back(QString::fromStdString(CourseFile(coursePoints, Shape::LongPaths)));
    window.form->ButtonPath->click();
  }
  if (!window.Ready(count) || PointsOf(Unit1::Paths) != coursePoints) {
    state.SkipWithError("the runs or the course map did not load");
    return;
  }
  TPaintBox* box = window.form->PaintBox1;
  box->repaint();
  testing::PaintCounter counter(box);
  const int stepIndex = window.form->ComboBox1->currentIndex();
  bool east = true;
  for (auto _ : state) {
    NudgeTrack(Unit1::TargetTrack, east ? TNudge::East : TNudge::West, stepIndex);
    east = !east;
    const auto start = Clock::now();
    box->repaint();
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
  if (counter.paints != static_cast<int>(state.iterations())) state.SkipWithError("the window did not repaint");
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {k100k, k1M}) b->Arg(n);
}

BENCHMARK_CAPTURE(BM_CourseLoad, LongPaths, Shape::LongPaths)
    ->Apply(Sizes)->Arg(k8M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CourseLoad, TwoPointPaths, Shape::TwoPointPaths)
    ->Apply(Sizes)->Arg(k8M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CoursePaint, LongPaths, Shape::LongPaths)
    ->Apply(Sizes)->Arg(k8M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CoursePaint, TwoPointPaths, Shape::TwoPointPaths)
    ->Apply(Sizes)->Arg(k8M)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CourseRepaintAfterNudge)
    ->Args({k1M, 0})->Args({k1M, k1M})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::bench

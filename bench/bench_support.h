// What the benchmark files share: the scratch folder and its generated runs,
// the timer that runs a target beside its floor, and the real window with
// runs loaded through its buttons.
#pragma once

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>

#include "app/TForm1.h"
#include "app/desktop.h"
#include "test_files.h"

namespace velmora::bench {

using Clock = std::chrono::steady_clock;

inline constexpr std::int64_t k10k = 10'000;
inline constexpr std::int64_t k100k = 100'000;
inline constexpr std::int64_t k1M = 1'000'000;
inline constexpr std::int64_t k8M = std::int64_t{1} << 23;  // 8 Mi records: 1 GiB

inline constexpr double kFrameSeconds = 1.0 / 60;

testing::ScratchDir& Scratch();

// The generated run of count records (written once per process), or a copy
// of it moved east and south by some metres, as a target beside its base.
const std::string& RunFile(std::int64_t count, bool shifted = false);

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// CPU time of every thread of the process, in seconds.
inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times target and floor alternately, in turn first, and keeps their sums.
class PairTimer {
 public:
  template <typename Target, typename Floor>
  void Run(benchmark::State& state, Target&& target, Floor&& floor) {
    Run(state, target, floor, [] {});
  }

  // As Run, with an untimed step before each of the two.
  template <typename Target, typename Floor, typename Before>
  void Run(benchmark::State& state, Target&& target, Floor&& floor, Before&& before) {
    double t = 0;
    if (turn_++ % 2 == 0) {
      before();
      t = Time(target);
      before();
      floorSeconds_ += Time(floor);
    } else {
      before();
      floorSeconds_ += Time(floor);
      before();
      t = Time(target);
    }
    targetSeconds_ += t;
    state.SetIterationTime(t);
  }

  void Report(benchmark::State& state, double limit) const {
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorSeconds_ / n * 1e3;
    state.counters["ratio"] = targetSeconds_ / floorSeconds_;
    state.counters["limit"] = limit;
  }

  double TargetSeconds() const { return targetSeconds_; }

  // A side that returns its own seconds (its untimed set-up left out) is
  // taken at its word.
  template <typename Fn>
  static double Time(Fn& fn) {
    if constexpr (std::is_same_v<decltype(fn()), double>) return fn();
    const auto start = Clock::now();
    fn();
    return Seconds(Clock::now() - start);
  }

 private:
  std::uint64_t turn_ = 0;
  double targetSeconds_ = 0;
  double floorSeconds_ = 0;
};

// Answers the window's file dialogs with the paths queued; errors are kept.
class BenchDesktop : public TDesktop {
 public:
  std::deque<QString> answers;
  QStringList errors;
  QString RunFileDialog(QWidget*, const TFileDialog&) override;
  void ShowError(QWidget*, const QString&, const QString& text) override { errors << text; }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  // Moves are thrown away rather than saved over the inputs.
  SaveAnswer AskSave(QWidget*, const QString&, const QString&) override { return SaveAnswer::Discard; }
  int ChooseFromMenu(QWidget*, const QPoint&, const QStringList&) override { return -1; }
};

// The real window, shown offscreen, with a base and a target of count
// records each loaded through its buttons.
struct LoadedWindow {
  BenchDesktop desktop;
  std::unique_ptr<TForm1> form;

  explicit LoadedWindow(std::int64_t count);
  ~LoadedWindow();
  bool Ready(std::int64_t count) const;
};

}  // namespace velmora::bench

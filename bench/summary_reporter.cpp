/*
 * Collects one row per benchmark and size while the usual console output is printed, then prints
 * the summary once everything has run. The counters a benchmark sets decide where its row appears:
 * a fixed bound or a ratio with a limit puts it in the table, while alignment and frame counters
 * add sentences below. A row can appear in both places, or in neither if it has none of these
 * counters.
 */
#include "bench/summary_reporter.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace velmora::bench {

namespace {

// Records as the table shows them: 10k, 100k, 1M, 8M.
std::string Records(const std::string& arg) {
  // Powers of two are tried first, so 8388608 becomes 8M; a count that is no whole multiple, such
  // as 1500, stays as given.
  const long long n = std::atoll(arg.c_str());
  if (n >= (1LL << 20) && n % (1LL << 20) == 0) return std::to_string(n >> 20) + "M";
  if (n >= 1'000'000 && n % 1'000'000 == 0) return std::to_string(n / 1'000'000) + "M";
  if (n >= 1000 && n % 1000 == 0) return std::to_string(n / 1000) + "k";
  return arg;
}

std::string Name(const std::string& function) {
  return function.rfind("BM_", 0) == 0 ? function.substr(3) : function;
}

// The default of -1 marks a counter that was not set, which is why callers test for values below
// zero.
double Counter(const benchmark::UserCounters& counters, const char* name, double otherwise = -1) {
  const auto found = counters.find(name);
  return found == counters.end() ? otherwise : found->second.value;
}

double Ms(double value, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return value / 1e6;
    case benchmark::kMicrosecond: return value / 1e3;
    case benchmark::kMillisecond: return value;
    case benchmark::kSecond: return value * 1e3;
  }
  return value;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
  ConsoleReporter::ReportRuns(reports);
  for (const Run& run : reports) {
    if (run.error_occurred) continue;
    // With repetitions, the individual runs are passed over and only their median makes a row.
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (!single && !median) continue;
    Row row;
    row.name = Name(run.run_name.function_name);
    row.records = Records(run.run_name.args);
    row.statistic = median ? "median of " + std::to_string(run.repetitions) : "one run";
    // The adjusted time is per iteration and in the benchmark's own unit, hence the conversion.
    row.timeMs = Ms(run.GetAdjustedRealTime(), run.time_unit);
    row.counters = run.counters;
    rows_.push_back(row);
  }
}

void SummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  if (rows_.empty()) return;
  std::FILE* out = stdout;
  std::fprintf(out, "\nSummary (%s):\n\n", rows_.front().statistic.c_str());
  std::fprintf(out, "| Benchmark | Records | velmora | Floor | Ratio | Limit | Met |\n");
  std::fprintf(out, "|---|---|---|---|---|---|---|\n");
  for (const Row& row : rows_) {
    // The ratio is worked out here: 200 ms against a bound of 250 ms prints 0.80 and yes.
    const double bound = Counter(row.counters, "bound_ms");
    if (bound >= 0) {
      // A time with a fixed bound rather than a floor.
      std::fprintf(out, "| %s | %s | %.3f ms | %.0f ms bound | %.2f | 1.00 | %s |\n", row.name.c_str(),
                   row.records.c_str(), row.timeMs, bound, row.timeMs / bound, row.timeMs <= bound ? "yes" : "no");
      continue;
    }
    const double ratio = Counter(row.counters, "ratio");
    const double limit = Counter(row.counters, "limit");
    if (ratio < 0 || limit < 0) continue;
    const double peak = Counter(row.counters, "peak_MiB");
    char velmora[64];
    char floor[64];
    // For a memory benchmark the elapsed time means little, so peak and bound take the place of
    // the two times; its ratio already compares them.
    if (peak >= 0) {
      std::snprintf(velmora, sizeof velmora, "%.0f MiB peak", peak);
      std::snprintf(floor, sizeof floor, "%.0f MiB bound", Counter(row.counters, "limit_MiB"));
    } else {
      std::snprintf(velmora, sizeof velmora, "%.3f ms", row.timeMs);
      std::snprintf(floor, sizeof floor, "%.3f ms", Counter(row.counters, "floor_ms"));
    }
    // The verdict uses the unrounded ratio, so 1.302 against 1.30 prints as 1.30 and still says
    // no.
    std::fprintf(out, "| %s | %s | %s | %s | %.2f | %.2f | %s |\n", row.name.c_str(), row.records.c_str(), velmora,
                 floor, ratio, limit, ratio <= limit ? "yes" : "no");
  }
  for (const Row& row : rows_) {
    if (Counter(row.counters, "median_cm") < 0) continue;
    std::fprintf(out, "\n%s at %s + %s fixes: %.1f ms, offset %.3f m east %.3f m north, residual median %.1f cm.\n",
                 row.name.c_str(), row.records.c_str(), row.records.c_str(), row.timeMs,
                 Counter(row.counters, "east_m"), Counter(row.counters, "north_m"), Counter(row.counters, "median_cm"));
  }
  for (const Row& row : rows_) {
    const double frames = Counter(row.counters, "frames_60Hz");
    if (frames < 0) continue;
    std::fprintf(out, "\n%s at %s records: %.1f ms, %.2f frames at 60 Hz (16.7 ms)", row.name.c_str(),
                 row.records.c_str(), row.timeMs, frames);
    // The limit is optional: without it the sentence ends after the frame count, with no verdict.
    const double limitMs = Counter(row.counters, "limit_ms");
    if (limitMs >= 0) std::fprintf(out, "; limit %.0f ms, met: %s", limitMs, row.timeMs <= limitMs ? "yes" : "no");
    std::fprintf(out, ".\n");
  }
  std::fflush(out);
}

}  // namespace velmora::bench

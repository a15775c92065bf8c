// The console output of Google Benchmark, followed by a table of what each
// benchmark measured against its floor or bound: the medians when the run
// has repetitions, otherwise the single runs.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace velmora::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override;
  void Finalize() override;

 private:
  struct Row {
    std::string name;
    std::string records;
    std::string statistic;
    double timeMs = 0;
    benchmark::UserCounters counters;
  };
  std::vector<Row> rows_;
};

}  // namespace velmora::bench

/*
 * Generates the benchmarks' input runs on demand and sets up a real form with two of them loaded.
 * LoadedWindow resets the global state, queues a path on its desktop and clicks the button that
 * asks for it, first for the base, then for the target. Check Ready afterwards, since the
 * constructor does not report a failed load.
 */
#include "bench/bench_support.h"

#include <unistd.h>

#include <map>
#include <utility>

#include "app/unit1.h"
#include "bench/generated_run.h"
#include "shown_window.h"

namespace velmora::bench {

testing::ScratchDir& Scratch() {
  static testing::ScratchDir dir;
  return dir;
}

const std::string& RunFile(std::int64_t count, bool shifted) {
  static std::map<std::pair<std::int64_t, bool>, std::string> files;
  auto found = files.find({count, shifted});
  if (found != files.end()) return found->second;
  const std::string path = Scratch().File((shifted ? "target-" : "run-") + std::to_string(count) + ".rvx");
  if (shifted) {
    WriteGeneratedRun(path, count, 7.2L, -3.1L);
  } else {
    WriteGeneratedRun(path, count);
  }
  // Nothing written while setting up may still be on its way to the disk
  // while a benchmark runs: writeback slows every write, saves above all.
  ::sync();
  // Map nodes stay where they are, so references handed out earlier survive later insertions.
  return files[{count, shifted}] = path;
}

QString BenchDesktop::RunFileDialog(QWidget*, const TFileDialog&) {
  // An empty queue answers with a null string, as a cancelled Qt file dialog does.
  if (answers.empty()) return QString();
  QString answer = answers.front();
  answers.pop_front();
  return answer;
}

LoadedWindow::LoadedWindow(std::int64_t count) {
  Unit1::ResetState();
  form = std::make_unique<TForm1>(desktop);
  testing::ShowExposed(*form);
  desktop.answers.push_back(QString::fromStdString(RunFile(count)));
  form->ButtonLdBas->click();
  desktop.answers.push_back(QString::fromStdString(RunFile(count, true)));
  form->ButtonLdRvx->click();
}

LoadedWindow::~LoadedWindow() {
  form.reset();
  Unit1::ResetState();
}

bool LoadedWindow::Ready(std::int64_t count) const {
  return desktop.errors.isEmpty() && Unit1::BaseLoaded && Unit1::TargetLoaded && Unit1::BaseTrack.Count == count &&
         Unit1::TargetTrack.Count == count;
}

}  // namespace velmora::bench

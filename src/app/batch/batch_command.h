// Batch commands: `velmora COMMAND [options] [arguments]` runs COMMAND
// without a window (and without a display); `velmora help` lists them and
// `velmora COMMAND --help` describes one.
//
// Adding a command takes a file and one entry:
//   1. src/app/batch/<name>.cpp defines `TBatchCommand <Name>Command()`,
//      returning its name, a one-line summary, a Declare that adds its
//      options and positional arguments to the parser, and a Run that does
//      the work and returns the exit code (0 done, 1 failed; write why to
//      io.err). Usage errors (unknown option, wrong argument count) are
//      caught before Run by the dispatcher's parse, or by Run returning
//      kBatchUsageError with a message.
//   2. batch_commands.cpp declares that function and lists it in
//      BatchCommands(); add the .cpp to src/app/CMakeLists.txt.
// --help / -h is added to every command by the dispatcher.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <span>
#include <vector>

// Where a command writes: out for results, err for reasons.
struct TBatchIo {
  QTextStream& out;
  QTextStream& err;
};

inline constexpr int kBatchUsageError = 2;

struct TBatchCommand {
  QString Name;     // as typed after the program name, e.g. "align"
  QString Summary;  // one line for `velmora help`
  std::function<void(QCommandLineParser&)> Declare;
  std::function<int(const QCommandLineParser&, TBatchIo&)> Run;
};

// Every registered command, in the order `velmora help` lists them.
const std::vector<TBatchCommand>& BatchCommands();

// The registered command of that name, or nullptr.
const TBatchCommand* FindBatchCommand(std::span<const TBatchCommand> commands, const QString& name);

// Whether a first argument names a batch command: a registered one or the
// dispatcher's own "help".
bool IsBatchCommand(std::span<const TBatchCommand> commands, const QString& name);

// Runs `program COMMAND args...` (arguments[0] is the program, arguments[1]
// a name IsBatchCommand knows) and returns its exit code.
int RunBatchCommand(std::span<const TBatchCommand> commands, const QStringList& arguments, TBatchIo& io);

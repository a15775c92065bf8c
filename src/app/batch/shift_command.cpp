// `velmora shift --east M --north M TARGET.rvx -o OUT.rvx`: the typed move of
// the window, on a file.
#include <QFileInfo>

#include "app/batch/batch_command.h"
#include "app/batch/batch_run.h"
#include "app/move_dialog.h"
#include "app/run_file_save.h"
#include "correct/move.h"

using namespace velmora;

namespace {

const QString kName = QStringLiteral("shift");
const QString kUsage = QStringLiteral("shift [--east M] [--north M] -o OUT.rvx TARGET.rvx");

// An axis's metres; without the option, 0. False after a message on io.err.
bool ReadAxis(const QCommandLineParser& parser, const QString& option, const QString& axis, Extended& metres,
              TBatchIo& io) {
  // Set first, so an axis that was not given takes part in the move as 0.
  metres = 0;
  // An option given with an empty value, as in `--east=`, counts as set and goes on to ParseMetres
  // instead of passing as 0.
  if (!parser.isSet(option)) return true;
  const QString text = parser.value(option);
  // ParseMetres stores the number in metres and its result is turned into text; an empty text
  // means the entry was accepted.
  const QString problem = MetresProblemText(ParseMetres(text.toStdString(), metres), axis, text);
  if (problem.isEmpty()) return true;
  BatchUsageError(io, kName, kUsage, problem);
  return false;
}

int Shift(const QCommandLineParser& parser, TBatchIo& io) {
  const QString in = SingleRunArgument(parser, io, kName, kUsage);
  if (in.isEmpty()) return kBatchUsageError;
  const QString out = parser.value(QStringLiteral("output"));
  if (out.isEmpty()) return BatchUsageError(io, kName, kUsage, QStringLiteral("書き出すファイルを -o で指定してください。"));
  Extended east = 0, north = 0;
  // The || stops at the first bad axis, so one problem is reported per call. Neither option is
  // required: with both left out the move is 0 by 0 and the output is still written.
  if (!ReadAxis(parser, QStringLiteral("east"), QStringLiteral("東"), east, io) ||
      !ReadAxis(parser, QStringLiteral("north"), QStringLiteral("北"), north, io)) {
    return kBatchUsageError;
  }
  return RunReportingErrors(kName, io, [&](QString& fileInUse) {
    TLapDtRec track;
    fileInUse = in;
    if (!LoadBatchRun(in, track, io, kName)) return 1;
    // The move works on the loaded track in memory. fileInUse still names the input here, so an
    // error raised by the move is reported against it.
    MoveTrack(track, east, north);
    // From here on an error belongs to the output, so its name must be in place before SaveRunFile
    // is called.
    fileInUse = QFileInfo(out).absoluteFilePath();
    SaveRunFile(fileInUse, track);
    io.out << QStringLiteral("%1 点を移動して書き出しました: %2\n").arg(track.Count).arg(out);
    return 0;
  });
}

}  // namespace

TBatchCommand ShiftCommand() {
  return {kName, QStringLiteral("補正対象を東・北へ指定のメートルだけ移動して保存する"),
          [](QCommandLineParser& parser) {
            // The parser takes the word after an option with a value as that value even when it
            // begins with a dash, so `--east -5` moves 5 m west.
            parser.addOption({QStringLiteral("east"), QStringLiteral("東への移動量 (m、西は負)"), QStringLiteral("M")});
            parser.addOption({QStringLiteral("north"), QStringLiteral("北への移動量 (m、南は負)"), QStringLiteral("M")});
            parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("書き出す走行データファイル"),
                              QStringLiteral("OUT.rvx")});
            parser.addPositionalArgument(QStringLiteral("TARGET.rvx"), QStringLiteral("移動する走行データファイル"));
          },
          Shift};
}

// `velmora export-gpx RUN.rvx -o OUT.gpx [--start TIME]`: the window's GPX
// export, on a file.
#include <QFileInfo>

#include "app/batch/batch_command.h"
#include "app/batch/batch_run.h"
#include "exchange/gpx_writer.h"

using namespace velmora;

namespace {

const QString kName = QStringLiteral("export-gpx");
const QString kUsage = QStringLiteral("export-gpx [--start TIME] -o OUT.gpx RUN.rvx");

// Everything typed is checked before a file is touched. Mistakes there return kBatchUsageError,
// while failures in the work below return 1.
int ExportGpx(const QCommandLineParser& parser, TBatchIo& io) {
  const QString in = SingleRunArgument(parser, io, kName, kUsage);
  if (in.isEmpty()) return kBatchUsageError;
  const QString out = parser.value(QStringLiteral("output"));
  if (out.isEmpty()) return BatchUsageError(io, kName, kUsage, QStringLiteral("書き出すファイルを -o で指定してください。"));
  std::optional<QDateTime> start;
  QString problem;
  // Without --start the parser yields an empty string, which goes through ParseStartTime like
  // typed text.
  if (!ParseStartTime(parser.value(QStringLiteral("start")), start, problem)) {
    return BatchUsageError(io, kName, kUsage, problem);
  }
  return RunReportingErrors(kName, io, [&](QString& fileInUse) {
    TLapDtRec track;
    fileInUse = in;
    // LoadBatchRun has already written the reason, so the code is all that is left to return.
    if (!LoadBatchRun(in, track, io, kName)) return 1;
    // Set before the export starts, so an error raised while writing is reported with the output
    // file and not the input.
    fileInUse = QFileInfo(out).absoluteFilePath();
    ExportTrackGpx(fileInUse, track, start);
    // The file name is filled in last, so a "%1" inside it is not taken for a placeholder.
    io.out << QStringLiteral("%1 点を GPX に書き出しました: %2\n").arg(track.Count).arg(out);
    return 0;
  });
}

}  // namespace

// The option names declared here must stay the ones ExportGpx reads: the parser returns an empty
// value for a name it does not know. "o" and "output" are one option and can be read under either
// name.
TBatchCommand ExportGpxCommand() {
  return {kName, QStringLiteral("走行データファイルを GPX 1.1 のトラックとして書き出す"),
          [](QCommandLineParser& parser) {
            parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("書き出す GPX ファイル"),
                              QStringLiteral("OUT.gpx")});
            parser.addOption({QStringLiteral("start"),
                              QStringLiteral("走行の開始時刻 (タイムゾーン付き ISO 8601、例 2026-12-15T09:00:00+09:00)。"
                                             "指定すると各点に時刻を書く"),
                              QStringLiteral("TIME")});
            parser.addPositionalArgument(QStringLiteral("RUN.rvx"), QStringLiteral("書き出す走行データファイル"));
          },
          ExportGpx};
}

// `velmora align BASE.rvx TARGET.rvx -o OUT.rvx`: the window's automatic
// alignment for many runs, without a window.
#include <QFileInfo>

#include "align/align.h"
#include "app/batch/batch_command.h"
#include "app/batch/batch_run.h"
#include "app/run_file_save.h"
#include "app/status_text.h"
#include "correct/move.h"

using namespace velmora;

namespace {

const QString kName = QStringLiteral("align");
const QString kUsage = QStringLiteral("align BASE.rvx TARGET.rvx -o OUT.rvx");

int Align(const QCommandLineParser& parser, TBatchIo& io) {
  const QStringList files = parser.positionalArguments();
  // QCommandLineParser does not enforce the number of positional arguments, so the count is
  // checked here, before either file is opened.
  if (files.size() != 2 || files[0].isEmpty() || files[1].isEmpty()) {
    return BatchUsageError(io, kName, kUsage, QStringLiteral("基準と補正対象の走行データファイルを指定してください。"));
  }
  const QString out = parser.value(QStringLiteral("output"));
  if (out.isEmpty()) return BatchUsageError(io, kName, kUsage, QStringLiteral("書き出すファイルを -o で指定してください。"));
  // fileInUse is set before each step that touches a file, so an error raised there can be tied to
  // that file.
  return RunReportingErrors(kName, io, [&](QString& fileInUse) {
    TLapDtRec base, target;
    fileInUse = files[0];
    if (!LoadBatchRun(files[0], base, io, kName)) return 1;
    fileInUse = files[1];
    if (!LoadBatchRun(files[1], target, io, kName)) return 1;
    // The base's first record gives the reference latitude, as it does when the window loads a
    // base. Data[0] is read only after both loads have succeeded.
    const TAlignResult fit = AlignTarget(base, target, base.Data[0].Lat());
    // Leaving here, before the move and the save, keeps a failed alignment from producing an
    // output file.
    if (!fit.Found) {
      io.err << kName << ": "
             << QStringLiteral("自動で重ねられませんでした。基準と補正対象に同じ形の部分が見つかりません。"
                               "何も書き出していません。\n");
      return 1;
    }
    // Only the target's records in memory move; the base stays as loaded.
    MoveTrack(target, fit.East, fit.North);
    // The name is made absolute but otherwise kept as typed: unlike the window's save, no
    // extension is put on it here.
    fileInUse = QFileInfo(out).absoluteFilePath();
    SaveRunFile(fileInUse, target);
    io.out << AlignStatusText(fit) << '\n';
    return 0;
  });
}

}  // namespace

TBatchCommand AlignCommand() {
  return {kName, QStringLiteral("補正対象を基準に自動で重ね、動かした走行を書き出す"),
          [](QCommandLineParser& parser) {
            // Align reads the value by the long name "output", so the two must stay in step; -o
            // and --output fill the same option.
            parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("動かした補正対象の書き出し先"),
                              QStringLiteral("OUT.rvx")});
            parser.addPositionalArgument(QStringLiteral("BASE.rvx"), QStringLiteral("基準の走行データファイル"));
            parser.addPositionalArgument(QStringLiteral("TARGET.rvx"), QStringLiteral("補正対象の走行データファイル"));
          },
          Align};
}

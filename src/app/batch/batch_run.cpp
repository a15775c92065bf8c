/*
 * Holds the steps that commands working on a run file go through: take the single file argument,
 * load it, and do the work under a handler that turns errors into text. Messages go to io.err and
 * begin with the command's name. A bad command line gives kBatchUsageError, a raised error gives
 * 1.
 */
#include "app/batch/batch_run.h"

#include <QFile>
#include <new>

#include "app/status_text.h"
#include "common/errors.h"

using velmora::TLapDtRec;

bool LoadBatchRun(const QString& path, TLapDtRec& track, TBatchIo& io, const QString& command) {
  bool loaded = false;
  // LoadTrack sets loaded while this line is evaluated, so the text counts only if the flag is
  // still false afterwards.
  QString why = RefusalText(velmora::LoadTrack(QFile::encodeName(path).toStdString(), track, loaded), path);
  if (loaded) return true;
  // Some reasons name the file, others only what was wrong with it.
  if (!why.contains(path)) why += QStringLiteral(" (%1)").arg(path);
  io.err << command << ": " << why << '\n';
  return false;
}

int RunReportingErrors(const QString& command, TBatchIo& io, const std::function<int(QString& fileInUse)>& work) {
  QString fileInUse;
  QString text;
  try {
    // work updates fileInUse as it goes from file to file, so the handlers below know which one
    // was at hand. Exceptions of other types pass through to the caller.
    return work(fileInUse);
  } catch (const velmora::AppError& error) {
    text = QString::fromUtf8(error.what());
  } catch (const std::bad_alloc&) {
    text = QString::fromUtf8(velmora::OutOfMemoryError().what());
  }
  io.err << command << ": " << text;
  if (!fileInUse.isEmpty() && !text.contains(fileInUse)) io.err << ": " << fileInUse;
  io.err << '\n';
  return 1;
}

int BatchUsageError(TBatchIo& io, const QString& command, const QString& usage, const QString& problem) {
  io.err << command << ": " << problem << '\n'
         << QStringLiteral("使い方: velmora %1\n").arg(usage)
         << QStringLiteral("\"velmora %1 --help\" で詳しい説明を表示します。\n").arg(command);
  return kBatchUsageError;
}

QString SingleRunArgument(const QCommandLineParser& parser, TBatchIo& io, const QString& command,
                          const QString& usage) {
  const QStringList files = parser.positionalArguments();
  // An empty string is the failure result, so a lone empty argument has to be refused as well.
  if (files.size() == 1 && !files.constFirst().isEmpty()) return files.constFirst();
  BatchUsageError(io, command, usage,
                  files.isEmpty() ? QStringLiteral("走行データファイルを 1 つ指定してください。")
                                  : QStringLiteral("走行データファイルは 1 つだけ指定してください: %1").arg(files.join(u' ')));
  return QString();
}

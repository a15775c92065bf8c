// `velmora info RUN.rvx`: what the load makes of a run file, one line each.
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <cstdlib>

#include "app/batch/batch_command.h"
#include "app/batch/batch_run.h"
#include "exchange/gpx_writer.h"

using namespace velmora;

namespace {

const QString kName = QStringLiteral("info");

// Elapsed days as h:mm:ss.mmm; what is no time is shown as the number.
QString ElapsedText(double days) {
  // The limit also keeps the rounding below within range: 1e9 days are 8.64e16 ms, well inside a
  // long long.
  if (!std::isfinite(days) || std::fabs(days) > 1e9) return QString::number(days);
  // Rounding once to whole milliseconds lets carries reach every field. For 5401250 ms the parts
  // are 1, 90 % 60 = 30, 5401 % 60 = 1 and 250, giving 1:30:01.250. Hours do not wrap at a day:
  // 1.5 days is 36:00:00.000. The sign comes from the rounded value, so a tiny negative time shows
  // as zero without a minus.
  const long long ms = std::llround(days * 86400000.0);
  const long long whole = std::llabs(ms);
  return QStringLiteral("%1%2:%3:%4.%5")
      .arg(ms < 0 ? QStringLiteral("-") : QString())
      .arg(whole / 3600000)
      .arg(whole / 60000 % 60, 2, 10, QChar(u'0'))
      .arg(whole / 1000 % 60, 2, 10, QChar(u'0'))
      .arg(whole % 1000, 3, 10, QChar(u'0'));
}

QString Range(Extended low, Extended high, int decimals) {
  return QStringLiteral("%1 〜 %2").arg(DecimalText(low, decimals), DecimalText(high, decimals));
}

int Info(const QCommandLineParser& parser, TBatchIo& io) {
  const QString path = SingleRunArgument(parser, io, kName, QStringLiteral("info RUN.rvx"));
  if (path.isEmpty()) return kBatchUsageError;
  return RunReportingErrors(kName, io, [&](QString& fileInUse) {
    TLapDtRec track;
    fileInUse = path;
    // The load passes over an empty file, so beyond this point there is at least one point and
    // Data[0] may be read.
    if (!LoadBatchRun(path, track, io, kName)) return 1;
    // These are counts of decimals: ten for latitudes and longitudes, three for distance, speed
    // and altitude.
    constexpr int kDegrees = 10;
    constexpr int kMeasures = 3;
    // The C locale writes the point count without group separators, whatever the user's locale.
    // The time line runs from the first point's own time, which need not be zero, to LapTime.
    io.out << QStringLiteral("ファイル: %1\n").arg(QFileInfo(path).absoluteFilePath())
           << QStringLiteral("点数: %1\n").arg(QLocale::c().toString(static_cast<qlonglong>(track.Count)))
           << QStringLiteral("時間: %1 〜 %2\n").arg(ElapsedText(track.Data[0].Time()), ElapsedText(track.LapTime))
           << QStringLiteral("距離: %1\n").arg(DecimalText(track.LapDist, kMeasures))
           << QStringLiteral("平均速度: %1 (距離/時)\n").arg(DecimalText(track.AvgSpeed, kMeasures))
           << QStringLiteral("速度: %1\n").arg(Range(track.MinSpeed, track.MaxSpeed, kMeasures))
           << QStringLiteral("高度: %1\n").arg(Range(track.MinAlt, track.MaxAlt, kMeasures))
           << QStringLiteral("緯度: %1\n").arg(Range(track.MinLat, track.MaxLat, kDegrees))
           << QStringLiteral("経度: %1\n").arg(Range(track.MinLon, track.MaxLon, kDegrees))
           << QStringLiteral("基準緯度 (基準として読んだとき): %1\n").arg(DecimalText(track.Data[0].Lat(), kDegrees));
    return 0;
  });
}

}  // namespace

// Declares no options of its own; --help is added by RunBatchCommand.
TBatchCommand InfoCommand() {
  return {kName, QStringLiteral("走行データファイルの点数・時間・範囲・平均速度を表示する"),
          [](QCommandLineParser& parser) {
            parser.addPositionalArgument(QStringLiteral("RUN.rvx"), QStringLiteral("調べる走行データファイル"));
          },
          Info};
}

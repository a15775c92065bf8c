/*
 * Turns load results, path checks and alignment figures into Japanese text for the user.
 * RefusalText() hands path problems on to PathRefusalText(), and both give an empty string when
 * there is nothing to refuse.
 */
#include "app/status_text.h"

#include <QLocale>

using velmora::TLoadOutcome;
using velmora::TPathKind;

QString PathRefusalText(TPathKind kind, const QString& path) {
  switch (kind) {
    case TPathKind::RegularFile: return QString();
    case TPathKind::Missing: return QStringLiteral("ファイルがありません: %1").arg(path);
    case TPathKind::Folder: return QStringLiteral("フォルダは読み込めません: %1").arg(path);
    case TPathKind::NotAFile: return QStringLiteral("通常のファイルではありません: %1").arg(path);
    case TPathKind::Unreachable: return QStringLiteral("ファイルを調べられません: %1").arg(path);
  }
  return QString();
}

QString RefusalText(const TLoadOutcome& outcome, const QString& path) {
  switch (outcome.Result) {
    case TLoadOutcome::Loaded: return QString();
    case TLoadOutcome::NoFile: return PathRefusalText(outcome.Path, path);
    case TLoadOutcome::BadSize:
      return QStringLiteral("サイズが 128 バイトの倍数ではありません: %1 バイト")
          .arg(QLocale().toString(static_cast<qulonglong>(outcome.Size)));
    case TLoadOutcome::Empty: return QStringLiteral("空のファイルです: %1").arg(path);
  }
  return QString();
}

QString AlignStatusText(const velmora::TAlignResult& fit) {
  // The format reads doubles, hence the casts of East and North. %+ prints the sign even for
  // positive values, %% prints one percent sign, and a UsedShare of 0.87 shows as 87%.
  return QString::asprintf("自動: 東 %+.2f m  北 %+.2f m  残差 中央値 %.1f cm  90%%点 %.1f cm  使用 %.0f%%",
                           static_cast<double>(fit.East), static_cast<double>(fit.North), fit.MedianCm, fit.P90Cm,
                           fit.UsedShare * 100);
}

QString LoadedRunText(const QString& role, const QString& fileName, std::int64_t records) {
  // One arg() call with all three texts fills the places in a single pass, so a file name that
  // itself contains %3 is left intact; chained calls would replace it.
  return QStringLiteral("%1: %2 (%3 点)").arg(role, fileName, QLocale().toString(static_cast<qlonglong>(records)));
}

QString LoadedCourseText(const QString& fileName, std::int64_t paths) {
  return QStringLiteral("コース図: %1 (%2 本)").arg(fileName, QLocale().toString(static_cast<qlonglong>(paths)));
}

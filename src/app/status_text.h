// The status line's texts: what is loaded, why a load was passed over, and
// what an alignment found.
#pragma once

#include <QString>
#include <cstdint>

#include "align/align.h"
#include "common/io.h"
#include "rundata/lap_track.h"

// Why a run load left its slot empty without an error box; empty for
// Loaded.
QString RefusalText(const velmora::TLoadOutcome& outcome, const QString& path);

// Why a path that is not a regular file was passed over.
QString PathRefusalText(velmora::TPathKind kind, const QString& path);

// An alignment's offset and residuals: "自動: 東 -7.00 m  北 +3.00 m  残差 ...".
QString AlignStatusText(const velmora::TAlignResult& fit);

// "基準: base.rvx (4,927 点)", "コース図: course.pth (2 本)".
QString LoadedRunText(const QString& role, const QString& fileName, std::int64_t records);
QString LoadedCourseText(const QString& fileName, std::int64_t paths);

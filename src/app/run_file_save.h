// Saving a track as a run-data file without ever damaging what is on disk.
#pragma once

#include <QString>

#include "rundata/lap_track.h"

// Writes the slot's first Count records to a temporary file beside path and
// replaces path with it only once every byte is written. On failure path is
// left as it was, no temporary file remains, and the IoError of the real
// cause is raised.
void SaveRunFile(const QString& path, const velmora::TLapDtRec& track);

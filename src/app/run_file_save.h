// Saving a track as a run-data file without ever damaging what is on disk.
#pragma once

#include <QString>

#include "common/io.h"
#include "rundata/lap_track.h"

// Writes the slot's first Count records to a temporary file beside path and
// replaces path with it only once every byte is written; the new file keeps
// the old one's permission bits, extended attributes and, where the process
// may set them, owner and group. On failure path is left as it was, no
// temporary file remains, and the IoError of the real cause is raised.
// A file with a second hard link, or in a folder where the temporary file
// could not replace it (read-only, append-only, immutable), is written in
// place instead: only its changed bytes, then synced. Returns the stamp of
// the file written.
velmora::TFileStamp SaveRunFile(const QString& path, const velmora::TLapDtRec& track);

// The stamp of the file at path now; an empty one where it cannot be opened.
velmora::TFileStamp FileStampOf(const QString& path);

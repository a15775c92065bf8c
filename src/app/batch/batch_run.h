// What the run-file commands share: reading a run the way the window loads
// it, and turning a raised error into a message and a failing exit code.
#pragma once

#include <QString>
#include <functional>

#include "app/batch/batch_command.h"
#include "rundata/lap_track.h"

// Loads path into track as the window's load does. Where the load passes the
// file over (missing, not a multiple of 128 bytes, empty) writes why to
// io.err and returns false; errors are raised.
bool LoadBatchRun(const QString& path, velmora::TLapDtRec& track, TBatchIo& io, const QString& command);

// Runs work and returns its exit code. work names the file it is working on
// in its argument; an error it raises is written to io.err after the
// command's name and before that file, and the code is 1.
int RunReportingErrors(const QString& command, TBatchIo& io, const std::function<int(QString& fileInUse)>& work);

// Writes the problem and the command's usage line ("shift --east M ...") to
// io.err; returns kBatchUsageError.
int BatchUsageError(TBatchIo& io, const QString& command, const QString& usage, const QString& problem);

// The one positional argument a command takes, or an empty string after
// BatchUsageError.
QString SingleRunArgument(const QCommandLineParser& parser, TBatchIo& io, const QString& command,
                          const QString& usage);

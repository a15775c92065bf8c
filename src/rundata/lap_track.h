// A track slot: one run-data file's records with the summary and the
// latitude/longitude bounds derived while it was read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/extended.h"
#include "common/io.h"
#include "rundata/run_record.h"
#include "rundata/run_store.h"

namespace velmora {

// Start values of the summary before the first record is read.
inline constexpr Extended kStartMinSpeed = 9999.9L;
inline constexpr Extended kStartMinAlt = 9999.9L;
inline constexpr Extended kStartMaxAlt = -999.9L;

struct TLapDtRec {
  std::string FileName;    // file-name part of the loaded path
  std::int64_t Count = 0;  // records read so far; 64-bit so files past 2 GiB count right
  TRunStore Data;          // the file's records; only the first Count are valid
  double LapTime = 0;      // days: Time of the last record
  Extended LapDist = 0;    // Dist of the last record
  Extended MaxSpeed = 0;
  Extended MinSpeed = 0;
  Extended AvgSpeed = 0;   // LapDist per hour
  Extended MinLat = 0;
  Extended MaxLat = 0;
  Extended MinLon = 0;
  Extended MaxLon = 0;
  Extended MinAlt = 0;
  Extended MaxAlt = 0;
  TFileStamp Source;       // the file as it was opened for the last load
  // Renewed, from NewRevision, by everything that changes the records: what
  // was drawn from a slot of the same revision still shows it.
  std::uint64_t Revision = 0;
};

// How a load that raised no error ended. Every outcome but Loaded leaves the
// slot not loaded; the window says why on its status line.
struct TLoadOutcome {
  enum Kind { Loaded, NoFile, BadSize, Empty };
  Kind Result = Loaded;
  TPathKind Path = TPathKind::RegularFile;  // for NoFile, what the path named instead
  std::uint64_t Size = 0;                   // the file's size in bytes, where it is one
};

// A number no slot has had before in this process.
std::uint64_t NewRevision();

// Loads a run-data file into a slot; loaded says whether it now counts as
// loaded, and the outcome why not where no error was raised. Anything but a
// regular file, or a size that is not a multiple of 128, stops without an
// error and leaves the slot's previous contents; an empty file resets the
// slot and fails. A name that, once opened, is no regular file (a FIFO or a
// device, never waited on) stops the same way, and no more is read than the
// size the opened file reports. Open and read failures raise IoError, a
// LapTime of zero raises FloatError, and a file too large for memory OutOfMemoryError; the
// slot is then reset and holds the records read before the failure.
TLoadOutcome LoadTrack(const std::string& path, TLapDtRec& slot, bool& loaded);

// LapDist / (LapTime * 24) in extended precision; raises FloatError for a
// division by zero, an invalid operation or an overflow.
Extended AverageSpeed(Extended lapDist, double lapTime);

}  // namespace velmora

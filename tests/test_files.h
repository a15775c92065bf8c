// Scratch files and records for the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rundata/lap_track.h"
#include "rundata/run_record.h"
#include "rundata/run_writer.h"

namespace velmora::testing {

using Bytes = std::vector<std::uint8_t>;

// Keeps every byte written to it.
class CollectingSink : public ByteSink {
 public:
  void Write(const void* data, std::size_t size) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  Bytes bytes;
};

// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes. Readable by every user, so a child running as
// another user can reach files in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries in the directory, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ReadBytes(const std::string& path);

// A record whose uninterpreted bytes are all different and non-zero, with the
// given fields.
TRunDtRec MakeRecord(int index, Extended lat, Extended lon, double timeDays = 0.001, Extended dist = 1.5L,
                     Extended speed = 40, Extended alt = 12);
Bytes RecordsToBytes(const std::vector<TRunDtRec>& records);
// The slot's valid records as the file would hold them.
Bytes TrackBytes(const TLapDtRec& track);

// Five fixes round a square of about 180 x 110 m near 35 N, 139 E, back at
// the start.
std::vector<TRunDtRec> SquareRun();

// A closed rectangle of fixes, lat0..lat1 by lon0..lon1, perSide fixes a
// side: east along the south side from the south-west corner, then north,
// west and south back to that corner, a fix every 0.001 day.
std::vector<TRunDtRec> BoxRun(Extended lat0, Extended lat1, Extended lon0, Extended lon1, int perSide = 50);

// A slot holding these records, as a loader would leave it.
TLapDtRec TrackOf(const std::vector<TRunDtRec>& records);

// The text of the error fn raises, or ifNone when it raises none.
std::string ErrorTextOf(const std::function<void()>& fn, const std::string& ifNone = "no error");

// The process's address space in use now, from /proc/self/status.
std::uint64_t VmSizeBytes();

// The files this process holds open, as "descriptor -> what it names",
// sorted; the listing's own descriptor is left out.
std::vector<std::string> OpenFiles();

// How a child process ended and what it wrote to its standard output.
struct ChildOutcome {
  std::string out;
  int status = 0;  // as waitpid gives it
  bool Succeeded() const;
};

// Runs the program with these arguments (argv[0] is the program's path) and
// collects its standard output.
ChildOutcome RunProgram(const std::vector<std::string>& argv);

// Runs fn in a forked child and returns what it wrote to its out string
// (through a pipe), or "<crashed>" / "<exit N>" when it did not finish.
std::string RunInChild(const std::function<std::string()>& fn);

// As RunInChild, but the child first gives up root, so file permissions
// apply to it as to an ordinary user.
std::string RunUnprivileged(const std::function<std::string()>& fn);

}  // namespace velmora::testing

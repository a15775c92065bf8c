/*
 * Gives the tests scratch directories, synthetic run records, byte files and child processes to
 * work with. Records made by MakeRecord go out as bytes through RecordsToBytes or into a slot
 * through TrackOf, and TrackBytes turns a slot back into bytes for comparison. Forked functions
 * and spawned programs both end in Collect, which reads their pipe until end of file. The parent
 * must therefore close its own write end first, or that read would never finish.
 */
#include "test_files.h"

#include "common/errors.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velmora::testing {

ScratchDir::ScratchDir() {
  // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a modifiable
  // string and is copied to path_ only afterwards.
  std::string pattern = std::filesystem::temp_directory_path().string() + "/velmora-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // mkdtemp creates the directory with mode 0700, which would shut out a child that has given up
  // root, so the mode is widened next.
  path_ = pattern;
  ::chmod(path_.c_str(), 0755);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Make everything removable again, whatever a test did to it.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    ::chmod(entry.path().c_str(), entry.is_directory(ignored) ? 0755 : 0644);
  // The error_code overload reports a failure there instead of throwing, as an exception leaving a
  // destructor would end the whole test program.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::Entries() const {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  // Directory iteration has no defined order, so sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checking after the write also catches an open that failed, for example in a folder that does
  // not exist.
  if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file throws, while an empty one gives empty Bytes, so a test can tell them apart.
  if (!in) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TRunDtRec MakeRecord(int index, Extended lat, Extended lon, double timeDays, Extended dist, Extended speed,
                     Extended alt) {
  TRunDtRec rec;
  // The remainder is 0 to 254, so adding 1 keeps each byte non-zero. Index 0 starts 1, 8, 15 and
  // index 1 starts 132, 139, 146, so neighbouring records differ even with equal fields. The
  // setters must come after this fill, which would otherwise wipe their values.
  for (std::size_t i = 0; i < TRunDtRec::kSize; ++i)
    rec.Bytes[i] = static_cast<std::uint8_t>(1 + (index * 131 + i * 7) % 255);
  rec.SetTime(timeDays);
  rec.SetLat(lat);
  rec.SetLon(lon);
  rec.SetAlt(alt);
  rec.SetSpeed(speed);
  rec.SetDist(dist);
  return rec;
}

Bytes RecordsToBytes(const std::vector<TRunDtRec>& records) {
  Bytes bytes;
  for (const auto& rec : records) bytes.insert(bytes.end(), rec.Bytes, rec.Bytes + TRunDtRec::kSize);
  return bytes;
}

Bytes TrackBytes(const TLapDtRec& track) {
  // Count, not the storage behind Data, decides how many records are compared.
  std::vector<TRunDtRec> records(static_cast<std::size_t>(track.Count));
  track.Data.Gather(0, records.size(), records.data());
  return RecordsToBytes(records);
}

std::vector<TRunDtRec> BoxRun(Extended lat0, Extended lat1, Extended lon0, Extended lon1, int perSide) {
  std::vector<TRunDtRec> records;
  int index = 0;
  // The four sides share index, so the time keeps rising round the corners: the first fix is at
  // 0.001 day, the second at 0.002.
  auto add = [&](Extended lat, Extended lon) {
    records.push_back(MakeRecord(index, lat, lon, 0.001 * (index + 1)));
    ++index;
  };
  // Each of the first three sides stops one step short of its far corner, which the next side adds
  // as its first fix, so no corner is doubled. The last side uses <= to come back to the start.
  // With perSide 50 that makes 4 * 50 + 1 = 201 fixes. perSide must be at least 1, since the steps
  // divide by it.
  for (int i = 0; i < perSide; ++i) add(lat0, lon0 + (lon1 - lon0) * i / perSide);
  for (int i = 0; i < perSide; ++i) add(lat0 + (lat1 - lat0) * i / perSide, lon1);
  for (int i = 0; i < perSide; ++i) add(lat1, lon1 - (lon1 - lon0) * i / perSide);
  for (int i = 0; i <= perSide; ++i) add(lat1 - (lat1 - lat0) * i / perSide, lon0);
  return records;
}

TLapDtRec TrackOf(const std::vector<TRunDtRec>& records) {
  TLapDtRec track;
  track.Data.assign(records.data(), records.data() + records.size());
  // Count has to match what Data was given, because TrackBytes sizes its copy by it.
  track.Count = static_cast<std::int64_t>(records.size());
  return track;
}

// Only AppError is turned into text; any other exception passes through and fails the calling
// test.
std::string ErrorTextOf(const std::function<void()>& fn, const std::string& ifNone) {
  try {
    fn();
  } catch (const AppError& error) {
    return error.what();
  }
  return ifNone;
}

std::vector<std::string> OpenFiles() {
  std::vector<std::string> files;
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) throw std::runtime_error("cannot list /proc/self/fd");
  // Listing the directory opens a descriptor that shows up in the listing itself; left in, it
  // would look like a file the tested code holds open.
  const int own = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    // readlink does not end the text with a zero, so the string is built from the returned length.
    // A link that cannot be read is listed as "?".
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    files.push_back(std::string(entry->d_name) + " -> " + (length > 0 ? std::string(target, length) : "?"));
  }
  ::closedir(listing);
  // The order is that of text, not of numbers: descriptor 10 comes before 2.
  std::sort(files.begin(), files.end());
  return files;
}

// The exit status means something only after a normal exit, so a child killed by a signal is ruled
// out first.
bool ChildOutcome::Succeeded() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

namespace {

// Reads the child's output to its end, then waits for it.
ChildOutcome Collect(pid_t pid, int fromChild) {
  ChildOutcome outcome;
  char buffer[4096];
  // Reading comes before waitpid because a child that fills the pipe blocks until someone reads;
  // waiting first could hang both.
  ssize_t got;
  while ((got = ::read(fromChild, buffer, sizeof buffer)) > 0) outcome.out.append(buffer, static_cast<std::size_t>(got));
  ::close(fromChild);
  ::waitpid(pid, &outcome.status, 0);
  return outcome;
}

std::string RunForked(const std::function<std::string()>& fn, bool dropRoot) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    // The group goes first, since a process that has given up the root user may no longer change
    // it. When the tests do not run as root, nothing is dropped and fn runs as the current user.
    if (dropRoot && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      out = "<cannot drop root>";
    } else {
      out = fn();
    }
    const char* p = out.data();
    std::size_t left = out.size();
    // write may take only part of the data, so the loop goes on from where it stopped. The child
    // then leaves by _exit, which skips the exit handlers and stdio buffers inherited from the
    // parent.
    while (left > 0) {
      const ssize_t put = ::write(fds[1], p, left);
      if (put <= 0) break;
      p += put;
      left -= static_cast<std::size_t>(put);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  const ChildOutcome outcome = Collect(pid, fds[0]);
  // The child writes only after fn returns, so a crash inside fn leaves no output and the marker
  // is returned instead.
  if (WIFSIGNALED(outcome.status)) return "<crashed>";
  if (WEXITSTATUS(outcome.status) != 0) return "<exit " + std::to_string(WEXITSTATUS(outcome.status)) + ">";
  return outcome.out;
}

}  // namespace

ChildOutcome RunProgram(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which stay alive through the spawn; the closing
  // null marks the end of the list.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so args[0] must be a usable path. It returns the error
  // number itself, with 0 for success.
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }
  return Collect(pid, fds[0]);
}

std::string RunInChild(const std::function<std::string()>& fn) { return RunForked(fn, false); }
std::string RunUnprivileged(const std::function<std::string()>& fn) { return RunForked(fn, true); }

// The fifth fix repeats the first one's position with its own index and time, so the track closes
// without two equal records.
std::vector<TRunDtRec> SquareRun() {
  return {MakeRecord(0, 35.0L, 139.0L, 0.001), MakeRecord(1, 35.0L, 139.002L, 0.002),
          MakeRecord(2, 35.001L, 139.002L, 0.003), MakeRecord(3, 35.001L, 139.0L, 0.004),
          MakeRecord(4, 35.0L, 139.0L, 0.005)};
}

std::uint64_t VmSizeBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  unsigned long long kib = 0;
  while (status && std::fgets(line, sizeof line, status)) {
    // Only the VmSize line matches the format: "VmSize: 2048 kB" gives 2048 * 1024 = 2097152
    // bytes. If the file cannot be opened or has no such line, the result is 0.
    if (std::sscanf(line, "VmSize: %llu kB", &kib) == 1) break;
  }
  if (status) std::fclose(status);
  return kib * 1024;
}

}  // namespace velmora::testing

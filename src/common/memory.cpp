#include "common/memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "common/errors.h"

namespace velmora {

namespace {

constexpr std::uint64_t kUnknown = UINT64_MAX;
// A control group's limit from this on is none: no machine has the memory.
constexpr std::uint64_t kNoCgroupLimitFrom = std::uint64_t{1} << 62;

// Reads to the end of the stream, not by size, since /proc files report a size of 0. A file that
// does not open gives an empty string, in which ProcField finds no key.
std::string ReadAll(const char* file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value of a "Key:   123 kB" line of a /proc file's text, in bytes.
std::uint64_t ProcField(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Matching from the line's start through the colon keeps a key from matching a longer name
    // that begins with it.
    if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
    std::istringstream fields(line.substr(key.size() + 1));
    std::uint64_t value = 0;
    std::string unit;
    if (!(fields >> value)) return kUnknown;
    fields >> unit;
    return unit == "kB" ? value * 1024 : value;
  }
  return kUnknown;
}

std::uint64_t FileNumber(const std::string& file) {
  std::ifstream in(file);
  std::string word;
  if (!(in >> word) || word == "max") return kUnknown;
  try {
    return std::stoull(word);
  } catch (const std::exception&) {
    return kUnknown;
  }
}

// Usage at or above the limit leaves 0 instead of wrapping around: 100 less 120 is 0.
std::uint64_t Headroom(std::uint64_t limit, std::uint64_t used) {
  if (limit == kUnknown || used == kUnknown) return kUnknown;
  return limit > used ? limit - used : 0;
}

std::uint64_t SystemAvailable() {
  const std::string meminfo = ReadAll("/proc/meminfo");
  const std::uint64_t available = ProcField(meminfo, "MemAvailable");
  const std::uint64_t swap = ProcField(meminfo, "SwapFree");
  // Without MemAvailable the whole figure is unknown, while missing swap merely adds nothing.
  if (available == kUnknown) return kUnknown;
  return swap == kUnknown ? available : available + swap;
}

// The files of a memory controller: version 2, or version 1's "memory".
struct TCgroupFiles {
  const char* root;
  const char* limit;
  const char* usage;
  const char* cacheKey;  // in memory.stat: file cache, given back first
};
constexpr TCgroupFiles kCgroupV2{"/sys/fs/cgroup", "memory.max", "memory.current", "file"};
constexpr TCgroupFiles kCgroupV1{"/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
                                 "total_cache"};

std::uint64_t CgroupUsed(const TCgroupFiles& files, const std::string& dir) {
  const std::uint64_t usage = FileNumber(dir + "/" + files.usage);
  if (usage == kUnknown) return kUnknown;
  std::ifstream stat(dir + "/memory.stat");
  std::string key;
  std::uint64_t value = 0;
  while (stat >> key >> value) {
    // With 500 in use and 200 of it cache, 300 counts as used. If the key is not found, the full
    // usage counts.
    if (key == files.cacheKey) return value < usage ? usage - value : 0;
  }
  return usage;
}

// The tightest limit of a cgroup and its parents, less what each uses.
std::uint64_t CgroupHeadroom(const TCgroupFiles& files, std::string group) {
  if (group.empty() || group.find("..") != std::string::npos) return kUnknown;
  std::uint64_t least = kUnknown;
  for (;;) {
    const std::string dir = files.root + (group == "/" ? std::string() : group);
    // A group without a limit (version 1 writes a number near 2^63 for it)
    // is not asked what it uses: each file read costs some microseconds,
    // and every large load asks.
    const std::uint64_t limit = FileNumber(dir + "/" + files.limit);
    if (limit < kNoCgroupLimitFrom) least = std::min(least, Headroom(limit, CgroupUsed(files, dir)));
    if (group == "/") break;
    const std::size_t slash = group.rfind('/');
    group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
  }
  return least;
}

// From /proc/self/cgroup: "0::<path>" for version 2, "<n>:memory:<path>"
// (or a list of controllers with memory among them) for version 1.
std::uint64_t CgroupAvailable() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  std::uint64_t least = kUnknown;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    // Built in steps: GCC 12 warns of an overlap in "," + std::string&&.
    std::string controllers = ",";
    controllers.append(line, first + 1, second - first - 1).push_back(',');
    const std::string group = line.substr(second + 1);
    if (controllers == ",,") least = std::min(least, CgroupHeadroom(kCgroupV2, group));
    if (controllers.find(",memory,") != std::string::npos) least = std::min(least, CgroupHeadroom(kCgroupV1, group));
  }
  return least;
}

std::uint64_t LimitHeadroom(int resource, const char* usedKey) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnknown;
  return Headroom(limit.rlim_cur, ProcField(ReadAll("/proc/self/status"), usedKey));
}

}  // namespace

std::uint64_t AvailableMemoryBytes() {
  return std::min({SystemAvailable(), CgroupAvailable(), LimitHeadroom(RLIMIT_AS, "VmSize"),
                   LimitHeadroom(RLIMIT_DATA, "VmData")});
}

void EnsureMemoryFor(std::uint64_t bytes) {
  // Asking costs more than a small file's whole load, and a small allocation
  // that fails still raises bad_alloc.
  constexpr std::uint64_t kAlwaysGranted = std::uint64_t{32} << 20;
  // The size test comes first, so requests up to and including 32 MiB read no files. An unknown
  // headroom, UINT64_MAX, never refuses a request.
  if (bytes > kAlwaysGranted && bytes > AvailableMemoryBytes()) throw OutOfMemoryError();
}

}  // namespace velmora

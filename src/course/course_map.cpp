#include "course/course_map.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/errors.h"
#include "common/file_handle.h"
#include "common/huge_pages.h"
#include "common/io.h"
#include "common/memory.h"
#include "common/shares.h"
#include "course/course_bytes.h"
#include "course/path_layout.h"
#include "course/line_scan.h"
#include "course/point_line.h"
#include "course/text_utils.h"
#include "view/vector_unit.h"

namespace velmora {

namespace {

// What malloc adds to each path's block of points.
constexpr std::uint64_t kBlockOverhead = 16;

// Where c first occurs in s, or npos; found with memchr rather than byte
// by byte, so a course map of millions of lines is read at the memory's
// speed.
std::size_t Find(std::string_view s, char c) {
  if (s.empty()) return std::string_view::npos;
  const void* found = std::memchr(s.data(), c, s.size());
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - s.data()) : std::string_view::npos;
}

// Fields 1 and 2 of a point line; the rest of the line is never looked at.
TPathPt PointOf(std::string_view line) {
  const std::size_t comma = Find(line, ',');
  const std::string_view rest = line.substr(comma + 1);
  const std::string_view lat = rest.substr(0, Find(rest, ','));
  return TPathPt{StrToFloatZero(lat), StrToFloatZero(line.substr(0, comma))};
}

std::string ReadText(int fd, std::uint64_t size) {
  EnsureMemoryFor(size);
  std::string text;
  try {
    text.resize(static_cast<std::size_t>(size));
  } catch (const std::length_error&) {
    throw OutOfMemoryError();
  }
  text.resize(ReadUpTo(fd, text.data(), text.size()));
  return text;
}

// Where a share of the filling pass starts: a line start, and whether it
// lies inside a path (which one, and how many of its points come before).
struct TResume {
  std::size_t offset = 0;
  bool inside = false;
  std::size_t path = 0;  // the path under way, or the next to open outside one
  std::size_t point = 0;
};

// A path's room and count for its points, to be written in place.
void GiveRoom(TPathRec& path, std::uint64_t points) {
  path.Points.resize(static_cast<std::size_t>(points));
  path.Count = static_cast<std::int64_t>(points);
}

// Bytes of text below which a second share costs more than it saves.
constexpr std::int64_t kLeastShareBytes = std::int64_t{256} << 10;
// Each share's text is cut into this many pieces, counted and filled by its
// own thread first and by any thread done with its own after that (see
// RunPieces): some cores here take twice as long as others over the same
// bytes.
constexpr int kPiecesPerShare = 4;
// Bytes a share's thread reads and takes at a time, in its second-level
// cache while it does.
constexpr std::size_t kBlockBytes = std::size_t{128} << 10;

// The pieces a text of this many bytes is cut into.
int PiecesFor(std::uint64_t bytes) {
  const int threads = SharesOf(static_cast<std::int64_t>(bytes), kLeastShareBytes);
  return threads == 1 ? 1 : threads * kPiecesPerShare;
}

using TCountList = std::vector<std::uint64_t, RunBufferAllocator<std::uint64_t>>;

enum class TMarker { None, Open, Close };

// What the first pass finds in one share of the text. Whether the share's
// first lines lie inside a path depends on the shares before it, so until
// its first marker line its point lines are only counted; from that line on
// the state is the same whatever came before, except that a first "<path>"
// opens no path where one is already open.
struct TShareCount {
  std::uint64_t from = 0;   // the share's lines are those that start in [from, to)
  std::uint64_t to = 0;
  std::uint64_t begin = 0;  // its first line start, or to where none starts there
  std::uint64_t end = 0;    // the next share's begin, or where the text ends
  bool nul = false;         // the text ends at end (a NUL, or a file cut short)
  std::uint64_t leading = 0;
  TMarker first = TMarker::None;
  bool endsInside = false;
  TCountList perPath;  // the paths opened from the first marker on
  std::uint64_t points = 0;  // in perPath
  std::uint64_t largest = 0;  // of perPath
};

// Adds a path to the counts, their room checked as it grows (a path takes
// 15 bytes of text at least, so they take at most about half of the text's
// size).
[[gnu::noinline]] void MoreRoomForPaths(TCountList& perPath) {
  const std::size_t more = std::max<std::size_t>(1024, 2 * perPath.capacity());
  EnsureMemoryFor(more * sizeof(std::uint64_t));
  perPath.reserve(more);
}

[[gnu::always_inline]] inline void AddPath(TCountList& perPath) {
  if (perPath.size() == perPath.capacity()) MoreRoomForPaths(perPath);
  perPath.push_back(0);
}

// The first pass's reading of one share, line by line or many lines at a
// time: point lines (those with a comma) and marker lines, in text order.
class TShareCounter {
 public:
  explicit TShareCounter(TShareCount& share) : share_(share) {}

  [[gnu::always_inline]] void PointLines(std::uint64_t lines) {
    if (state_ == TState::Inside) {
      current_ += lines;
    } else if (state_ == TState::BeforeMarker) {
      share_.leading += lines;
    }
  }

  // A line that is not counted as a point line, from start to end or to a
  // break or NUL before it: a marker where it is "<path>" or "</path>". end
  // is the line's own end, or the share's (a share ends at a line start, so
  // a line cut there is the text's last).
  [[gnu::always_inline]] void OtherLine(const char* start, const char* end) {
    if (IsLine(start, end, "<path>", 6)) {
      Open();
    } else if (IsLine(start, end, "</path>", 7)) {
      Close();
    }
  }

  void Finish(std::uint64_t end, bool nul) {
    if (state_ == TState::Inside) {
      share_.perPath.back() = current_;
      share_.points += current_;
      share_.largest = std::max(share_.largest, current_);
    }
    share_.endsInside = state_ == TState::Inside;
    share_.nul = nul;
    share_.end = end;
  }

 private:
  enum class TState { BeforeMarker, Outside, Inside };

  static bool IsLine(const char* start, const char* end, const char* marker, std::size_t length) {
    const auto room = static_cast<std::size_t>(end - start);
    if (room < length || std::memcmp(start, marker, length) != 0) return false;
    return room == length || start[length] == '\n' || start[length] == '\r' || start[length] == '\0';
  }

  void Open() {
    if (state_ == TState::Inside) return;  // an ordinary line inside a path
    if (state_ == TState::BeforeMarker) share_.first = TMarker::Open;
    AddPath(share_.perPath);
    current_ = 0;
    state_ = TState::Inside;
  }

  void Close() {
    if (state_ == TState::Inside) {
      share_.perPath.back() = current_;
      share_.points += current_;
      share_.largest = std::max(share_.largest, current_);
    } else if (state_ == TState::BeforeMarker) {
      share_.first = TMarker::Close;
    }
    state_ = TState::Outside;
  }

  TShareCount& share_;
  TState state_ = TState::BeforeMarker;
  std::uint64_t current_ = 0;  // points of the path under way
};

// Bytes a window reads at least past the end of a block's last whole line:
// a line start is found in them, and the fill's reads of a line run up to
// kPointLineReach bytes past its start.
constexpr std::size_t kPastBlock = 512;
static_assert(kPastBlock >= static_cast<std::size_t>(kPointLineReach));

// The lines of [begin, end), counted. Returns where the text ended: at a
// NUL, or end.
#if defined(__x86_64__)
VELMORA_COMMA_LINES const char* CountLinesByChunks(const char* begin, const char* end, TShareCounter& counter) {
  return ScanCommaLines(
      begin, end, [&](std::uint64_t lines) { counter.PointLines(lines); },
      [&](const char* start) { counter.OtherLine(start, end); });
}
#endif

const char* CountLines(const char* begin, const char* end, TShareCounter& counter) {
#if defined(__x86_64__)
  if (HasAvx512()) return CountLinesByChunks(begin, end, counter);
#endif
  return ScanLines(begin, end, [&](const char* start, const char* stop, bool hasComma) {
    if (hasComma) {
      counter.PointLines(1);
    } else {
      counter.OtherLine(start, stop);
    }
  });
}

// The first pass over one share: its first line start, then its lines a
// block at a time, each block ending at a line start, up to the first line
// start at or past the share's end (its last line may run on past it).
void CountShare(const TCourseBytes& bytes, TShareCount& share, std::size_t blockBytes) {
  TShareCounter counter(share);
  TByteWindow window(bytes);
  std::uint64_t pos = 0;
  if (share.from > 0) {
    window.Cover(share.from - 1, kPastBlock);
    // Not looked for past the share: a line that runs over many shares is
    // read by the one it starts in alone.
    pos = LineStartFrom(window, share.from, share.to);
  }
  share.begin = std::min(pos, share.to);
  share.end = share.begin;
  if (pos >= share.to || pos >= bytes.Size()) return;
  for (;;) {
    const std::uint64_t target = std::min<std::uint64_t>(share.to, pos + blockBytes);
    window.Cover(pos, static_cast<std::size_t>(target - pos) + kPastBlock);
    const std::uint64_t blockEnd = LineStartFrom(window, target, kNoLimit);
    const char* const stop = CountLines(window.At(pos), window.At(blockEnd), counter);
    if (stop != window.At(blockEnd)) {
      counter.Finish(window.OffsetOf(stop), true);
      return;
    }
    if (blockEnd == window.End() && window.Ended()) {
      counter.Finish(blockEnd, window.CutShort());
      return;
    }
    pos = blockEnd;
    if (pos >= share.to) {
      counter.Finish(pos, false);
      return;
    }
  }
}

// The counts of the paths that open in one filling share, in the list its
// counting share made: paths First, First + 1, ... are Counts[0], [1], ...
struct TShareCounts {
  const std::uint64_t* Counts = nullptr;
  std::size_t First = 0;
  std::size_t Size = 0;
};

// The first pass, over shares of the text on threads of their own, then put
// together in order: the points of each path, where the text ends, and the
// places the filling shares start at. Each share's counts stay in the list
// it made: joined into one, half a million of them (4 MB) took as long to
// copy into fresh memory as the shares took to count them.
struct TCounts {
  std::vector<TShareCount> parts;  // their lists hold the counts
  std::vector<TShareCounts> perShare;  // one for each of starts
  std::size_t paths = 0;
  std::uint64_t points = 0;
  std::uint64_t largest = 0;  // points of the largest path
  std::uint64_t textSize = 0;  // up to the first NUL
  std::vector<TResume> starts;
  TResume finish;  // where the last filling share must leave off

  // The count of path `path`, found among the shares' lists.
  std::uint64_t Of(std::size_t path) const {
    const auto after = std::upper_bound(perShare.begin(), perShare.end(), path,
                                        [](std::size_t p, const TShareCounts& share) { return p < share.First; });
    const TShareCounts& share = *(after - 1);
    return share.Counts[path - share.First];
  }
};

TCounts Count(const TCourseBytes& bytes, int shares, int threads, std::size_t blockBytes) {
  TCounts counts;
  std::vector<TShareCount>& parts = counts.parts;
  parts.resize(static_cast<std::size_t>(shares));
  const auto byteCount = static_cast<std::int64_t>(bytes.Size());
  for (int s = 0; s < shares; ++s) {
    TShareCount& part = parts[static_cast<std::size_t>(s)];
    part.from = static_cast<std::uint64_t>(ShareBegin(byteCount, shares, s));
    part.to = static_cast<std::uint64_t>(ShareBegin(byteCount, shares, s + 1));
  }
  RunPieces(shares, threads, [&](int s) { CountShare(bytes, parts[static_cast<std::size_t>(s)], blockBytes); });

  counts.textSize = bytes.Size();
  std::size_t size = 0;
  // The list and entry of the last path so far, which a later share's first
  // lines may add to.
  std::uint64_t* last = nullptr;
  bool inside = false;
  // Where a filling share starting at offset takes up the paths.
  auto resumeAt = [&](std::uint64_t offset) {
    return TResume{offset, inside, inside ? size - 1 : size, inside ? static_cast<std::size_t>(*last) : 0};
  };
  for (TShareCount& part : parts) {
    // A "<path>" inside a path is an ordinary line: what it seemed to open
    // runs on in the path under way, and the part's own paths start after.
    const std::size_t from = inside && part.first == TMarker::Open ? 1 : 0;
    if (part.begin < part.end) {
      counts.starts.push_back(resumeAt(part.begin));
      counts.perShare.push_back(TShareCounts{part.perPath.data() + from, size, part.perPath.size() - from});
    }
    const std::uint64_t more = inside ? part.leading + (from == 1 ? part.perPath[0] : 0) : 0;
    counts.points += (inside ? part.leading : 0) + part.points;
    // The path under way has grown by the share's first lines.
    if (more > 0) *last += more;
    if (last != nullptr) counts.largest = std::max(counts.largest, *last);
    size += part.perPath.size() - from;
    if (part.perPath.size() > from) last = &part.perPath.back();
    counts.largest = std::max(counts.largest, part.largest);
    if (part.first != TMarker::None) inside = part.endsInside;
    if (part.nul) {
      counts.textSize = part.end;
      break;
    }
  }
  counts.paths = size;
  counts.finish = resumeAt(counts.textSize);
  if (counts.starts.empty()) {
    counts.starts.push_back(TResume{});
    counts.perShare.push_back(TShareCounts{});
  }
  return counts;
}

// The second pass over the lines of [from.offset, stop): each path that
// opens there is given its count and its points' room (on this thread, so
// the shares carve their slabs side by side), and each point line's values
// are put in their place. The lines come a block at a time (SetBlock). The
// bytes are read again for this pass, and a file may change between the
// two: nothing is written past a path's room, and Matches says whether the
// lines were those the count saw.
class TFiller {
 public:
  TFiller(const TResume& from, const TShareCounts& counts, TPathRec* paths, std::uint32_t* entries)
      : inside_(from.inside),
        path_(from.path),
        points_(from.inside ? paths[from.path].Points.data() : nullptr),
        point_(from.point),
        room_(from.inside ? paths[from.path].Points.size() : 0),
        counts_(counts.Counts),
        first_(counts.First),
        opens_(counts.Size),
        paths_(paths),
        entries_(entries) {}

  // The lines of [p, end), whose reads may run on up to textEnd: the text's
  // end, or kPointLineReach bytes past end at least.
  void SetBlock(const char* from, const char* stop, const char* reach) {
    p = from;
    end = stop;
    textEnd = reach;
  }

  bool Inside() const { return inside_; }

  // Whether the lines so far were those counted, leaving off where `at`
  // says the next share starts.
  bool Matches(const TResume& at) const {
    return !changed_ && inside_ == at.inside && path_ == at.path && (!inside_ || point_ == at.point);
  }

  // Stored where they belong straight from the division.
  [[gnu::always_inline]] void Put(const point_line::TPlainNumber& lon, const point_line::TPlainNumber& lat) {
    if (!HasRoom()) [[unlikely]] return;
    TPathPt& out = points_[point_++];
    out.Lat = PlainValue(lat);
    out.Lon = PlainValue(lon);
  }

  // The commonest point line, in one step, inside a path.
  [[gnu::always_inline]] bool PlainLine() {
    point_line::TPlainNumber x;
    point_line::TPlainNumber y;
    const char* next = nullptr;
    if (!ReadPointLine(p, textEnd, x, y, next)) return false;
    Put(x, y);
    p = next;
    return true;
  }

  // A "<path>" or "</path>" line where it opens or closes a path, read
  // from its first eight bytes: a map of short paths has as many of them as
  // point lines. Asked only of a line that starts with "<", as no number
  // does: such a line is never tried, and refused, as a point line first.
  [[gnu::always_inline]] bool MarkerLine() {
    if (textEnd - p < 8) return false;
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (inside_) {
      const std::uint64_t close = word & 0x00FFFFFFFFFFFFFFull;
      const char brk = p[7];
      if (close != 0x3E687461702F3Cull || (brk != '\n' && brk != '\r')) return false;  // "</path>"
      Close();
      p = AfterBreak(p + 7, textEnd);
      return true;
    }
    const char brk = p[6];
    if ((word & 0x0000FFFFFFFFFFFFull) != 0x3E687461703Cull || (brk != '\n' && brk != '\r')) return false;  // "<path>"
    Open();
    p = AfterBreak(p + 6, textEnd);
    return true;
  }

  // Any other line.
  void OtherLine() {
    if (inside_) {
      const char* q = p;
      Extended lon = 0;
      Extended lat = 0;
      if (ReadPlainDecimal(q, textEnd, lon) && q < textEnd && *q == ',' && ReadPlainDecimal(++q, textEnd, lat)) {
        Store(TPathPt{lat, lon});
        p = AfterBreak(q < textEnd && *q == ',' ? FindBreak(q, textEnd) : q, textEnd);
        return;
      }
    }
    const char* e = FindBreak(p, textEnd);
    const std::string_view line(p, static_cast<std::size_t>(e - p));
    p = AfterBreak(e, textEnd);
    if (!inside_) {
      if (line == "<path>") Open();
    } else if (line == "</path>") {
      Close();
    } else if (Find(line, ',') != std::string_view::npos) {
      Store(PointOf(line));
    }
  }

  const char* p = nullptr;
  const char* end = nullptr;
  const char* textEnd = nullptr;

 private:
  // Whether the path under way has room for one more point; a point past
  // its count means the lines are not those counted.
  [[gnu::always_inline]] bool HasRoom() {
    if (point_ < room_) return true;
    changed_ = true;
    return false;
  }

  void Store(const TPathPt& point) {
    if (HasRoom()) points_[point_++] = point;
  }

  void Open() {
    if (path_ - first_ >= opens_) {
      // More paths than were counted: none is opened.
      changed_ = true;
      points_ = nullptr;
      point_ = room_ = 0;
      inside_ = true;
      return;
    }
    TPathRec& opened = paths_[path_];
    const auto size = static_cast<std::size_t>(counts_[path_ - first_]);
    // A path that runs on into another share, and a large one, has its
    // count and room already.
    if (opened.Points.size() != size) {
      GiveRoom(opened, size);
    }
    points_ = opened.Points.data();
    point_ = 0;
    room_ = size;
    inside_ = true;
    // The share's first path may follow one that another share opens: its
    // entry is written again once every share is done.
    if (entries_ != nullptr) {
      entries_[path_] = TPathLayout::EntryOf(path_ > first_ ? &paths_[path_ - 1] : nullptr, opened);
    }
  }

  void Close() {
    if (point_ != room_) changed_ = true;
    inside_ = false;
    ++path_;
  }

  bool inside_;
  std::size_t path_;
  TPathPt* points_;
  std::size_t point_;
  std::size_t room_;  // of the path under way
  bool changed_ = false;
  const std::uint64_t* const counts_;  // of the paths that open in the share, from first_ on
  const std::size_t first_;
  const std::size_t opens_;  // how many
  TPathRec* const paths_;
  std::uint32_t* const entries_;  // the layout's, as paths_, or nullptr
};

void FillLines(TFiller& filler) {
  while (filler.p < filler.end) {
    if (*filler.p == '<') {
      if (filler.MarkerLine()) continue;
    } else if (filler.Inside() && filler.textEnd - filler.p >= kPointLineReach && filler.PlainLine()) {
      continue;
    }
    filler.OtherLine();
  }
}

#if defined(__x86_64__)
// The layouts of point lines met so far in a share, kept from block to block.
struct TLayouts {
  point_line::TLineLayout slots[point_line::kLayoutSlots] = {};
  const point_line::TLineLayout* last = nullptr;
};

// FillLines where the processor has AVX-512 with byte permutes: a line of a
// layout met before is read in one step of its own; the first of each
// layout is read as FillLines reads it, and its layout kept.
VELMORA_LINE_LAYOUTS void FillLinesByLayouts(TFiller& filler, TLayouts& layouts) {
  const point_line::TLineLayout* last = layouts.last;
  while (filler.p < filler.end) {
    if (*filler.p == '<') {
      if (filler.MarkerLine()) continue;
    } else if (filler.Inside() && filler.textEnd - filler.p >= kPointLineReach) {
      if (const point_line::TLineLayout* layout = FindLineLayout(filler.p, layouts.slots, last)) {
        point_line::TPlainNumber x;
        point_line::TPlainNumber y;
        ReadByLayout(filler.p, *layout, x, y);
        filler.Put(x, y);
        filler.p += layout->length;
        last = layout;
        continue;
      }
      const char* const line = filler.p;
      if (filler.PlainLine()) {
        last = LearnLineLayout(line, layouts.slots);
        continue;
      }
    }
    filler.OtherLine();
  }
  layouts.last = last;
}

bool LayoutsOffered() {
  static const bool offered = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2");
  }();
  return offered && HasAvx512();
}
#endif

// One filling share, [from.offset, stop) of bytes whose text ends at
// textSize, a block at a time, each block ending at a line start. Raises
// IoError where the bytes read are not those the count read (the file
// changed or shrank in between), leaving off elsewhere than `until`.
void FillShare(const TCourseBytes& bytes, const TResume& from, std::uint64_t stop, std::uint64_t textSize,
               const TResume& until, const TShareCounts& counts, TPathRec* paths, std::uint32_t* entries,
               std::size_t blockBytes) {
  TFiller filler(from, counts, paths, entries);
  TByteWindow window(bytes);
#if defined(__x86_64__)
  const bool byLayouts = LayoutsOffered();
  TLayouts layouts;
#endif
  for (std::uint64_t pos = from.offset; pos < stop;) {
    const std::uint64_t target = std::min<std::uint64_t>(stop, pos + blockBytes);
    window.Cover(pos, static_cast<std::size_t>(std::min<std::uint64_t>(target - pos + kPastBlock, textSize - pos)));
    const std::uint64_t blockEnd = target == stop ? stop : std::min(LineStartFrom(window, target, stop), stop);
    // The reads of the block's last line may run kPointLineReach past it.
    const std::uint64_t reach = std::min<std::uint64_t>(textSize, blockEnd + kPastBlock);
    if (window.End() < reach) window.Cover(pos, static_cast<std::size_t>(reach - pos));
    if (window.End() < reach) throw IoError(IoError::kReadPastEnd);  // the file shrank under us
    filler.SetBlock(window.At(pos), window.At(blockEnd), window.At(reach));
#if defined(__x86_64__)
    if (byLayouts) {
      FillLinesByLayouts(filler, layouts);
    } else {
      FillLines(filler);
    }
#else
    FillLines(filler);
#endif
    pos = blockEnd;
  }
  if (!filler.Matches(until)) throw IoError(IoError::kReadPastEnd);
}

}  // namespace

void ForEachLine(std::string_view text, const std::function<void(std::string_view)>& onLine) {
  ScanLines(text.data(), text.data() + text.size(), [&](const char* start, const char* stop, bool) {
    onLine(std::string_view(start, static_cast<std::size_t>(stop - start)));
  });
}

void ParseCourseMap(std::string_view text, TPaths& paths) {
  ParseCourseMap(TTextBytes(text), paths, PiecesFor(text.size()), kBlockBytes);
}

void ParseCourseMap(std::string_view text, TPaths& paths, int shares) {
  ParseCourseMap(TTextBytes(text), paths, shares, kBlockBytes);
}

void ParseCourseMap(const TCourseBytes& bytes, TPaths& paths, int shares, std::size_t blockBytes, TPathLayout* layout) {
  try {
    // Counted first, so the memory the points take is known before any is
    // taken: a text of short lines can need ten times its size.
    shares = std::max(shares, 1);
    blockBytes = std::max<std::size_t>(blockBytes, 1);
    const int threads = SharesOf(shares, 1);
    const TCounts counts = Count(bytes, shares, threads, blockBytes);
    const std::uint64_t pathTotal = counts.paths;
    // A path's memory includes its entry in the layout a loaded map is
    // settled with.
    EnsureMemoryFor(pathTotal * (sizeof(TPathRec) + kBlockOverhead + sizeof(std::uint32_t)) +
                    counts.points * sizeof(TPathPt));

    const std::size_t first = paths.size();
    AppendEmptyPaths(paths, static_cast<std::size_t>(pathTotal));
    TPathRec* added = paths.data() + first;
    // The layout's entries are written as the paths are made, those of the
    // paths there before from their records.
    std::uint32_t* entries = nullptr;
    if (layout != nullptr) {
      layout->MakeRoom(paths.size());
      for (std::size_t p = 0; p < first; ++p) {
        layout->Entries()[p] = TPathLayout::EntryOf(p == 0 ? nullptr : &paths[p - 1], paths[p]);
      }
      entries = layout->Entries() + first;
    }
    // Paths too large for the slabs and below a huge page are given their
    // room here, on this thread: made on the helpers, such blocks took about
    // twice as long, most of it page faults in the helpers' own malloc
    // arenas. Slab blocks are carved by the share that fills them; a map
    // with no larger path (half a million two-point paths) is not looked
    // through for one.
    const bool anyLarger = counts.largest * sizeof(TPathPt) > kLargestSlabBlock;
    for (std::size_t t = 0; anyLarger && t < counts.perShare.size(); ++t) {
      const TShareCounts& share = counts.perShare[t];
      for (std::size_t j = 0; j < share.Size; ++j) {
        const std::uint64_t room = share.Counts[j] * sizeof(TPathPt);
        if (room > kLargestSlabBlock && room < kHugePageBytes) {
          GiveRoom(added[share.First + j], share.Counts[j]);
        }
      }
    }
    // The filling shares are the counting ones, each filling the paths that
    // open in it; a path that runs on into the next share is given its room
    // before any starts.
    const std::vector<TResume>& starts = counts.starts;
    for (std::size_t t = 1; t < starts.size(); ++t) {
      if (!starts[t].inside) continue;
      GiveRoom(added[starts[t].path], counts.Of(starts[t].path));
    }
    auto stopOf = [&](std::size_t t) { return t + 1 < starts.size() ? starts[t + 1].offset : counts.textSize; };
    auto untilOf = [&](std::size_t t) { return t + 1 < starts.size() ? starts[t + 1] : counts.finish; };
    RunPieces(static_cast<int>(starts.size()), threads, [&](int t) {
      const auto share = static_cast<std::size_t>(t);
      FillShare(bytes, starts[share], stopOf(share), counts.textSize, untilOf(share), counts.perShare[share], added,
                entries, blockBytes);
    });
    if (layout != nullptr) {
      for (const TShareCounts& share : counts.perShare) {
        if (share.Size == 0) continue;
        const std::size_t p = first + share.First;
        layout->Entries()[p] = TPathLayout::EntryOf(p == 0 ? nullptr : &paths[p - 1], paths[p]);
      }
      layout->Finish();
    }
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  } catch (const std::length_error&) {
    throw OutOfMemoryError();
  }
}

std::string ReadCourseFile(const std::string& path) {
  TFileStamp stamp;
  const int fd = OpenFileToRead(path, stamp);
  // Swapped for something that is not a file since the caller looked.
  if (fd == kNotAFile) throw CannotOpenError(path, ENOENT);
  if (fd < 0) throw CannotOpenError(path, errno);
  FileHandle file(fd);
  return ReadText(file.fd(), stamp.size);
}

bool LoadCourseMap(const std::string& path, TPaths& paths, std::int64_t& pathCount, TPathLayout* layout) {
  if (!IsRegularFile(path)) return false;
  TFileStamp stamp;
  const int fd = OpenFileToRead(path, stamp);
  // Swapped for something else since the look: as if no file were there.
  if (fd == kNotAFile) return false;
  const int openErrno = errno;
  ReleasePaths(paths);
  pathCount = 0;
  if (fd < 0) throw CannotOpenError(path, openErrno);
  try {
    FileHandle file(fd);
    const TFileBytes bytes(file.fd(), stamp.size);
    ParseCourseMap(bytes, paths, PiecesFor(stamp.size), kBlockBytes, layout);
  } catch (...) {
    // Nothing of a map that failed part-way stays, to be drawn or to hold
    // its memory.
    ReleasePaths(paths);
    throw;
  }
  pathCount = static_cast<std::int64_t>(paths.size());
  return true;
}

bool LoadCourseMap(const std::string& path, TCourseMap& map, std::int64_t& pathCount) {
  return map.Reload(
      [&](TPaths& paths, TPathLayout& layout) { return LoadCourseMap(path, paths, pathCount, &layout); });
}

}  // namespace velmora

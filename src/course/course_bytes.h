// Where a course map's bytes come from, and a thread's window on them. The
// reader takes a map's bytes a block at a time, twice (a first pass counts
// its paths and points, a second fills them), so a map is never held whole:
// a block stays in its thread's cache, and no buffer of the file's size is
// faulted in and given back with each load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace velmora {

class TCourseBytes {
 public:
  virtual ~TCourseBytes() = default;
  // Nothing at or past this is read: the size the file had when opened.
  virtual std::uint64_t Size() const = 0;
  // Whether Read needs room to copy into; bytes in memory already need none.
  virtual bool Copies() const = 0;
  // Up to n bytes from offset (offset + n within Size()): where they lie, or
  // copied into room. got is how many; fewer than n only where a file
  // ended early (cut short since it was opened).
  virtual const char* Read(std::uint64_t offset, std::size_t n, char* room, std::size_t& got) const = 0;
};

// A text in memory: read where it lies.
class TTextBytes final : public TCourseBytes {
 public:
  explicit TTextBytes(std::string_view text) : text_(text) {}
  std::uint64_t Size() const override { return text_.size(); }
  bool Copies() const override { return false; }
  const char* Read(std::uint64_t offset, std::size_t n, char* room, std::size_t& got) const override;

 private:
  std::string_view text_;
};

// An open file, read with pread: several threads read it side by side.
class TFileBytes final : public TCourseBytes {
 public:
  TFileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool Copies() const override { return true; }
  const char* Read(std::uint64_t offset, std::size_t n, char* room, std::size_t& got) const override;

 private:
  int fd_;
  std::uint64_t size_;
};

// One thread's view of [Begin(), End()) of the bytes, moved and widened as
// its reader goes: offsets are the bytes' own, pointers are good until the
// next Cover.
class TByteWindow {
 public:
  explicit TByteWindow(const TCourseBytes& bytes) : bytes_(bytes) {}

  // Covers [offset, offset + n), or as much of it as the bytes hold. Raises
  // OutOfMemoryError where a window that large cannot be had (a line of
  // many megabytes asks for one).
  void Cover(std::uint64_t offset, std::size_t n);
  // Covers Begin() on, twice as far (a line runs past the window).
  void Widen();

  std::uint64_t Begin() const { return begin_; }
  std::uint64_t End() const { return begin_ + got_; }
  // The bytes end at End(): at their size, or where the file was cut short.
  bool Ended() const { return ended_; }
  // The file was cut short at End().
  bool CutShort() const { return ended_ && End() < bytes_.Size(); }
  const char* At(std::uint64_t offset) const { return data_ + (offset - begin_); }
  std::uint64_t OffsetOf(const char* p) const { return begin_ + static_cast<std::uint64_t>(p - data_); }

 private:
  const TCourseBytes& bytes_;
  std::unique_ptr<char[]> room_;
  std::size_t capacity_ = 0;
  const char* data_ = nullptr;
  std::uint64_t begin_ = 0;
  std::size_t got_ = 0;
  bool ended_ = true;
};

// No search for a line start gives up before the bytes end.
inline constexpr std::uint64_t kNoLimit = UINT64_MAX;

// The first line start at or after at (at > 0, and the window covers at - 1
// on), as ForEachLine splits lines: after a CR LF, a lone CR or a lone LF.
// The window is widened as a long line needs. Where the bytes end first,
// their end; where the start lies at giveUpAt or past it, giveUpAt (the
// search stops there).
std::uint64_t LineStartFrom(TByteWindow& window, std::uint64_t at, std::uint64_t giveUpAt);

}  // namespace velmora

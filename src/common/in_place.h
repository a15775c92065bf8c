// Saving over a file where a temporary file beside it cannot replace it, and
// keeping what the replaced file had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

// Whether a new file made in the folder could be renamed over another and
// removed: not where the folder, or its file system, is read-only, append-only
// or immutable, checked with the file system's own flags where it has them.
bool FolderTakesReplacements(const std::string& folder);

// Makes the open file hold exactly the size new bytes: reads what it has,
// rewrites only the bytes that differ, sets the length, and syncs. The new
// bytes are made block by block: fresh(at, n) returns the n bytes from
// offset at, valid until its next call; blocks are kRewriteBlock bytes
// long, the last one shorter. A stop part-way leaves a mix of old and new
// bytes, which is why it is used only where no temporary file can be made.
// Failures raise IoError.
inline constexpr std::size_t kRewriteBlock = std::size_t{1} << 20;
void RewriteChangedBytes(int fd, std::uint64_t size,
                         const std::function<const std::uint8_t*(std::uint64_t at, std::size_t n)>& fresh);

// Gives the file open as to the owner, group, permission bits and extended
// attributes of the file at from: what the process may set of them.
void CopyKeepings(const std::string& from, int to);

}  // namespace velmora

// Saving over a file where a temporary file beside it cannot replace it, and
// keeping what the replaced file had.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Whether a new file made in the folder could be renamed over another and
// removed: not where the folder, or its file system, is read-only, append-only
// or immutable, checked with the file system's own flags where it has them.
bool FolderTakesReplacements(const std::string& folder);

// Makes the open file hold exactly data: reads what it has, rewrites only
// the bytes that differ, sets the length, and syncs. A stop part-way leaves
// a mix of old and new bytes, which is why it is used only where no
// temporary file can be made. Failures raise IoError.
void RewriteChangedBytes(int fd, const std::uint8_t* data, std::uint64_t size);

// Gives the file open as to the owner, group, permission bits and extended
// attributes of the file at from: what the process may set of them.
void CopyKeepings(const std::string& from, int to);

}  // namespace velmora

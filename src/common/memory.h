// How much memory a file's contents can still be given. Linux grants large
// allocations it cannot back and kills the process once the pages are
// touched, so a file's size is checked against this before it is read in.
#pragma once

#include <cstdint>

namespace velmora {

// The bytes this process can still take: the least of what the system has
// available (free and reclaimable memory plus free swap), what its control
// groups allow and what its address-space and data limits leave.
// UINT64_MAX where nothing could be learned.
std::uint64_t AvailableMemoryBytes();

// Raises OutOfMemoryError when bytes more would not fit. Requests of a few
// megabytes are not checked.
void EnsureMemoryFor(std::uint64_t bytes);

}  // namespace velmora

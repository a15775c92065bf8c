// The memory of a course map's point blocks. A map of half a million
// two-point paths takes half a million small blocks: from the general heap
// each costs a trip through its bins, and a fresh process pays a page fault
// every 4 KiB of them. Here small blocks are carved in turn from 2 MiB
// slabs in huge pages; a slab goes back when its last block does, and a
// few free slabs are kept for the next map.
#pragma once

#include <cstddef>
#include <new>

#include "common/huge_pages.h"

namespace velmora {

// Blocks up to this size come from slabs; larger ones are run buffers.
inline constexpr std::size_t kLargestSlabBlock = std::size_t{64} << 10;

// bytes of uninitialised memory, aligned to 16 bytes. Raises
// std::bad_alloc when there is no room.
void* AllocatePointBlock(std::size_t bytes);
// Gives back what AllocatePointBlock(bytes) returned, from any thread;
// nullptr is ignored.
void FreePointBlock(void* block, std::size_t bytes) noexcept;

// While one lives, FreePointBlock on this thread counts the blocks it is
// given by slab and gives back each run of blocks of one slab in a single
// step, not one atomic operation a block: a map of half a million short
// paths is freed that much faster. What is counted is given back at its end.
class TPointBlockBatch {
 public:
  TPointBlockBatch() noexcept;
  ~TPointBlockBatch();
  TPointBlockBatch(const TPointBlockBatch&) = delete;
  TPointBlockBatch& operator=(const TPointBlockBatch&) = delete;
};

// Point blocks as a container's memory, left uninitialised.
template <typename T>
using PointBlockAllocator = UninitialisedAllocator<T, AllocatePointBlock, FreePointBlock, 16>;

}  // namespace velmora

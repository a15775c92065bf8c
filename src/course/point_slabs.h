// The memory of a course map's point blocks. A map of half a million
// two-point paths takes half a million small blocks: from the general heap
// each costs a trip through its bins, and a fresh process pays a page fault
// every 4 KiB of them. Here small blocks are carved in turn from 2 MiB
// slabs in huge pages; a slab goes back when its last block does, and a
// few free slabs are kept for the next map.
#pragma once

#include <cstddef>
#include <new>

namespace velmora {

// Blocks up to this size come from slabs; larger ones are run buffers.
inline constexpr std::size_t kLargestSlabBlock = std::size_t{64} << 10;

// bytes of uninitialised memory, aligned to 16 bytes. Raises
// std::bad_alloc when there is no room.
void* AllocatePointBlock(std::size_t bytes);
// Gives back what AllocatePointBlock(bytes) returned, from any thread;
// nullptr is ignored.
void FreePointBlock(void* block, std::size_t bytes) noexcept;

// An allocator over point blocks that leaves new elements uninitialised,
// as RunBufferAllocator does.
template <typename T>
struct PointBlockAllocator {
  static_assert(alignof(T) <= 16);
  using value_type = T;
  PointBlockAllocator() = default;
  template <typename U>
  PointBlockAllocator(const PointBlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocatePointBlock(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreePointBlock(p, n * sizeof(T)); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
  }
  template <typename U>
  bool operator==(const PointBlockAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace velmora

// Memory for the large buffers a run is held in. Touching a gigabyte in
// 4 KiB pages costs a quarter of a million page faults, most of a load's
// time; where the system offers transparent huge pages on request, large
// buffers are placed on 2 MiB boundaries and asked for them before their
// first touch, so the same gigabyte takes 512 faults.
#pragma once

#include <cstddef>
#include <new>

namespace velmora {

// The size of a huge page, and the alignment of every large buffer.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Whether buffers may ask for huge pages: false where the system has them
// switched off ("never") or has none at all.
bool HugePagesOffered();

// bytes of uninitialised memory; buffers of at least kHugePageBytes start on
// a 2 MiB boundary and are advised to take huge pages where they are
// offered. Raises std::bad_alloc when there is no room.
void* AllocateRunBuffer(std::size_t bytes);
// Gives back what AllocateRunBuffer(bytes) returned; nullptr is ignored.
void FreeRunBuffer(void* buffer, std::size_t bytes) noexcept;

// An allocator that takes its memory from Allocate and gives it back through
// Free, and leaves new elements uninitialised: a loader overwrites every
// element it keeps, and zeroing a gigabyte first would double a load's
// cost. Alignment is what Allocate guarantees.
template <typename T, void* (*Allocate)(std::size_t), void (*Free)(void*, std::size_t) noexcept,
          std::size_t Alignment>
struct UninitialisedAllocator {
  static_assert(alignof(T) <= Alignment);
  using value_type = T;
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U, Allocate, Free, Alignment>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U, Allocate, Free, Alignment>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(static_cast<Args&&>(args)...);
  }
  template <typename U>
  bool operator==(const UninitialisedAllocator<U, Allocate, Free, Alignment>&) const noexcept {
    return true;
  }
};

// Run buffers start at least on a 16-byte boundary.
template <typename T>
using RunBufferAllocator = UninitialisedAllocator<T, AllocateRunBuffer, FreeRunBuffer, 16>;

}  // namespace velmora

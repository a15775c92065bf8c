#include "common/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace velmora {

namespace {

std::size_t MappedSize(std::size_t bytes) { return (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1); }

}  // namespace

bool HugePagesOffered() {
  static const bool offered = [] {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(in, modes)) return false;
    return modes.find("[never]") == std::string::npos;
  }();
  return offered;
}

void* AllocateRunBuffer(std::size_t bytes) {
  if (bytes < kHugePageBytes) return ::operator new(bytes == 0 ? 1 : bytes);
  const std::size_t size = MappedSize(bytes);
  if (size < bytes || size + kHugePageBytes < size) throw std::bad_alloc();
  // Over-map by one huge page and trim both ends to a 2 MiB boundary: mmap
  // itself only promises 4 KiB alignment.
  void* mapped = ::mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::size_t tail = start + kHugePageBytes - aligned;
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  // Before the first touch, or the first faults already take small pages.
  // Where the advice is refused the buffer works the same in small pages.
  if (HugePagesOffered()) (void)::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeRunBuffer(void* buffer, std::size_t bytes) noexcept {
  if (buffer == nullptr) return;
  if (bytes < kHugePageBytes) {
    ::operator delete(buffer);
    return;
  }
  ::munmap(buffer, MappedSize(bytes));
}

}  // namespace velmora

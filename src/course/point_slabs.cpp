#include "course/point_slabs.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "common/huge_pages.h"

namespace velmora {

namespace {

constexpr std::size_t kSlabBytes = kHugePageBytes;
constexpr std::size_t kAlign = 16;
// The slab's count of live blocks sits at its start, on a line of its own.
constexpr std::size_t kHeadBytes = 64;
// Free slabs kept for the next map; beyond them a slab is unmapped.
constexpr std::size_t kKeptSlabs = 16;
// Added to a slab's count while a thread carves from it, so frees cannot
// bring it to zero before the thread moves on and adds its own blocks.
constexpr std::int64_t kCarving = std::int64_t{1} << 48;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer watches the bounds of each block only where each is one
// allocation of its own.
constexpr bool kSlabs = false;
#else
constexpr bool kSlabs = true;
#endif

struct TSlabHead {
  std::atomic<std::int64_t> live;
};

TSlabHead* HeadOf(void* block) {
  return reinterpret_cast<TSlabHead*>(reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t{kSlabBytes - 1});
}

// Free slabs, never destroyed: threads may give back slabs while the
// process ends.
struct TKept {
  std::mutex lock;
  std::vector<void*> slabs;
};
TKept& Kept() {
  static TKept* kept = new TKept;
  return *kept;
}

void ReleaseSlab(TSlabHead* head) noexcept {
  TKept& kept = Kept();
  {
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.slabs.size() < kKeptSlabs) {
      try {
        kept.slabs.push_back(head);
        return;
      } catch (...) {
        // No room to keep it: unmapped below.
      }
    }
  }
  FreeRunBuffer(head, kSlabBytes);
}

TSlabHead* TakeSlab() {
  void* slab = nullptr;
  {
    TKept& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (!kept.slabs.empty()) {
      slab = kept.slabs.back();
      kept.slabs.pop_back();
    }
  }
  // A run buffer of this size starts on a 2 MiB boundary: HeadOf finds it.
  if (slab == nullptr) slab = AllocateRunBuffer(kSlabBytes);
  auto* head = ::new (slab) TSlabHead;
  head->live.store(kCarving, std::memory_order_relaxed);
  return head;
}

// The slab a thread carves from, and the blocks it has carved there.
class TCarver {
 public:
  ~TCarver() { Leave(); }

  void* Take(std::size_t bytes) {
    if (head_ == nullptr || used_ + bytes > kSlabBytes) {
      Leave();
      head_ = TakeSlab();
      used_ = kHeadBytes;
    }
    void* block = reinterpret_cast<char*>(head_) + used_;
    used_ += bytes;
    ++blocks_;
    return block;
  }

 private:
  // The slab's count becomes its live blocks alone; it goes back if all
  // were freed already.
  void Leave() noexcept {
    if (head_ == nullptr) return;
    const std::int64_t change = blocks_ - kCarving;
    if (head_->live.fetch_add(change, std::memory_order_acq_rel) + change == 0) ReleaseSlab(head_);
    head_ = nullptr;
    blocks_ = 0;
  }

  TSlabHead* head_ = nullptr;
  std::size_t used_ = 0;
  std::int64_t blocks_ = 0;
};

thread_local TCarver carver;

// This thread's batch of frees: how deep batches are nested, and the slab
// whose blocks are being counted.
struct TBatch {
  int depth = 0;
  TSlabHead* head = nullptr;
  std::int64_t blocks = 0;
};
thread_local TBatch batch;

void GiveBack(TSlabHead* head, std::int64_t blocks) noexcept {
  if (head->live.fetch_sub(blocks, std::memory_order_acq_rel) == blocks) ReleaseSlab(head);
}

void FlushBatch() noexcept {
  if (batch.head != nullptr) GiveBack(batch.head, batch.blocks);
  batch.head = nullptr;
  batch.blocks = 0;
}

}  // namespace

void* AllocatePointBlock(std::size_t bytes) {
  if (!kSlabs || bytes > kLargestSlabBlock) return AllocateRunBuffer(bytes);
  const std::size_t rounded = bytes == 0 ? kAlign : (bytes + kAlign - 1) & ~(kAlign - 1);
  return carver.Take(rounded);
}

void FreePointBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (!kSlabs || bytes > kLargestSlabBlock) {
    FreeRunBuffer(block, bytes);
    return;
  }
  TSlabHead* head = HeadOf(block);
  if (batch.depth == 0) {
    GiveBack(head, 1);
    return;
  }
  if (head != batch.head) {
    FlushBatch();
    batch.head = head;
  }
  ++batch.blocks;
}

TPointBlockBatch::TPointBlockBatch() noexcept { ++batch.depth; }

TPointBlockBatch::~TPointBlockBatch() {
  if (--batch.depth == 0) FlushBatch();
}

}  // namespace velmora

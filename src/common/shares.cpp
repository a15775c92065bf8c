#include "common/shares.h"

#include <immintrin.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace velmora::detail {

namespace {

// At most this many shares run on workers at once: SharesOf's cap, less
// the caller's own share.
constexpr int kMostWorkers = kMaxShares - 1;

// How long a worker looks for its next call, and the caller for the end of
// its call, before sleeping. A paint asks for shares several times with
// some tens of microseconds between, and waking a sleeping thread costs
// about as much here each time.
constexpr auto kLookBeforeSleeping = std::chrono::microseconds(250);

// Spins until done() holds, for up to kLookBeforeSleeping; says whether it
// did.
template <typename Done>
bool LookFor(Done&& done) {
  const auto until = std::chrono::steady_clock::now() + kLookBeforeSleeping;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      _mm_pause();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

void Nothing(void*, int) {}

// Threads kept for the shares of one caller at a time. Each waits on a word
// of its own and is woken only for a call that has a share for it. They are
// never stopped: the process ends them, so nothing at exit has to join
// them.
class TWorkers {
 public:
  bool Run(int shares, void (*call)(void*, int), void* context) {
    std::unique_lock busy(busy_, std::try_to_lock);
    if (!busy.owns_lock() || getpid() != owner_ || !Start(shares, call, context)) return false;
    call(context, 0);
    AwaitEnd();
    return true;
  }

  void Wake(int shares) {
    std::unique_lock busy(busy_, std::try_to_lock);
    if (busy.owns_lock() && getpid() == owner_) Start(shares, Nothing, nullptr);
  }

 private:
  struct alignas(64) TSlot {
    std::atomic<std::uint32_t> word{0};
    void (*call)(void*, int) = nullptr;
    void* context = nullptr;
    int workers = 0;  // of the call
  };

  // Hands shares 1 .. shares - 1 to the workers, once the call before (a
  // wake's, which nobody waits for) is over; busy_ is held.
  bool Start(int shares, void (*call)(void*, int), void* context) {
    const int workers = shares - 1;
    if (workers > kMostWorkers || !Enough(workers)) return false;
    AwaitEnd();
    pending_.store(workers, std::memory_order_relaxed);
    for (int w = 0; w < workers; ++w) {
      TSlot& slot = slots_[static_cast<std::size_t>(w)];
      slot.call = call;
      slot.context = context;
      slot.workers = workers;
    }
    // Waking a sleeping thread costs the waker some microseconds here: this
    // thread hands over two calls, and each worker two more, before its
    // share, so the last is woken after a few wakes rather than after all.
    HandOver(0, workers);
    HandOver(1, workers);
    return true;
  }

  // The slot is written before its word is released, read by the worker
  // only after it sees the new word, and written again only after the
  // worker's share is done.
  void HandOver(int w, int workers) {
    if (w >= workers) return;
    TSlot& slot = slots_[static_cast<std::size_t>(w)];
    slot.word.fetch_add(1, std::memory_order_release);
    slot.word.notify_one();
  }

  void AwaitEnd() {
    auto over = [&] { return pending_.load(std::memory_order_acquire) == 0; };
    if (LookFor(over)) return;
    for (int left = pending_.load(std::memory_order_acquire); left != 0;
         left = pending_.load(std::memory_order_acquire)) {
      pending_.wait(left, std::memory_order_acquire);
    }
  }

  // At least `count` workers, started here as needed; only the caller that
  // holds busy_ starts them.
  bool Enough(int count) {
    try {
      while (started_ < count) {
        const int index = started_;
        std::thread(&TWorkers::Serve, this, index,
                    slots_[static_cast<std::size_t>(index)].word.load(std::memory_order_relaxed))
            .detach();
        ++started_;
      }
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  // Worker `index` runs share index + 1 of each call it is handed.
  void Serve(int index, std::uint32_t seen) {
    TSlot& slot = slots_[static_cast<std::size_t>(index)];
    for (;;) {
      if (!LookFor([&] { return slot.word.load(std::memory_order_acquire) != seen; })) {
        slot.word.wait(seen, std::memory_order_acquire);
      }
      const std::uint32_t now = slot.word.load(std::memory_order_acquire);
      if (now == seen) continue;
      seen = now;
      HandOver(2 * index + 2, slot.workers);
      HandOver(2 * index + 3, slot.workers);
      slot.call(slot.context, index + 1);
      if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
    }
  }

  const pid_t owner_ = getpid();
  std::mutex busy_;
  int started_ = 0;
  std::array<TSlot, kMostWorkers> slots_{};
  alignas(64) std::atomic<int> pending_{0};
};

TWorkers& Workers() {
  // Never destroyed (see TWorkers).
  static TWorkers* const workers = new TWorkers;
  return *workers;
}

}  // namespace

bool RunOnWorkers(int shares, void (*call)(void*, int), void* context) {
  return Workers().Run(shares, call, context);
}

}  // namespace velmora::detail

namespace velmora {

void WakeShares(int shares) {
  if (shares > 1) detail::Workers().Wake(shares);
}

}  // namespace velmora

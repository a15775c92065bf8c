#include "common/shares.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace velmora::detail {

namespace {

// Threads kept for the shares of one caller at a time. They wait between
// calls and are never stopped: the process ends them, so nothing at exit
// has to join them.
class TWorkers {
 public:
  bool Run(int shares, void (*call)(void*, int), void* context) {
    std::unique_lock busy(busy_, std::try_to_lock);
    if (!busy.owns_lock() || getpid() != owner_ || !Enough(shares - 1)) return false;
    {
      std::lock_guard lock(state_);
      call_ = call;
      context_ = context;
      shares_ = shares;
      pending_ = shares - 1;
      ++generation_;
    }
    wake_.notify_all();
    call(context, 0);
    std::unique_lock lock(state_);
    done_.wait(lock, [&] { return pending_ == 0; });
    return true;
  }

 private:
  // At least `count` workers, started here as needed; generation_ changes
  // only under busy_, which the caller holds.
  bool Enough(int count) {
    try {
      while (static_cast<int>(started_) < count) {
        const int index = static_cast<int>(started_);
        // The worker waits for the first call after this one's generation.
        std::thread(&TWorkers::Serve, this, index, generation_).detach();
        ++started_;
      }
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  // Worker `index` runs share index + 1 of every call that has one.
  void Serve(int index, std::uint64_t seen) {
    for (;;) {
      void (*call)(void*, int);
      void* context;
      {
        std::unique_lock lock(state_);
        wake_.wait(lock, [&] { return generation_ != seen; });
        seen = generation_;
        if (index + 1 >= shares_) continue;
        call = call_;
        context = context_;
      }
      call(context, index + 1);
      std::lock_guard lock(state_);
      if (--pending_ == 0) done_.notify_one();
    }
  }

  const pid_t owner_ = getpid();
  std::mutex busy_;
  std::mutex state_;
  std::condition_variable wake_;
  std::condition_variable done_;
  unsigned started_ = 0;
  std::uint64_t generation_ = 0;
  void (*call_)(void*, int) = nullptr;
  void* context_ = nullptr;
  int shares_ = 0;
  int pending_ = 0;
};

}  // namespace

bool RunOnWorkers(int shares, void (*call)(void*, int), void* context) {
  // Never destroyed (see TWorkers).
  static TWorkers* const workers = new TWorkers;
  return workers->Run(shares, call, context);
}

}  // namespace velmora::detail

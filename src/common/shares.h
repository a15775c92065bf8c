// One pass over a long run of records, cut into consecutive shares that run
// on threads of their own: loading, nudging and undoing a run of millions of
// fixes is bound by the processor's work per record, and a second core
// halves it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace velmora {

// The most shares a call is cut into, whatever the cores.
inline constexpr unsigned kMaxShares = 15;

// How many shares count records make when no share may be smaller than
// leastShare: at most one a core, and one below two such shares.
inline int SharesOf(std::int64_t count, std::int64_t leastShare) {
  // Asked once: the library reads it from the system's files each time,
  // some microseconds a call, and every paint asks again.
  static const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxShares);
  return static_cast<int>(std::clamp<std::int64_t>(count / std::max<std::int64_t>(leastShare, 1), 1, cores));
}

// The first record of share s of shares over count records; share s runs
// to the first of share s + 1.
inline std::int64_t ShareBegin(std::int64_t count, int shares, int s) {
  return static_cast<std::int64_t>(static_cast<__int128>(count) * s / shares);
}

// Wakes the kept workers a call for this many shares would use, without
// waiting for them: a caller that will ask for shares after some work of
// its own finds them awake. Waking a sleeping thread costs some tens of
// microseconds each time here, as much as a share of a repaint.
void WakeShares(int shares);

namespace detail {

// Runs call(context, s) for s = 1 .. shares - 1 on the kept worker threads
// while the caller runs share 0, and returns true when all are done; false,
// having run nothing, when the workers are busy with another caller (or a
// share of one), cannot be had, or belong to the process this one was
// forked from. Starting a thread costs about a tenth of a millisecond, as
// much as a repaint's worth of work on a short run; a kept one is woken, or
// finds the call while it still looks for one after its last.
bool RunOnWorkers(int shares, void (*call)(void*, int), void* context);

}  // namespace detail

// Calls part(s) for every share s < shares, share 0 on this thread and the
// others each on a thread of its own (kept workers, or threads started for
// this call, or here, where no thread is to be had), and returns when all
// are done. The first share's exception, in share order, is raised again
// here.
template <typename Part>
void RunShares(int shares, Part&& part) {
  std::vector<std::exception_ptr> failed(static_cast<std::size_t>(std::max(shares, 1)));
  auto run = [&](int s) {
    try {
      part(s);
    } catch (...) {
      failed[static_cast<std::size_t>(s)] = std::current_exception();
    }
  };
  auto call = [](void* context, int s) { (*static_cast<decltype(run)*>(context))(s); };
  // The kept workers where they answer; otherwise threads for this call.
  if (shares <= 1 || !detail::RunOnWorkers(shares, call, &run)) {
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(std::max(shares - 1, 0)));
    int started = 1;
    try {
      for (; started < shares; ++started) helpers.emplace_back(run, started);
    } catch (const std::system_error&) {
      // No thread to be had: the rest run here.
    }
    run(0);
    for (int s = started; s < shares; ++s) run(s);
    for (std::thread& helper : helpers) helper.join();
  }
  for (const std::exception_ptr& e : failed) {
    if (e) std::rethrow_exception(e);
  }
}

// Calls part(p) for every piece p < pieces, on at most `shares` threads as
// RunShares runs them. Each thread takes its own run of pieces first, in
// order, and then the pieces other threads have not come to yet: on this
// virtual machine a core can take twice as long as the others over the same
// work, and the rest then take its last pieces instead of waiting for them.
// An exception stops the thread's pieces, and is raised again here.
template <typename Part>
void RunPieces(int pieces, int shares, Part&& part) {
  shares = std::clamp(shares, 1, std::max(pieces, 1));
  // The next piece of each thread's run: taken by its owner, and by the
  // others once theirs are done.
  struct alignas(64) TCursor {
    std::atomic<int> next{0};
  };
  std::vector<TCursor> cursors(static_cast<std::size_t>(shares));
  auto runBegin = [&](int s) { return static_cast<int>(ShareBegin(pieces, shares, s)); };
  for (int s = 0; s < shares; ++s) cursors[static_cast<std::size_t>(s)].next.store(runBegin(s));
  RunShares(shares, [&](int s) {
    for (int k = 0; k < shares; ++k) {
      const int owner = (s + k) % shares;
      std::atomic<int>& next = cursors[static_cast<std::size_t>(owner)].next;
      const int end = runBegin(owner + 1);
      for (int p = next.fetch_add(1, std::memory_order_relaxed); p < end;
           p = next.fetch_add(1, std::memory_order_relaxed)) {
        part(p);
      }
    }
  });
}

}  // namespace velmora

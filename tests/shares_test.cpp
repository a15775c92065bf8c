// The share runner: every share of every call runs exactly once, on kept
// threads where they are free and on threads of its own where they are not
// (a share that itself runs shares, a second caller at the same time, a
// process forked after the threads were kept), and a share's exception
// comes back to the caller.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/shares.h"
#include "table_row.h"
#include "test_files.h"

namespace velmora {
namespace {

// Runs `shares` shares and returns how often each ran.
std::vector<int> RunCounted(int shares) {
  std::vector<std::atomic<int>> runs(static_cast<std::size_t>(shares));
  RunShares(shares, [&](int s) { runs[static_cast<std::size_t>(s)].fetch_add(1); });
  std::vector<int> counts;
  for (const auto& r : runs) counts.push_back(r.load());
  return counts;
}

std::vector<int> Ones(int n) { return std::vector<int>(static_cast<std::size_t>(n), 1); }

TEST(Shares, EveryShareOfEveryCallRunsOnce) {
  // Counts going up and down: kept threads without a share in one call
  // must take the right one in the next.
  for (int round = 0; round < 300; ++round) {
    const int shares = 1 + (round * 5) % static_cast<int>(kMaxShares);
    ASSERT_EQ(RunCounted(shares), Ones(shares)) << "round " << round;
  }
}

TEST(Shares, AShareMayRunSharesItself) {
  std::vector<std::vector<int>> inner(3);
  RunShares(3, [&](int s) { inner[static_cast<std::size_t>(s)] = RunCounted(4); });
  for (const auto& counts : inner) EXPECT_EQ(counts, Ones(4));
}

TEST(Shares, TwoCallersAtOnce) {
  std::vector<int> other;
  std::thread second([&] {
    for (int round = 0; round < 200; ++round) {
      other = RunCounted(3);
      if (other != Ones(3)) return;
    }
  });
  for (int round = 0; round < 200; ++round) ASSERT_EQ(RunCounted(2), Ones(2)) << "round " << round;
  second.join();
  EXPECT_EQ(other, Ones(3));
}

TEST(Shares, TheFirstFailingShareIsRaisedAndTheRunnerStillWorks) {
  std::vector<std::atomic<int>> runs(4);
  try {
    RunShares(4, [&](int s) {
      runs[static_cast<std::size_t>(s)].fetch_add(1);
      if (s >= 2) throw std::runtime_error("share " + std::to_string(s));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "share 2");
  }
  for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
  EXPECT_EQ(RunCounted(4), Ones(4));
}

// Workers woken ahead of a call, for as many shares, more or fewer, or
// none after all: what the calls run is the same.
struct WakeCase {
  const char* name;
  int wake;   // shares woken for
  int run;    // shares of the call after it; 0 for none
  bool idle;  // the wake left to end, and the workers to sleep, first
};
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class SharesWake : public ::testing::TestWithParam<WakeCase> {};

TEST_P(SharesWake, ChangesNothingTheCallsRun) {
  const WakeCase& c = GetParam();
  for (int round = 0; round < 100; ++round) {
    WakeShares(c.wake);
    if (c.idle) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (c.run > 0) {
      ASSERT_EQ(RunCounted(c.run), Ones(c.run)) << "round " << round;
    }
  }
  EXPECT_EQ(RunCounted(static_cast<int>(kMaxShares)), Ones(static_cast<int>(kMaxShares)));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SharesWake,
    ::testing::Values(WakeCase{"AsMany", 6, 6, false}, WakeCase{"FewerAfter", 8, 3, false},
                      WakeCase{"MoreAfter", 2, 7, false}, WakeCase{"AllOfThem", static_cast<int>(kMaxShares),
                                                                    static_cast<int>(kMaxShares), false},
                      WakeCase{"NoCallAfter", 5, 0, false}, WakeCase{"AfterSleeping", 4, 4, true},
                      WakeCase{"OneShareWakesNobody", 1, 2, false}),
    testing::RowName<WakeCase>);

// Pieces over fewer threads, more, none, and an uneven split: each piece
// runs once.
struct PiecesCase {
  const char* name;
  int pieces;
  int threads;
};
void PrintTo(const PiecesCase& c, std::ostream* os) { *os << c.name; }

class SharesPieces : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(SharesPieces, EveryPieceRunsOnce) {
  const PiecesCase& c = GetParam();
  std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.pieces));
  RunPieces(c.pieces, c.threads, [&](int p) { runs[static_cast<std::size_t>(p)].fetch_add(1); });
  std::vector<int> counts;
  for (const auto& r : runs) counts.push_back(r.load());
  EXPECT_EQ(counts, Ones(c.pieces));
}

INSTANTIATE_TEST_SUITE_P(Calls, SharesPieces,
                         ::testing::Values(PiecesCase{"None", 0, 4}, PiecesCase{"One", 1, 4},
                                           PiecesCase{"FewerThanThreads", 3, 8}, PiecesCase{"OneEach", 15, 15},
                                           PiecesCase{"FourEach", 60, 15}, PiecesCase{"Uneven", 61, 7},
                                           PiecesCase{"OneThread", 9, 1}, PiecesCase{"Many", 1000, 3}),
                         testing::RowName<PiecesCase>);

TEST(Shares, AThreadHeldUpInItsFirstPieceHasTheRestOfItsRunTakenByOthers) {
  // Three threads with four pieces each; the first piece of the first run
  // waits until another piece of that run has run on another thread.
  constexpr int kThreads = 3;
  constexpr int kPieces = 12;
  constexpr int kRun = kPieces / kThreads;
  std::vector<std::atomic<std::thread::id>> ranOn(kPieces);
  bool taken = false;
  RunPieces(kPieces, kThreads, [&](int p) {
    const std::thread::id self = std::this_thread::get_id();
    ranOn[static_cast<std::size_t>(p)].store(self);
    if (p != 0) return;
    auto takenByOthers = [&] {
      for (int q = 1; q < kRun; ++q) {
        const std::thread::id on = ranOn[static_cast<std::size_t>(q)].load();
        if (on != std::thread::id{} && on != self) return true;
      }
      return false;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!takenByOthers() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    taken = takenByOthers();
  });
  EXPECT_TRUE(taken) << "nobody took the held-up thread's pieces";
}

TEST(Shares, AForkedChildRunsItsOwnShares) {
  // The parent's kept threads do not exist in the child.
  ASSERT_EQ(RunCounted(2), Ones(2));
  const std::string out = testing::RunInChild([] {
    alarm(20);
    WakeShares(3);
    return RunCounted(3) == Ones(3) ? std::string("ran") : std::string("miscounted");
  });
  EXPECT_EQ(out, "ran");
}

}  // namespace
}  // namespace velmora

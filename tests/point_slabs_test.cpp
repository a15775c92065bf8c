// Point blocks carved from shared slabs: each block is its own memory while
// it lives, from whichever thread it is freed, and a slab whose blocks are
// all gone is given back.
#include "course/point_slabs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "table_row.h"

namespace velmora {
namespace {

struct TBlock {
  std::uint8_t* at;
  std::size_t bytes;
  std::uint8_t mark;
};

TBlock Take(std::size_t bytes, std::uint8_t mark) {
  auto* at = static_cast<std::uint8_t*>(AllocatePointBlock(bytes));
  std::memset(at, mark, bytes);
  return TBlock{at, bytes, mark};
}

bool Intact(const TBlock& block) {
  for (std::size_t i = 0; i < block.bytes; ++i) {
    if (block.at[i] != block.mark) return false;
  }
  return true;
}

struct SizeCase {
  const char* name;
  std::size_t bytes;
};

class PointBlockSizes : public ::testing::TestWithParam<SizeCase> {};

// Enough blocks to fill several slabs, each filled with its own byte: any
// overlap, or a block running past its slab, shows as a changed byte.
TEST_P(PointBlockSizes, BlocksAreAlignedAndApart) {
  const std::size_t bytes = GetParam().bytes;
  const std::size_t count = std::max<std::size_t>(64, (std::size_t{6} << 20) / std::max<std::size_t>(bytes, 16));
  std::vector<TBlock> blocks;
  for (std::size_t i = 0; i < count; ++i) {
    blocks.push_back(Take(bytes, static_cast<std::uint8_t>(i * 37 + 1)));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back().at) % 16, 0u);
  }
  std::size_t damaged = 0;
  for (const TBlock& block : blocks) damaged += Intact(block) ? 0 : 1;
  EXPECT_EQ(damaged, 0u);
  for (const TBlock& block : blocks) FreePointBlock(block.at, block.bytes);
}

INSTANTIATE_TEST_SUITE_P(PointSlabs, PointBlockSizes,
                         ::testing::Values(SizeCase{"empty", 0}, SizeCase{"one byte", 1},
                                           SizeCase{"two points", 64}, SizeCase{"odd size", 1000},
                                           SizeCase{"largest from a slab", kLargestSlabBlock},
                                           SizeCase{"just over", kLargestSlabBlock + 1}),
                         testing::RowName<SizeCase>);

// How blocks are freed: one at a time, or in a batch that gives back the
// blocks of a slab in one step.
struct FreeCase {
  const char* name;
  bool batched;
};

class PointBlockFrees : public ::testing::TestWithParam<FreeCase> {};

INSTANTIATE_TEST_SUITE_P(PointSlabs, PointBlockFrees,
                         ::testing::Values(FreeCase{"one at a time", false}, FreeCase{"in a batch", true}),
                         testing::RowName<FreeCase>);

void FreeAll(const std::vector<TBlock>& blocks, std::size_t count, bool batched) {
  std::optional<TPointBlockBatch> batch;
  if (batched) batch.emplace();
  for (std::size_t i = 0; i < count; ++i) FreePointBlock(blocks[i].at, blocks[i].bytes);
}

// Blocks freed on another thread while their slab is still being carved,
// and slabs given back and taken again: the blocks still alive keep their
// bytes throughout. Freed in a batch, every other block belongs to a slab
// that stays alive, so a slab given back too early is carved again over
// live blocks.
TEST_P(PointBlockFrees, BlocksFreedElsewhereLeaveTheLiveOnesAlone) {
  const bool batched = GetParam().batched;
  std::mt19937 random(21);
  std::uniform_int_distribution<std::size_t> size(1, 300);
  std::vector<TBlock> alive;
  for (int round = 0; round < 6; ++round) {
    std::vector<TBlock> made;
    for (int i = 0; i < 40000; ++i) made.push_back(Take(size(random), static_cast<std::uint8_t>(round * 41 + i)));
    // Every other block goes on another thread; the rest stay alive.
    std::vector<TBlock> gone;
    for (std::size_t i = 0; i < made.size(); ++i) (i % 2 == 0 ? gone : alive).push_back(made[i]);
    std::thread([&gone, batched] { FreeAll(gone, gone.size(), batched); }).join();
    // Of the older live blocks, some go too, so whole slabs come free.
    if (round % 2 == 1) {
      FreeAll(alive, alive.size() / 2, batched);
      alive.erase(alive.begin(), alive.begin() + static_cast<std::ptrdiff_t>(alive.size() / 2));
    }
  }
  std::size_t damaged = 0;
  for (const TBlock& block : alive) damaged += Intact(block) ? 0 : 1;
  EXPECT_EQ(damaged, 0u);
  for (const TBlock& block : alive) FreePointBlock(block.at, block.bytes);
}

std::uint64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

// A slab whose blocks were all freed is given back: 4 GiB made and freed
// in rounds of 32 MiB, on threads that end, stays about one round's size.
TEST_P(PointBlockFrees, SlabsOfFreedBlocksAreGivenBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under the address sanitizer every block is a heap block, which it holds back after the free";
#endif
  const std::uint64_t before = ResidentBytes();
  std::uint64_t most = before;
  for (int round = 0; round < 128; ++round) {
    std::vector<void*> blocks;
    // Half the rounds carve on a thread of their own, half on this one.
    auto make = [&blocks] {
      for (int i = 0; i < 32768; ++i) {
        blocks.push_back(AllocatePointBlock(1024));
        std::memset(blocks.back(), 1, 1024);
      }
    };
    if (round % 2 == 0) {
      std::thread(make).join();
    } else {
      make();
    }
    if (GetParam().batched && round % 2 == 1) {
      // Batches of a few hundred blocks, each on a thread that ends with
      // it: what a batch counted last must be given back at its end.
      constexpr std::size_t kChunk = 700;
      for (std::size_t from = 0; from < blocks.size(); from += kChunk) {
        std::thread([&blocks, from] {
          TPointBlockBatch batch;
          for (std::size_t i = from; i < std::min(from + kChunk, blocks.size()); ++i) FreePointBlock(blocks[i], 1024);
        }).join();
      }
    } else {
      // Freed in the order made, or with two slabs' blocks in turn.
      std::optional<TPointBlockBatch> batch;
      if (GetParam().batched) batch.emplace();
      const std::size_t half = blocks.size() / 2;
      for (std::size_t i = 0; i < half; ++i) {
        FreePointBlock(blocks[GetParam().batched ? i : 2 * i], 1024);
        FreePointBlock(blocks[GetParam().batched ? half + i : 2 * i + 1], 1024);
      }
    }
    most = std::max(most, ResidentBytes());
  }
  EXPECT_LT(most - before, std::uint64_t{256} << 20);
}

}  // namespace
}  // namespace velmora

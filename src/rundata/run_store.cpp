#include "rundata/run_store.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "common/huge_pages.h"

namespace velmora {

namespace {

// The three buffers of count records, each from run-buffer memory. An
// empty store holds none.
struct TBuffers {
  std::uint8_t* rest = nullptr;
  std::uint8_t* lat = nullptr;
  std::uint8_t* lon = nullptr;
};

// The limit is tested against the full 128-byte record, not bytesEach, so neither the single
// buffers nor their sum can wrap around.
std::uint8_t* Take(std::size_t count, std::size_t bytesEach) {
  if (count > static_cast<std::size_t>(-1) / TRunDtRec::kSize) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(AllocateRunBuffer(count * bytesEach));
}

// Needs the same count and bytesEach as the Take that made the buffer, because the size is worked
// out again here.
void Give(std::uint8_t* buffer, std::size_t count, std::size_t bytesEach) noexcept {
  FreeRunBuffer(buffer, count * bytesEach);
}

TBuffers TakeBuffers(std::size_t count) {
  TBuffers b;
  if (count == 0) return b;
  try {
    b.rest = Take(count, TRunStore::kRest);
    b.lat = Take(count, TRunStore::kSlot);
    b.lon = Take(count, TRunStore::kSlot);
  } catch (...) {
    // lon is taken last, so it is never held when something throws.
    Give(b.rest, count, TRunStore::kRest);
    Give(b.lat, count, TRunStore::kSlot);
    throw;
  }
  return b;
}

}  // namespace

TRunStore::TRunStore(const TRunStore& other) {
  const TBuffers b = TakeBuffers(other.size_);
  rest_ = b.rest;
  lat_ = b.lat;
  lon_ = b.lon;
  size_ = other.size_;
  // An empty store has null pointers, which must not reach memcpy.
  if (size_ == 0) return;
  std::memcpy(rest_, other.rest_, size_ * kRest);
  std::memcpy(lat_, other.lat_, size_ * kSlot);
  std::memcpy(lon_, other.lon_, size_ * kSlot);
}

TRunStore& TRunStore::operator=(const TRunStore& other) {
  if (this != &other) TRunStore(other).Swap(*this);
  return *this;
}

TRunStore::~TRunStore() { Release(); }

void TRunStore::Release() noexcept {
  // size_ alone tells whether buffers are owned.
  if (size_ == 0) return;
  Give(rest_, size_, kRest);
  Give(lat_, size_, kSlot);
  Give(lon_, size_, kSlot);
  rest_ = lat_ = lon_ = nullptr;
  size_ = 0;
}

void TRunStore::Swap(TRunStore& other) noexcept {
  std::swap(rest_, other.rest_);
  std::swap(lat_, other.lat_);
  std::swap(lon_, other.lon_);
  std::swap(size_, other.size_);
}

// Any change of count, even a smaller one, moves the records to new buffers, so pointers and
// references into the store go stale. Old and new buffers exist together until the swap.
void TRunStore::resize(std::size_t count) {
  if (count == size_) return;
  TRunStore grown;
  const TBuffers b = TakeBuffers(count);
  grown.rest_ = b.rest;
  grown.lat_ = b.lat;
  grown.lon_ = b.lon;
  grown.size_ = count;
  // Going from 5 records to 3 keeps 3: 288 bytes of rest and 48 of each column.
  const std::size_t kept = std::min(count, size_);
  if (kept > 0) {
    std::memcpy(grown.rest_, rest_, kept * kRest);
    std::memcpy(grown.lat_, lat_, kept * kSlot);
    std::memcpy(grown.lon_, lon_, kept * kSlot);
  }
  grown.Swap(*this);
}

void TRunStore::assign(const TRunDtRec* first, const TRunDtRec* last) {
  TRunStore fresh;
  fresh.resize(static_cast<std::size_t>(last - first));
  fresh.Scatter(0, first, fresh.size());
  fresh.Swap(*this);
}

namespace {
// Stores up to this size are written through the caches (see Scatter).
constexpr std::size_t kCachedStoreBytes = std::size_t{4} << 20;
}  // namespace

void TRunStore::Scatter(std::size_t first, const TRunDtRec* records, std::size_t count) {
  std::uint8_t* rest = rest_ + first * kRest;
  std::uint8_t* lat = lat_ + first * kSlot;
  std::uint8_t* lon = lon_ + first * kSlot;
  static_assert(kHead % 16 == 0 && kRest % 16 == 0 && kSlot == 16);
  const bool aligned = ((reinterpret_cast<std::uintptr_t>(rest) | reinterpret_cast<std::uintptr_t>(lat) |
                         reinterpret_cast<std::uintptr_t>(lon)) & 15) == 0;
  if (!aligned) {
    for (std::size_t i = 0; i < count; ++i) {
      Scatter(records[i].Bytes, rest + i * kRest, lat + i * kSlot, lon + i * kSlot);
    }
    return;
  }
  auto scatter = [&](auto put) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* record = records[i].Bytes;
      std::uint8_t* r = rest + i * kRest;
      for (std::size_t k = 0; k < kHead; k += 16) put(r + k, record + k);
      put(lat + i * kSlot, record + TRunDtRec::kLatOffset);
      put(lon + i * kSlot, record + TRunDtRec::kLonOffset);
      for (std::size_t k = kHead; k < kRest; k += 16) put(r + k, record + k + 2 * kSlot);
    }
  };
  // A store that fits the caches many times over is written through them:
  // its lines are likely there already, and the first paint reads them.
  if (size_ * TRunDtRec::kSize <= kCachedStoreBytes) {
    scatter([](std::uint8_t* to, const std::uint8_t* from) {
      _mm_store_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    });
    return;
  }
  // Streaming stores: a load writes each byte once and reads none of it
  // back soon, so the lines need not be fetched before they are written.
  scatter([](std::uint8_t* to, const std::uint8_t* from) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
  });
  // Streamed stores are ordered before whatever comes next, on any thread.
  _mm_sfence();
}

void TRunStore::Gather(std::size_t first, std::size_t count, TRunDtRec* records) const {
  const std::uint8_t* rest = rest_ + first * kRest;
  const std::uint8_t* lat = lat_ + first * kSlot;
  const std::uint8_t* lon = lon_ + first * kSlot;
  for (std::size_t i = 0; i < count; ++i) {
    Gather(records[i].Bytes, rest + i * kRest, lat + i * kSlot, lon + i * kSlot);
  }
}

}  // namespace velmora

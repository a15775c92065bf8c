// A run's records, held as the nudge and the paint want them: the bytes of
// every record's latitude and longitude fields (each Extended with the six
// bytes after it) packed in columns of 16-byte slots, the other 96 bytes of
// each record together in record order. Every file byte is held exactly
// once; a record is scattered into the three as it comes in and gathered
// back into its 128 bytes as it goes out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/extended.h"
#include "rundata/run_record.h"

namespace velmora {

class TRunStore {
 public:
  static constexpr std::size_t kSlot = 16;  // a column's slot: file bytes 32..47 or 48..63
  static constexpr std::size_t kRest = TRunDtRec::kSize - 2 * kSlot;
  static constexpr std::size_t kHead = TRunDtRec::kLatOffset;  // rest bytes before the columns' fields
  static_assert(TRunDtRec::kLonOffset == TRunDtRec::kLatOffset + kSlot, "the two fields lie side by side");

  // One record in the store, read and written field by field as a
  // TRunDtRec is; converts to a copy of the whole record.
  template <bool kConst>
  class TRef {
    using Byte = std::conditional_t<kConst, const std::uint8_t, std::uint8_t>;

   public:
    TRef(Byte* rest, Byte* lat, Byte* lon) : rest_(rest), lat_(lat), lon_(lon) {}
    double Time() const {
      double value;
      std::memcpy(&value, Field(TRunDtRec::kTimeOffset), sizeof value);
      return value;
    }
    Extended Lat() const { return LoadExtended(lat_); }
    Extended Lon() const { return LoadExtended(lon_); }
    Extended Alt() const { return LoadExtended(Field(TRunDtRec::kAltOffset)); }
    Extended Speed() const { return LoadExtended(Field(TRunDtRec::kSpeedOffset)); }
    Extended Dist() const { return LoadExtended(Field(TRunDtRec::kDistOffset)); }
    void SetTime(double value) const { std::memcpy(Field(TRunDtRec::kTimeOffset), &value, sizeof value); }
    void SetLat(Extended value) const { StoreExtended(lat_, value); }
    void SetLon(Extended value) const { StoreExtended(lon_, value); }
    void SetAlt(Extended value) const { StoreExtended(Field(TRunDtRec::kAltOffset), value); }
    void SetSpeed(Extended value) const { StoreExtended(Field(TRunDtRec::kSpeedOffset), value); }
    void SetDist(Extended value) const { StoreExtended(Field(TRunDtRec::kDistOffset), value); }

    TRunDtRec Record() const {
      TRunDtRec record;
      Gather(record.Bytes, rest_, lat_, lon_);
      return record;
    }
    operator TRunDtRec() const { return Record(); }
    // Replaces all 128 bytes.
    const TRef& operator=(const TRunDtRec& record) const
      requires(!kConst)
    {
      Scatter(record.Bytes, rest_, lat_, lon_);
      return *this;
    }

   private:
    // A field of the rest; not one of the columns' (nor their bytes).
    Byte* Field(std::size_t offset) const { return rest_ + (offset < kHead ? offset : offset - 2 * kSlot); }
    Byte* rest_;
    Byte* lat_;
    Byte* lon_;
  };
  using Ref = TRef<false>;
  using ConstRef = TRef<true>;

  TRunStore() = default;
  TRunStore(const TRunStore& other);
  TRunStore(TRunStore&& other) noexcept { Swap(other); }
  TRunStore& operator=(const TRunStore& other);
  TRunStore& operator=(TRunStore&& other) noexcept {
    TRunStore(static_cast<TRunStore&&>(other)).Swap(*this);
    return *this;
  }
  ~TRunStore();
  void Swap(TRunStore& other) noexcept;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Makes room for count records; the first min(count, size()) keep their
  // bytes, the others are left uninitialised. Raises std::bad_alloc.
  void resize(std::size_t count);
  // Replaces everything with the records given.
  void assign(const TRunDtRec* first, const TRunDtRec* last);

  Ref operator[](std::size_t i) { return Ref(rest_ + i * kRest, lat_ + i * kSlot, lon_ + i * kSlot); }
  ConstRef operator[](std::size_t i) const {
    return ConstRef(rest_ + i * kRest, lat_ + i * kSlot, lon_ + i * kSlot);
  }
  TRunDtRec Record(std::size_t i) const { return (*this)[i].Record(); }

  // Records [first, first + count) from, or into, 128-byte records.
  void Scatter(std::size_t first, const TRunDtRec* records, std::size_t count);
  void Gather(std::size_t first, std::size_t count, TRunDtRec* records) const;

  // The columns: record i's field at column + i * kSlot.
  std::uint8_t* LatColumn() { return lat_; }
  std::uint8_t* LonColumn() { return lon_; }
  const std::uint8_t* LatColumn() const { return lat_; }
  const std::uint8_t* LonColumn() const { return lon_; }
  // Record i's other 96 bytes, at RestBytes() + i * kRest.
  const std::uint8_t* RestBytes() const { return rest_; }
  // Which records these are: changes whenever the memory holding them does.
  const void* Identity() const { return lat_; }

  // Whole-record moves, also used by the references.
  static void Scatter(const std::uint8_t* record, std::uint8_t* rest, std::uint8_t* lat, std::uint8_t* lon) {
    std::memcpy(rest, record, kHead);
    std::memcpy(lat, record + TRunDtRec::kLatOffset, kSlot);
    std::memcpy(lon, record + TRunDtRec::kLonOffset, kSlot);
    std::memcpy(rest + kHead, record + kHead + 2 * kSlot, kRest - kHead);
  }
  static void Gather(std::uint8_t* record, const std::uint8_t* rest, const std::uint8_t* lat, const std::uint8_t* lon) {
    std::memcpy(record, rest, kHead);
    std::memcpy(record + TRunDtRec::kLatOffset, lat, kSlot);
    std::memcpy(record + TRunDtRec::kLonOffset, lon, kSlot);
    std::memcpy(record + kHead + 2 * kSlot, rest + kHead, kRest - kHead);
  }

 private:
  void Release() noexcept;

  std::uint8_t* rest_ = nullptr;
  std::uint8_t* lat_ = nullptr;
  std::uint8_t* lon_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace velmora

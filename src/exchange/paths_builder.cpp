/*
 * Collects the paths for the course readers and holds the text and line checks that go with them.
 * StartPath must come before AddPoint or CloseRing, since both work on the last path.
 */
#include "exchange/paths_builder.h"

#include <algorithm>
#include <string>

#include "common/memory.h"
#include "course/text_utils.h"

namespace velmora {

namespace {

// Reserves the next doubling, asking first whether it fits.
template <typename Items>
void ReserveForOneMore(Items& items) {
  if (items.size() < items.capacity()) return;
  const std::size_t next = std::max<std::size_t>(16, items.capacity() * 2);
  // Asks for the whole new block, not just the added half, because the old one stays allocated
  // while its items move over.
  EnsureMemoryFor(static_cast<std::uint64_t>(next) * sizeof(typename Items::value_type));
  items.reserve(next);
}

}  // namespace

void TPathsBuilder::StartPath() {
  ReserveForOneMore(paths_);
  paths_.emplace_back();
}

void TPathsBuilder::AddPoint(Extended lat, Extended lon) {
  TPathRec& path = paths_.back();
  ReserveForOneMore(path.Points);
  path.Points.push_back(TPathPt{lat, lon});
  // Kept equal to the number of points; HasLine relies on it.
  ++path.Count;
}

void TPathsBuilder::CloseRing() {
  TPathRec& path = paths_.back();
  // A lone point or an empty path has nothing to close.
  if (path.Points.size() < 2) return;
  const TPathPt first = path.Points.front();
  const TPathPt& last = path.Points.back();
  if (first.Lat == last.Lat && first.Lon == last.Lon) return;
  AddPoint(first.Lat, first.Lon);
}

bool CoordinateFromText(QStringView text, Extended& value) {
  const QStringView trimmed = text.trimmed();
  std::string ascii;
  ascii.reserve(static_cast<std::size_t>(trimmed.size()));
  for (const QChar c : trimmed) {
    // Full-width digits, for example, are refused here, before the cast to char could cut them
    // down to other characters.
    if (c.unicode() > 0x7E) return false;
    ascii += static_cast<char>(c.unicode());
  }
  // The course map's grammar reads a lone "." as 0; a coordinate needs a digit.
  const std::string_view mantissa = std::string_view(ascii).substr(0, ascii.find_first_of("eE"));
  if (mantissa.find_first_of("0123456789") == std::string_view::npos) return false;
  return StrToFloat(ascii, value);
}

bool HasLine(const TPaths& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const TPathRec& path) { return path.Count >= 2; });
}

}  // namespace velmora

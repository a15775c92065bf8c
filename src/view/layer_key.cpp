#include "view/layer_key.h"

#include <cstring>

namespace velmora {

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
  h ^= word;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// The 10 stored bytes of an Extended; the padding after them is left out.
std::uint64_t MixExtended(std::uint64_t h, Extended value) {
  std::uint64_t significand = 0;
  std::uint16_t signExponent = 0;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&signExponent, reinterpret_cast<const std::uint8_t*>(&value) + 8, 2);
  return Mix(Mix(h, significand), signExponent);
}

}  // namespace

std::uint64_t CourseHash(const TPaths& paths) {
  std::uint64_t h = Mix(0, paths.size());
  for (const TPathRec& path : paths) {
    h = Mix(Mix(h, static_cast<std::uint64_t>(path.Count)), path.Points.size());
    for (const TPathPt& point : path.Points) h = MixExtended(MixExtended(h, point.Lat), point.Lon);
  }
  return h;
}

TLayerKey LayerKey(int width, int height, const TProjection& projection, bool baseLoaded, const TLapDtRec& base,
                   const TPaths& paths) {
  TLayerKey key{width, height, projection};
  key.BaseLoaded = baseLoaded;
  if (baseLoaded) {
    key.BaseData = base.Data.data();
    key.BaseCount = base.Count;
    key.BaseRevision = base.Revision;
    key.CourseHash = CourseHash(paths);
  }
  return key;
}

bool operator==(const TLayerKey& a, const TLayerKey& b) {
  return a.Width == b.Width && a.Height == b.Height && a.Projection.SameMapping(b.Projection) &&
         a.BaseLoaded == b.BaseLoaded && a.BaseData == b.BaseData && a.BaseCount == b.BaseCount &&
         a.BaseRevision == b.BaseRevision && a.CourseHash == b.CourseHash;
}

}  // namespace velmora

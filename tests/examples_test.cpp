// The files in examples/ come from tools/make_examples and hold what they
// claim to: a plausible multi-lap run, the same run moved 7 m east and 3 m
// south, and the two edges of the circuit.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/extended.h"
#include "course/course_map.h"
#include "rundata/lap_track.h"
#include "test_files.h"

namespace velmora {
namespace {

const std::string kExamplesDir = VELMORA_EXAMPLES_DIR;
const char* const kExampleFiles[] = {"base.rvx", "target.rvx", "course.pth"};

// Byte ranges of a record that the tool carries through without reading.
constexpr std::pair<int, int> kUninterpreted[] = {{0, 7}, {16, 31}, {42, 47}, {58, 63},
                                                  {74, 79}, {90, 111}, {122, 127}};

Extended MetresPerDegreeLat() { return Pi * EarthRadius / 180; }
Extended MetresPerDegreeLon(Extended lat) { return Pi * EarthRadius * std::cos(lat * Pi / 180) / 180; }

// East/north metres from a to b.
void Displacement(const TRunDtRec& a, const TRunDtRec& b, Extended& east, Extended& north) {
  north = (b.Lat() - a.Lat()) * MetresPerDegreeLat();
  east = (b.Lon() - a.Lon()) * MetresPerDegreeLon((a.Lat() + b.Lat()) / 2);
}

Extended Spacing(const TRunDtRec& a, const TRunDtRec& b) {
  Extended east, north;
  Displacement(a, b, east, north);
  return std::hypot(east, north);
}

TLapDtRec LoadExample(const std::string& name) {
  TLapDtRec slot;
  bool loaded = false;
  LoadTrack(kExamplesDir + "/" + name, slot, loaded);
  EXPECT_TRUE(loaded) << name;
  return slot;
}

TEST(Examples, TheGeneratorReproducesTheCommittedFiles) {
  testing::ScratchDir dir;
  const testing::ChildOutcome generated = testing::RunProgram({VELMORA_MAKE_EXAMPLES, dir.path()});
  ASSERT_TRUE(generated.Succeeded()) << "status " << generated.status;

  for (const char* name : kExampleFiles) {
    const testing::Bytes fresh = testing::ReadBytes(dir.File(name));
    const testing::Bytes committed = testing::ReadBytes(kExamplesDir + "/" + name);
    std::size_t same = 0;
    while (same < fresh.size() && same < committed.size() && fresh[same] == committed[same]) ++same;
    EXPECT_TRUE(fresh == committed) << name << ": " << fresh.size() << " bytes generated, " << committed.size()
                                    << " committed, first difference at " << same;
  }
}

// Time, distance and speed agree with each other and with where the fixes
// are, so units slipping (seconds for days, metres for km, m/s for km/h)
// shows; and the run goes round a closed circuit several times.
TEST(Examples, TheBaseRunIsAConsistentMultiLapRun) {
  const TLapDtRec base = LoadExample("base.rvx");
  ASSERT_GE(base.Count, 3000);
  ASSERT_LE(base.Count, 10000);
  const TRunStore& rec = base.Data;

  EXPECT_EQ(rec[0].Time(), 0.0);
  EXPECT_GT(base.LapTime, 0.0);
  EXPECT_GE(base.MinSpeed, 40);
  EXPECT_LE(base.MaxSpeed, 140);
  EXPECT_GE(base.MaxSpeed - base.MinSpeed, 50) << "speed should vary with the corners";
  EXPECT_GE(base.MaxAlt - base.MinAlt, 1);
  EXPECT_LE(base.MaxAlt - base.MinAlt, 20);

  constexpr double kFixSeconds = 0.1;
  int bad = 0;
  for (std::int64_t i = 1; i < base.Count && bad < 5; ++i) {
    const Extended spacing = Spacing(rec[i - 1], rec[i]);
    const double step = (rec[i].Time() - rec[i - 1].Time()) * 86400;
    const Extended distStep = (rec[i].Dist() - rec[i - 1].Dist()) * 1000;
    const Extended speedStep = rec[i].Speed() / 3.6L * kFixSeconds;
    if (std::fabs(step - kFixSeconds) > 1e-6 || std::fabs(distStep - spacing) > 0.001L + 0.001L * spacing ||
        std::fabs(speedStep - spacing) > 0.05L * spacing) {
      ++bad;
      ADD_FAILURE() << "fix " << i << ": " << step << " s, " << static_cast<double>(spacing) << " m apart, Dist step "
                    << static_cast<double>(distStep) << " m, speed " << static_cast<double>(rec[i].Speed())
                    << " km/h";
    }
  }

  // Several laps of a circuit of about 1-1.5 km, ending where it started.
  EXPECT_GE(base.LapDist, 5);
  Extended eastSpan, northSpan;
  TRunDtRec corner = rec[0];
  corner.SetLat(base.MinLat);
  corner.SetLon(base.MinLon);
  TRunDtRec opposite = rec[0];
  opposite.SetLat(base.MaxLat);
  opposite.SetLon(base.MaxLon);
  Displacement(corner, opposite, eastSpan, northSpan);
  EXPECT_LT(2 * (eastSpan + northSpan), 1500) << "the circuit's bounding box is too large";
  EXPECT_GT(2 * (eastSpan + northSpan), 500) << "the circuit's bounding box is too small";
  EXPECT_LT(Spacing(rec[0], rec[base.Count - 1]), 10);
}

TEST(Examples, TheTargetIsTheBaseMovedSevenMetresEastAndThreeSouth) {
  const TLapDtRec base = LoadExample("base.rvx");
  const TLapDtRec target = LoadExample("target.rvx");
  ASSERT_EQ(target.Count, base.Count);
  ASSERT_GT(base.Count, 1000);

  // Bounds move with the run; noise at the extremes may add a few decimetres.
  const Extended midLat = (base.MinLat + base.MaxLat) / 2;
  EXPECT_NEAR(static_cast<double>((target.MinLon - base.MinLon) * MetresPerDegreeLon(midLat)), 7, 1);
  EXPECT_NEAR(static_cast<double>((target.MaxLon - base.MaxLon) * MetresPerDegreeLon(midLat)), 7, 1);
  EXPECT_NEAR(static_cast<double>((target.MinLat - base.MinLat) * MetresPerDegreeLat()), -3, 1);
  EXPECT_NEAR(static_cast<double>((target.MaxLat - base.MaxLat) * MetresPerDegreeLat()), -3, 1);

  // Fix by fix: the same times, a steady offset and noise of a few decimetres.
  Extended sumEast = 0, sumNorth = 0, sumSquares = 0;
  for (std::int64_t i = 0; i < base.Count; ++i) {
    ASSERT_EQ(target.Data[i].Time(), base.Data[i].Time()) << i;
    Extended east, north;
    Displacement(base.Data[i], target.Data[i], east, north);
    sumEast += east;
    sumNorth += north;
    sumSquares += (east - 7) * (east - 7) + (north + 3) * (north + 3);
  }
  const Extended n = static_cast<Extended>(base.Count);
  EXPECT_NEAR(static_cast<double>(sumEast / n), 7, 0.05);
  EXPECT_NEAR(static_cast<double>(sumNorth / n), -3, 0.05);
  const double noise = static_cast<double>(std::sqrt(sumSquares / (2 * n)));
  EXPECT_GT(noise, 0.05);
  EXPECT_LT(noise, 0.5);
}

// Byte preservation on save can only be seen if these bytes are all set and
// differ between records and between the two files.
TEST(Examples, EveryUninterpretedByteIsSetAndVaried) {
  const TLapDtRec base = LoadExample("base.rvx");
  const TLapDtRec target = LoadExample("target.rvx");
  ASSERT_EQ(target.Count, base.Count);
  std::set<int> values;
  int zeros = 0, sameAsBase = 0, sameAsPrevious = 0;
  for (std::int64_t i = 0; i < base.Count; ++i) {
    for (auto [first, last] : kUninterpreted) {
      for (int at = first; at <= last; ++at) {
        const std::uint8_t b = base.Data.Record(i).Bytes[at];
        const std::uint8_t t = target.Data.Record(i).Bytes[at];
        zeros += (b == 0) + (t == 0);
        sameAsBase += (b == t);
        if (i > 0) sameAsPrevious += (b == base.Data.Record(i - 1).Bytes[at]);
        values.insert(b);
      }
    }
  }
  EXPECT_EQ(zeros, 0);
  EXPECT_EQ(values.size(), 255u);
  // Hashed bytes agree by chance about once in 255.
  const double perFile = static_cast<double>(base.Count) * 70;
  EXPECT_LT(sameAsBase, perFile / 100);
  EXPECT_LT(sameAsPrevious, perFile / 100);
}

struct CoursePoint {
  double lon = 0, lat = 0, alt = 0;
};

// Parses the course map; reports any line that is neither a tag nor
// "lon,lat,alt".
std::vector<std::vector<CoursePoint>> ReadCourse(const std::string& text) {
  std::vector<std::vector<CoursePoint>> paths;
  std::istringstream in(text);
  std::string line;
  bool inPath = false;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line == "<path>") {
      EXPECT_FALSE(inPath) << "line " << lineNo;
      inPath = true;
      paths.emplace_back();
    } else if (line == "</path>") {
      EXPECT_TRUE(inPath) << "line " << lineNo;
      inPath = false;
    } else if (inPath) {
      CoursePoint p;
      const char* at = line.data();
      const char* end = line.data() + line.size();
      bool ok = true;
      for (double* field : {&p.lon, &p.lat, &p.alt}) {
        const auto result = std::from_chars(at, end, *field);
        ok = ok && result.ec == std::errc();
        at = result.ptr;
        if (field != &p.alt) ok = ok && at < end && *at++ == ',';
      }
      EXPECT_TRUE(ok && at == end) << "line " << lineNo << ": " << line;
      paths.back().push_back(p);
    } else {
      EXPECT_TRUE(paths.empty() && line.starts_with("<")) << "line " << lineNo << ": " << line;
    }
  }
  EXPECT_FALSE(inPath) << "last path not closed";
  return paths;
}

// The two edges are closed and lie a few metres either side of the run, so a
// swapped latitude/longitude or a wrong scale shows.
TEST(Examples, TheCourseEdgesEncloseTheBaseRun) {
  const testing::Bytes bytes = testing::ReadBytes(kExamplesDir + "/course.pth");
  for (std::uint8_t c : bytes) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int{c};
  const auto paths = ReadCourse(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(paths.size(), 2u);

  // The tool's own reader sees the same points.
  TPaths read;
  std::int64_t readCount = 0;
  ASSERT_TRUE(LoadCourseMap(kExamplesDir + "/course.pth", read, readCount));
  ASSERT_EQ(readCount, 2);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(read[k].Points.size(), paths[k].size());
    for (std::size_t i = 0; i < paths[k].size(); ++i) {
      EXPECT_NEAR(static_cast<double>(read[k].Points[i].Lon), paths[k][i].lon, 1e-12) << k << ":" << i;
      EXPECT_NEAR(static_cast<double>(read[k].Points[i].Lat), paths[k][i].lat, 1e-12) << k << ":" << i;
    }
  }

  const TLapDtRec base = LoadExample("base.rvx");
  const Extended midLat = (base.MinLat + base.MaxLat) / 2;
  struct Box {
    double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
  } boxes[2];
  for (int k = 0; k < 2; ++k) {
    const auto& path = paths[k];
    ASSERT_GE(path.size(), 100u);
    EXPECT_EQ(path.front().lon, path.back().lon) << "edge " << k << " not closed";
    EXPECT_EQ(path.front().lat, path.back().lat) << "edge " << k << " not closed";
    for (const auto& p : path) {
      boxes[k].minLat = std::min(boxes[k].minLat, p.lat);
      boxes[k].maxLat = std::max(boxes[k].maxLat, p.lat);
      boxes[k].minLon = std::min(boxes[k].minLon, p.lon);
      boxes[k].maxLon = std::max(boxes[k].maxLon, p.lon);
    }
  }
  const Box& inner = boxes[0];
  const Box& outer = boxes[1];
  const double perLat = static_cast<double>(MetresPerDegreeLat());
  const double perLon = static_cast<double>(MetresPerDegreeLon(midLat));
  const double minLat = static_cast<double>(base.MinLat), maxLat = static_cast<double>(base.MaxLat);
  const double minLon = static_cast<double>(base.MinLon), maxLon = static_cast<double>(base.MaxLon);
  // The run keeps within about 1.5 m of the centre line, the edges 5.5 m off it.
  const double margins[] = {
      (minLat - outer.minLat) * perLat, (outer.maxLat - maxLat) * perLat,
      (minLon - outer.minLon) * perLon, (outer.maxLon - maxLon) * perLon,
      (inner.minLat - minLat) * perLat, (maxLat - inner.maxLat) * perLat,
      (inner.minLon - minLon) * perLon, (maxLon - inner.maxLon) * perLon,
  };
  for (int side = 0; side < 8; ++side) {
    EXPECT_GT(margins[side], 3) << "side " << side;
    EXPECT_LT(margins[side], 8) << "side " << side;
  }
}

}  // namespace
}  // namespace velmora

// Runs written as GPX 1.1: what each point carries, that every position comes
// back from our own reader to 1e-10 degrees, the start time, the faults, and
// the example course map made from the .pth.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "common/errors.h"
#include "course/course_map.h"
#include "exchange/course_exchange.h"
#include "exchange/gpx_writer.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

const std::string kExamplesDir = VELMORA_EXAMPLES_DIR;

// One trkpt as written: its attributes and the texts of its elements by
// local name ("ele", "time", "speed", "dist").
struct TWrittenPoint {
  // Kept as text so that tests can compare the exact digits; a value that was not written has no
  // key at all.
  std::map<std::string, std::string> values;
};

std::vector<TWrittenPoint> WrittenPoints(const QByteArray& gpx) {
  std::vector<TWrittenPoint> points;
  QXmlStreamReader xml(gpx);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    // Matched by local name, so a namespace prefix makes no difference. Elements ahead of the
    // first trkpt, such as a time in the metadata, are passed over because there is no point yet
    // to hold them.
    if (xml.name() == u"trkpt") {
      points.emplace_back();
      for (const QXmlStreamAttribute& a : xml.attributes())
        points.back().values[a.name().toString().toStdString()] = a.value().toString().toStdString();
    } else if (!points.empty() && (xml.name() == u"ele" || xml.name() == u"time" ||
                                   xml.namespaceUri() == kVelmoraGpxNamespace)) {
      const std::string name = xml.name().toString().toStdString();
      // Reads up to the element's own end tag and reports an error if a child element comes first,
      // so this suits only elements that hold plain text.
      points.back().values[name] = xml.readElementText().toStdString();
    }
  }
  // A syntax error also ends the loop, with the points read so far. Without this check a broken
  // document could pass for a short one.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return points;
}

// Without a start the points carry no time.
QByteArray TrackGpx(const TLapDtRec& track, const std::optional<QDateTime>& start = std::nullopt) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  WriteTrackGpx(buffer, track, start);
  return buffer.data();
}

TLapDtRec ExampleTarget() {
  TLapDtRec track;
  bool loaded = false;
  LoadTrack(kExamplesDir + "/target.rvx", track, loaded);
  EXPECT_TRUE(loaded);
  return track;
}

TEST(WriteTrackGpx, EachPointCarriesPositionAltitudeSpeedAndDistance) {
  // After the position MakeRecord takes elapsed days, distance, speed and altitude. The second
  // record's 0.5, 1.25, 98.7 and -3 thus become no time at all, dist 1.25, speed 98.7 and ele -3.
  const TLapDtRec track = TrackOf({MakeRecord(0, 35.123456789012345L, 139.5L, 0, 0, 0, 12.5L),
                                   MakeRecord(1, -0.00000000004L, -0.00000000006L, 0.5, 1.25L, 98.7L, -3)});
  const QByteArray gpx = TrackGpx(track);
  const std::vector<TWrittenPoint> points = WrittenPoints(gpx);
  ASSERT_EQ(points.size(), 2u);
  const std::map<std::string, std::string> first = {
      {"lat", "35.1234567890"}, {"lon", "139.5000000000"}, {"ele", "12.5"}, {"speed", "0"}, {"dist", "0"}};
  // Ten decimals, rounded to nearest: -4e-11 is under half of the last digit and becomes zero but
  // keeps its sign, while -6e-11 is over half and becomes -0.0000000001.
  const std::map<std::string, std::string> second = {
      {"lat", "-0.0000000000"}, {"lon", "-0.0000000001"}, {"ele", "-3"}, {"speed", "98.7"}, {"dist", "1.25"}};
  // Whole maps are compared, so an element too many, such as a time without a start, fails as
  // well.
  EXPECT_EQ(points[0].values, first);
  EXPECT_EQ(points[1].values, second);
  EXPECT_TRUE(gpx.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\""));
  EXPECT_TRUE(gpx.contains(" version=\"1.1\"")) << gpx.toStdString();
  EXPECT_EQ(gpx.count("<trk>"), 1);
  EXPECT_EQ(gpx.count("<trkseg>"), 1);
}

TEST(WriteTrackGpx, ValuesGpxCannotHoldAreLeftOutOrRefused) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  const long double inf = std::numeric_limits<long double>::infinity();
  // Distance NaN, speed infinite, altitude NaN: each is optional in a point, so the point is still
  // written, with its position alone.
  TLapDtRec track = TrackOf({MakeRecord(0, 1, 2, 0.001, nan, inf, nan)});
  EXPECT_EQ(WrittenPoints(TrackGpx(track))[0].values,
            (std::map<std::string, std::string>{{"lat", "1.0000000000"}, {"lon", "2.0000000000"}}));

  // A point cannot do without its position, so here the whole export is refused. The first
  // latitude exceeds the pole by 1e-9, which ten decimals still show, so rounding cannot hide it.
  const struct {
    const char* name;
    Extended lat, lon;
  } refused[] = {{"north of the pole", 90.000000001L, 0}, {"NaN latitude", nan, 0}, {"infinite longitude", 0, -inf}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    // A good point goes first, so that the number in the message is seen to be the bad point's and
    // to count from 1.
    track = TrackOf({MakeRecord(0, 1, 2), MakeRecord(1, c.lat, c.lon)});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const std::string error = ErrorTextOf([&] { WriteTrackGpx(buffer, track, std::nullopt); });
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(error.rfind("2 番目の点の位置 (緯度 ", 0), 0u) << error;
    EXPECT_NE(error.find("は GPX に書けません"), std::string::npos) << error;
  }
}

TEST(WriteTrackGpx, TimeIsTheStartPlusElapsedDaysInUtcOnlyWithAStart) {
  // In days: zero, a tenth of a second, a day and a half, and a value far beyond what a date can
  // hold.
  const TLapDtRec track = TrackOf({MakeRecord(0, 1, 2, 0.0), MakeRecord(1, 1, 2, 0.1 / 86400),
                                   MakeRecord(2, 1, 2, 1.5), MakeRecord(3, 1, 2, 1e300)});
  std::optional<QDateTime> start;
  QString problem;
  ASSERT_TRUE(ParseStartTime(QStringLiteral("2026-12-31T23:30:00+09:00"), start, problem));
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  // One point whose time cannot be written refuses the whole track, though the three before it are
  // fine.
  EXPECT_EQ(ErrorTextOf([&] { WriteTrackGpx(buffer, track, start); }),
            "4 番目の点の時刻 (開始から 1e+300 日)は GPX に書けません");

  std::vector<TWrittenPoint> points =
      WrittenPoints(TrackGpx(TrackOf({track.Data[0], track.Data[1], track.Data[2]}), start));
  ASSERT_EQ(points.size(), 3u);
  // 23:30 at +09:00 is 14:30 UTC on the same day. A day and a half later is 02:30 on 2 January, so
  // the last point crosses both midnight and the year.
  EXPECT_EQ(points[0].values["time"], "2026-12-31T14:30:00.000Z");
  EXPECT_EQ(points[1].values["time"], "2026-12-31T14:30:00.100Z");
  EXPECT_EQ(points[2].values["time"], "2027-01-02T02:30:00.000Z");
  // The full track again, its fourth point included: without a start the elapsed time is not used,
  // so 1e300 days do no harm.
  for (const TWrittenPoint& point : WrittenPoints(TrackGpx(track))) EXPECT_EQ(point.values.count("time"), 0u);
}

TEST(ParseStartTime, NeedsIso8601WithAZoneOrNothing) {
  const struct {
    const char* text;
    const char* utc;  // nullptr: no start; "": refused
  } cases[] = {
      {"", nullptr},
      {"   ", nullptr},
      {"2026-12-15T09:00:00+09:00", "2026-12-15T00:00:00.000Z"},
      {" 2026-12-15T09:00:00Z ", "2026-12-15T09:00:00.000Z"},
      {"2026-12-15T09:00:00.250-05:30", "2026-12-15T14:30:00.250Z"},
      {"2026-12-15T09:00:00", ""},  // no zone: this machine's clock would decide
      {"2026-12-15", ""},
      {"15.12.2026 09:00 +09:00", ""},
      {"2026-13-01T00:00:00Z", ""},
      {"yesterday", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Begins with a value, so the blank inputs pass only if the parser clears it.
    std::optional<QDateTime> start = QDateTime::currentDateTimeUtc();
    QString problem;
    const bool ok = ParseStartTime(QString::fromUtf8(c.text), start, problem);
    if (c.utc == nullptr) {
      EXPECT_TRUE(ok);
      EXPECT_FALSE(start.has_value());
    } else if (*c.utc == '\0') {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(problem.contains(QStringLiteral("タイムゾーン付きの ISO 8601"))) << problem.toStdString();
    } else {
      ASSERT_TRUE(ok) << problem.toStdString();
      ASSERT_TRUE(start.has_value());
      // Compared in UTC, which brings the offset into the result: 09:00 at -05:30 is 14:30 UTC.
      EXPECT_EQ(start->toUTC().toString(Qt::ISODateWithMs).toStdString(), c.utc);
    }
  }
}

// The largest difference in degrees between the track's positions and the
// path's, longitudes taken modulo whole turns; infinite for a point missing.
Extended WorstDifference(const TLapDtRec& track, const TPathRec& path) {
  // Infinity fails whatever bound the caller sets, and returning here keeps the loop from indexing
  // a path of another length.
  if (path.Count != track.Count) return std::numeric_limits<Extended>::infinity();
  Extended worst = 0;
  for (std::int64_t i = 0; i < track.Count; ++i) {
    const TRunDtRec& r = track.Data[static_cast<std::size_t>(i)];
    const TPathPt& p = path.Points[static_cast<std::size_t>(i)];
    // The remainder is taken to the nearest whole turn, so 540.25 read back as -179.75 differs by
    // two turns and counts as 0.
    worst = std::max({worst, std::fabs(p.Lat - r.Lat()), std::fabs(std::remainder(p.Lon - r.Lon(), Extended{360}))});
  }
  return worst;
}

// The track exported to a file and that file read as a course map.
TPaths ExportedAndReadBack(const TLapDtRec& track) {
  // The folder goes when this function returns; the paths are in memory by then.
  ScratchDir dir;
  const QString path = QFile::decodeName(dir.File("run.gpx").c_str());
  ExportTrackGpx(path, track, std::nullopt);
  return ReadCourseExchange(path, TCourseFormat::Gpx);
}

struct TRoundTripCase {
  const char* name;
  std::vector<std::pair<Extended, Extended>> points;  // lat, lon
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const TRoundTripCase& c, std::ostream* out) { *out << c.name; }

class GpxRoundTripTest : public ::testing::TestWithParam<TRoundTripCase> {};

// Written, then read back as a course map: every point within 1e-10 degrees
// (longitudes that had to be brought within +-180 by a whole turn).
TEST_P(GpxRoundTripTest, EveryPointComesBackWithinATenBillionthOfADegree) {
  std::vector<TRunDtRec> records;
  for (const auto& [lat, lon] : GetParam().points) {
    records.push_back(MakeRecord(static_cast<int>(records.size()), lat, lon));
  }
  const TLapDtRec track = TrackOf(records);
  const TPaths paths = ExportedAndReadBack(track);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_LE(WorstDifference(track, paths[0]), 1e-10L);
  // Half open: 180 itself has to come back as -180, so that the meridian has a single spelling.
  for (const TPathPt& p : paths[0].Points) {
    EXPECT_GE(p.Lon, -180);
    EXPECT_LT(p.Lon, 180);
  }
}

// 179.99999999999 rounds to 180.0000000000 at ten decimals, so the range has to hold after
// rounding and not just before it. 89.99999999999 likewise becomes 90, which is still a valid
// latitude. 540.25 and -725.5 need two whole turns, ending at -179.75 and -5.5.
INSTANTIATE_TEST_SUITE_P(
    Runs, GpxRoundTripTest,
    ::testing::Values(TRoundTripCase{"FullPrecision", {{35.37123456789012345L, 138.92687654321098765L},
                                                       {-33.86882123456789L, 151.20929987654321L}}},
                      TRoundTripCase{"HalfwayDigitsRoundEitherWay", {{0.00000000005L, -0.00000000005L},
                                                                     {12.34567890125L, -12.34567890135L}}},
                      TRoundTripCase{"Poles", {{90, 0}, {-90, 0}, {89.99999999999L, 1}}},
                      TRoundTripCase{"Antimeridian", {{10, 179.99999999999L}, {10, -180}, {10, 180},
                                                      {10, 180.00000000001L}, {10, -180.00000000001L}}},
                      TRoundTripCase{"MovedBeyondItByTurns", {{10, 540.25L}, {10, -725.5L}}}),
    [](const ::testing::TestParamInfo<TRoundTripCase>& info) { return std::string(info.param.name); });

TEST(ExportTrackGpx, TheExampleTargetComesBackWhole) {
  const TLapDtRec track = ExampleTarget();
  const TPaths paths = ExportedAndReadBack(track);
  ASSERT_EQ(paths.size(), 1u);
  // Half a unit of the tenth decimal, the most that correct rounding can cost. This is tighter
  // than the bound of the cases above.
  EXPECT_LE(WorstDifference(track, paths[0]), 5e-11L);
}

TEST(ExportTrackGpx, AFailedExportLeavesTheOldFileAndNoTemporaryOne) {
  ScratchDir dir;
  const std::string path = dir.File("keep.gpx");
  WriteBytes(path, Bytes{'o', 'l', 'd'});
  // The second point is beyond the pole, so the export fails with a good point ahead of it.
  const TLapDtRec track = TrackOf({MakeRecord(0, 1, 2), MakeRecord(1, 95, 2)});
  EXPECT_NE(ErrorTextOf([&] { ExportTrackGpx(QFile::decodeName(path.c_str()), track, std::nullopt); }), "no error");
  EXPECT_EQ(ReadBytes(path), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.gpx"});
}

// examples/course.gpx is the generator's output for examples/course.pth and
// holds exactly its points.
TEST(ExampleCourseGpx, IsTheGeneratorsCopyOfTheCoursePth) {
  ScratchDir dir;
  const std::string generator = VELMORA_MAKE_COURSE_GPX;
  const std::string in = kExamplesDir + "/course.pth";
  const std::string out = dir.File("course.gpx");
  const ChildOutcome run = RunProgram({generator, in, out});
  ASSERT_TRUE(run.Succeeded()) << generator << ": status " << run.status;
  // Compared inside EXPECT_TRUE so that a difference does not print both files in full.
  EXPECT_TRUE(ReadBytes(out) == ReadBytes(kExamplesDir + "/course.gpx"));

  TPaths pth;
  std::int64_t count = 0;
  ASSERT_TRUE(LoadCourseMap(in, pth, count));
  // Reads the stored example rather than the fresh output; the byte comparison above ties the two
  // together.
  const TPaths gpx = ReadCourseExchange(QString::fromStdString(kExamplesDir + "/course.gpx"), TCourseFormat::Gpx);
  ASSERT_EQ(gpx.size(), pth.size());
  for (std::size_t i = 0; i < pth.size(); ++i) {
    ASSERT_EQ(gpx[i].Count, pth[i].Count);
    for (std::size_t j = 0; j < pth[i].Points.size(); ++j) {
      // Exact equality, with no tolerance: both readers have to arrive at the same extended value
      // for each coordinate.
      EXPECT_EQ(gpx[i].Points[j].Lat, pth[i].Points[j].Lat);
      EXPECT_EQ(gpx[i].Points[j].Lon, pth[i].Points[j].Lon);
    }
  }
}

}  // namespace
}  // namespace velmora::testing

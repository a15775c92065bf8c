// Course maps from GPX, KML and GeoJSON files as other track tools write
// them: the paths and points each gives, and the faults each reports.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QFile>
#include <string>
#include <vector>

#include "common/errors.h"
#include "exchange/course_exchange.h"
#include "exchange/paths_builder.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

using TPoint = std::pair<Extended, Extended>;  // lat, lon
using TLines = std::vector<std::vector<TPoint>>;

// Turns the paths into plain pairs, latitude first, that can be compared with ==. On the way it
// checks that the stored Count agrees with the number of points, so each test that goes through
// here covers that rule too.
TLines LinesOf(const TPaths& paths) {
  TLines lines;
  for (const TPathRec& path : paths) {
    EXPECT_EQ(path.Count, static_cast<std::int64_t>(path.Points.size()));
    lines.emplace_back();
    for (const TPathPt& point : path.Points) lines.back().emplace_back(point.Lat, point.Lon);
  }
  return lines;
}

// Text for a failed comparison, one bracketed line per path; a path without points shows as "[ ]".
std::string Show(const TLines& lines) {
  std::string text;
  // Holds the longest pair: 29 characters per number, such as a sign, 21 digits with a point and
  // "e-4932", plus 5 for the brackets and separators, makes 63 and the closing NUL.
  char buffer[64];
  for (const auto& line : lines) {
    text += "[";
    for (const auto& [lat, lon] : line) {
      // 21 significant digits are what it takes to tell any two 80-bit values apart. With fewer,
      // two numbers that differ in the last bit could print alike in a failure.
      std::snprintf(buffer, sizeof buffer, " (%.21Lg, %.21Lg)", lat, lon);
      text += buffer;
    }
    text += " ]\n";
  }
  return text;
}

// The bytes go out unchanged, so the line and column numbers expected by the fault cases can be
// counted straight from the literals.
std::string WriteText(const ScratchDir& dir, const std::string& name, const std::string& text) {
  const std::string path = dir.File(name);
  WriteBytes(path, Bytes(text.begin(), text.end()));
  return path;
}

// One file and the lines it must give. The expected points are latitude first, while KML and
// GeoJSON write longitude first, so "1,2 3,4" in a file stands as {2, 1}, {4, 3} here. An empty
// inner list is a path without points; an empty outer list means the file has no lines at all.
struct TReadCase {
  const char* name;
  const char* file;  // its extension picks the reader
  std::string text;
  TLines lines;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TReadCase. It
// keeps whole file texts out of the test listing and the failure messages.
void PrintTo(const TReadCase& c, std::ostream* out) { *out << c.name; }

// Has no state of its own; each case makes its files in a fresh ScratchDir inside the test body.
class ReadCourseExchangeTest : public ::testing::TestWithParam<TReadCase> {};

// Runs the whole way from a file on disk to paths, with the format taken from the name as the
// program would. Worked example: the outer ring "0,0 1,0 1,1 0,1" of area.kml is not closed, so
// its first point is added again and five points come out, while the ring that already ends on 5,5
// keeps its four. Inner rings give no path.
TEST_P(ReadCourseExchangeTest, GivesItsLinesInFileOrder) {
  const TReadCase& c = GetParam();
  ScratchDir dir;
  // decodeName turns the bytes of a file name into a QString by Qt's rule for file names, which is
  // what a path from the file system needs.
  const QString path = QFile::decodeName(WriteText(dir, c.file, c.text).c_str());
  const TLines lines = LinesOf(ReadCourseExchange(path, CourseFormatOf(path)));
  // Both sides are printed with Show(), since gtest's own output of an Extended may hide a
  // difference in the last bits.
  EXPECT_EQ(lines, c.lines) << "got\n" << Show(lines) << "expected\n" << Show(c.lines);
}

// Values are compared exactly against literals rounded straight to 80 bits:
// a reader that went through double would miss most of them.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadCourseExchangeTest,
    ::testing::Values(
        TReadCase{"GpxSegmentsAndRoutesButNotWaypointsOrExtensions", "laps.gpx",
                  R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="GPS Logger" xmlns="http://www.topografix.com/GPX/1/1"
     xmlns:gpxtpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v1">
  <metadata><name>Fuji</name><time>2026-05-01T08:00:00Z</time></metadata>
  <wpt lat="35.1" lon="138.1"><name>Pit</name></wpt>
  <trk>
    <name>Lap 1</name>
    <trkseg>
      <trkpt lat="35.3712345678" lon="138.9268765432"><ele>560.2</ele><time>2026-05-01T08:00:00Z</time>
        <extensions><gpxtpx:TrackPointExtension><gpxtpx:trkseg/><gpxtpx:hr>120</gpxtpx:hr></gpxtpx:TrackPointExtension></extensions>
      </trkpt>
      <trkpt lat=" 35.3713 " lon="138.9269"/>
    </trkseg>
    <trkseg>
      <trkpt lat="-0.5" lon="-179.9999999999"/>
      <trkpt lat="1e-3" lon="+180"/>
      <trkpt lat="2" lon="3"/>
    </trkseg>
  </trk>
  <rte><name>Out</name><rtept lat="35.2" lon="138.2"/><rtept lat="35.25" lon="138.25"/></rte>
</gpx>
)",
                  {{{35.3712345678L, 138.9268765432L}, {35.3713L, 138.9269L}},
                   {{-0.5L, -179.9999999999L}, {0.001L, 180}, {2, 3}},
                   {{35.2L, 138.2L}, {35.25L, 138.25L}}}},
        TReadCase{"GpxOneZeroWithAnEmptySegment", "old.GPX",
                  "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\"><trk><trkseg/><trkseg>"
                  "<trkpt lat=\"10.123456789012345678\" lon=\"20\"/><trkpt lat=\"10\" lon=\"20.5\"/>"
                  "</trkseg></trk></gpx>",
                  {{}, {{10.123456789012345678L, 20}, {10, 20.5L}}}},
        TReadCase{"GpxWaypointsOnly", "points.gpx",
                  "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"1\" lon=\"2\"/></gpx>", {}},
        TReadCase{"KmlFoldersPlacemarksAndMultiGeometry", "circuit.kml",
                  R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2">
<Document><name>Circuit</name>
  <Placemark><name>Start</name><Point><coordinates>138.9,35.3,0</coordinates></Point></Placemark>
  <Folder><name>Edges</name>
    <Placemark><name>Inner</name>
      <LineString><tessellate>1</tessellate>
        <coordinates>
          138.92680000,35.37043965,0 138.9268220800,35.3704396500,0
	  138.9268441600,35.3704396500
        </coordinates>
      </LineString>
    </Placemark>
    <Folder><name>Pit lane</name>
      <Placemark><MultiGeometry>
        <LineString><coordinates>1,2 3,4</coordinates></LineString>
        <LineString><coordinates>5,6,7 8,9,10</coordinates></LineString>
      </MultiGeometry></Placemark>
    </Folder>
  </Folder>
</Document>
</kml>
)",
                  {{{35.37043965L, 138.9268L}, {35.37043965L, 138.92682208L}, {35.37043965L, 138.92684416L}},
                   {{2, 1}, {4, 3}},
                   {{6, 5}, {9, 8}}}},
        TReadCase{"KmlGxTrack", "drive.kml",
                  R"(<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">
<Placemark><gx:Track>
  <when>2026-05-01T08:00:00Z</when><when>2026-05-01T08:00:01Z</when>
  <gx:coord>138.9268 35.3712 560</gx:coord>
  <gx:coord> 138.92685	35.37125 </gx:coord>
</gx:Track></Placemark>
<Placemark><gx:MultiTrack><gx:Track><gx:coord>1 2 3</gx:coord></gx:Track></gx:MultiTrack></Placemark>
</kml>
)",
                  {{{35.3712L, 138.9268L}, {35.37125L, 138.92685L}}, {{2, 1}}}},
        TReadCase{"KmlPolygonOuterRingsClosedAndHolesLeftOut", "area.kml",
                  R"(<kml xmlns="http://www.opengis.net/kml/2.2"><Placemark><Polygon>
<outerBoundaryIs><LinearRing><coordinates>0,0 1,0 1,1 0,1</coordinates></LinearRing></outerBoundaryIs>
<innerBoundaryIs><LinearRing><coordinates>0.2,0.2 0.4,0.2 0.4,0.4 0.2,0.2</coordinates></LinearRing></innerBoundaryIs>
</Polygon></Placemark>
<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>5,5 6,5 6,6 5,5</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>
</kml>)",
                  {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}},
                   {{5, 5}, {5, 6}, {6, 6}, {5, 5}}}},
        TReadCase{"KmlWithoutLines", "pins.kml",
                  "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><Point>"
                  "<coordinates>1,2</coordinates></Point></Placemark></Document></kml>",
                  {}},
        TReadCase{"GeoJsonFeatureCollection", "edges.geojson",
                  R"({
  "type": "FeatureCollection",
  "features": [
    {"type": "Feature", "properties": {"name": "pit"}, "geometry": {"type": "Point", "coordinates": [138.9, 35.3]}},
    {"type": "Feature", "properties": {}, "geometry": {"type": "LineString",
      "coordinates": [[138.926800000001, 35.3704396500], [138.92682208, 35.37043965, 560.5]]}},
    {"type": "Feature", "properties": null, "geometry": null},
    {"type": "Feature", "geometry": {"type": "MultiLineString", "coordinates": [[[1, 2], [3, 4]], [[5, 6], [7, 8]]]}},
    {"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [
      [[0, 0], [1, 0], [1, 1], [0, 0]], [[0.1, 0.1], [0.2, 0.1], [0.2, 0.2], [0.1, 0.1]]]}},
    {"type": "Feature", "geometry": {"type": "GeometryCollection", "geometries": [
      {"type": "MultiPolygon", "coordinates": [[[[10, 10], [11, 10], [11, 11]]], [[[20, 20], [21, 20], [21, 21], [20, 20]]]]},
      {"type": "LineString", "coordinates": [[-0.000001, -89.99999999]]}]}}
  ]
})",
                  {{{35.37043965L, 138.926800000001L}, {35.37043965L, 138.92682208L}},
                   {{2, 1}, {4, 3}},
                   {{6, 5}, {8, 7}},
                   {{0, 0}, {0, 1}, {1, 1}, {0, 0}},
                   {{10, 10}, {10, 11}, {11, 11}, {10, 10}},
                   {{20, 20}, {20, 21}, {21, 21}, {20, 20}},
                   {{-89.99999999L, -0.000001L}}}},
        TReadCase{"GeoJsonBareGeometry", "line.json",
                  R"({"type": "LineString", "coordinates": [[139.7447, 35.6575], [139.745, 35.658]]})",
                  {{{35.6575L, 139.7447L}, {35.658L, 139.745L}}}},
        TReadCase{"GeoJsonEmptyCollection", "empty.geojson", R"({"type": "FeatureCollection", "features": []})", {}},
        TReadCase{"GeoJsonNotAnObject", "list.json", "[1, 2, 3]", {}}),
    [](const ::testing::TestParamInfo<TReadCase>& info) { return std::string(info.param.name); });

// One faulty file and the error it must give. For XML and for JSON that does not parse, the place
// is a line and a column; for JSON that parses but has the wrong shape, it is a path from the root
// such as "$.coordinates", because no position in the text is given then.
struct TFaultCase {
  const char* name;
  const char* file;
  std::string text;
  std::string where;  // as the error text gives it
  std::string what;   // a part of the rest of the text, or "" for Qt's own
};

// Needed beside the one for TReadCase, as each parameter type is looked up on its own.
void PrintTo(const TFaultCase& c, std::ostream* out) { *out << c.name; }

// Kept apart from the read cases because the parameter type differs and a suite has just one.
class CourseExchangeFaultTest : public ::testing::TestWithParam<TFaultCase> {};

// Checks the error text in three steps: the fixed start with file and place, then that some reason
// follows, then a known part of that reason.
TEST_P(CourseExchangeFaultTest, NamesTheFileAndThePlace) {
  const TFaultCase& c = GetParam();
  ScratchDir dir;
  const std::string path = WriteText(dir, c.file, c.text);
  const QString qpath = QFile::decodeName(path.c_str());
  const std::string text = ErrorTextOf([&] { ReadCourseExchange(qpath, CourseFormatOf(qpath)); });
  // Built from the path as bytes, so the file name must appear in full, directory included.
  const std::string start = "ファイル \"" + path + "\" を読めません (" + c.where + "): ";
  // Compares only as many characters as the expected start has. substr() copes with a shorter
  // text, so a wrong or very short message fails here with the whole text shown instead of
  // throwing.
  EXPECT_EQ(text.substr(0, start.size()), start) << text;
  // Carries the weight in the cases whose expected part is "": the wording is left to Qt, but it
  // must not be missing.
  EXPECT_GT(text.size(), start.size()) << "no reason given";
  // Finding "" succeeds at position 0, so this line holds nothing against the cases that leave the
  // wording to Qt.
  EXPECT_NE(text.find(c.what), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CourseExchangeFaultTest,
    ::testing::Values(
        TFaultCase{"GpxMismatchedTag", "bad.gpx",
                   "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n"
                   "<trkpt lat=\"1\" lon=\"2\"></trkseg>\n</trk></gpx>\n",
                   "3 行 32 列", ""},
        TFaultCase{"GpxCutShort", "cut.gpx", "<gpx>\n<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"/>\n", "4 行 1 列", ""},
        TFaultCase{"GpxLatitudeNotANumber", "word.gpx",
                   "<gpx>\n<trk><trkseg>\n  <trkpt lat=\"north\" lon=\"2\"/>\n</trkseg></trk></gpx>", "3 行 30 列",
                   "lat 属性 \"north\" は数値ではありません"},
        TFaultCase{"GpxLongitudeMissing", "half.gpx", "<gpx><rte>\n<rtept lat=\"1\"/></rte></gpx>", "2 行 16 列",
                   "rtept に lon 属性がありません"},
        TFaultCase{"GpxCommaDecimal", "comma.gpx", "<gpx><rte><rtept lat=\"35,5\" lon=\"139\"/></rte></gpx>",
                   "1 行 39 列", "lat 属性 \"35,5\" は数値ではありません"},
        TFaultCase{"KmlUnclosedFolder", "open.kml",
                   "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Folder>\n<Placemark></Placemark>\n</kml>\n",
                   "4 行 6 列", ""},
        TFaultCase{"KmlTupleWithoutLatitude", "short.kml",
                   "<kml><Placemark><LineString>\n<coordinates>1,2 3</coordinates>\n</LineString></Placemark></kml>",
                   "2 行 32 列", "座標 \"3\" は「経度,緯度[,高度]」の形ではありません"},
        TFaultCase{"KmlTrackCoordNotANumber", "track.kml",
                   "<kml xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><gx:Track>\n<gx:coord>1 x 3</gx:coord>"
                   "</gx:Track></kml>",
                   "2 行 26 列", "座標 \"1 x 3\""},
        TFaultCase{"GeoJsonMissingComma", "comma.geojson",
                   "{\"type\": \"LineString\",\n \"coordinates\": [[1, 2]\n [3, 4]]}", "3 行 2 列", ""},
        TFaultCase{"GeoJsonCutShortAfterJapaneseText", "cut.json",
                   "{\"type\": \"Feature\",\n \"properties\": {\"name\": \"富士\"}, \"geometry\": ", "2 行 43 列", ""},
        TFaultCase{"GeoJsonPositionWithText", "text.geojson",
                   R"({"type": "FeatureCollection", "features": [{"type": "Feature", "geometry":
                   {"type": "LineString", "coordinates": [[1, 2], ["3", 4]]}}]})",
                   "$.features[0].geometry.coordinates[1]", "座標"},
        TFaultCase{"GeoJsonPolygonWithoutRings", "flat.geojson", R"({"type": "Polygon", "coordinates": 5})",
                   "$.coordinates", "座標"}),
    [](const ::testing::TestParamInfo<TFaultCase>& info) { return std::string(info.param.name); });

// The format is decided from the name alone, and these paths need not exist. Any extension that is
// not one of the shared formats falls back to Pth, so .txt is treated as the program's own format.
TEST(CourseFormatOf, GoesByTheExtensionInAnyCase) {
  EXPECT_EQ(CourseFormatOf("/a/b.gpx"), TCourseFormat::Gpx);
  EXPECT_EQ(CourseFormatOf("/a/b.GPX"), TCourseFormat::Gpx);
  EXPECT_EQ(CourseFormatOf("/a/b.Kml"), TCourseFormat::Kml);
  EXPECT_EQ(CourseFormatOf("/a/b.geojson"), TCourseFormat::GeoJson);
  EXPECT_EQ(CourseFormatOf("/a/b.json"), TCourseFormat::GeoJson);
  EXPECT_EQ(CourseFormatOf("/a/b.pth"), TCourseFormat::Pth);
  EXPECT_EQ(CourseFormatOf("/a/b.txt"), TCourseFormat::Pth);
  // A dot in a folder name is no extension, and neither is a file simply called "gpx".
  EXPECT_EQ(CourseFormatOf("/a.gpx/b"), TCourseFormat::Pth);
  EXPECT_EQ(CourseFormatOf("/a/gpx"), TCourseFormat::Pth);
}

// Starts each test with a map already loaded, so that both sides of the contract can be seen:
// success replaces paths and count together, and any other outcome leaves the two as they were.
class LoadCourseExchangeTest : public ::testing::Test {
 protected:
  // The old map is one path of two points. Its values differ from those in the files below, so a
  // partial overwrite would show.
  void SetUp() override {
    paths = {TPathRec{2, {{1, 2}, {3, 4}}}};
    count = 1;
  }
  // Called after each failed load. It looks at the points as well as the count, since either could
  // be changed without the other.
  void ExpectOldPathsKept() {
    EXPECT_EQ(LinesOf(paths), (TLines{{{1, 2}, {3, 4}}}));
    EXPECT_EQ(count, 1);
  }
  // Writes a file into the fixture's dir and gives its path in the form that LoadCourseExchange
  // takes.
  QString File(const std::string& name, const std::string& text) {
    return QFile::decodeName(WriteText(dir, name, text).c_str());
  }
  ScratchDir dir;
  TPaths paths;
  std::int64_t count = 0;
};

// The second segment is empty but still counts: the result is one path of two points and one
// without points, so count is 2. One line that can be drawn is enough for the file to be taken,
// and the empty path is not dropped.
TEST_F(LoadCourseExchangeTest, ReplacesThePathsWithTheFilesLines) {
  const QString path = File("c.gpx", "<gpx><trk><trkseg><trkpt lat=\"5\" lon=\"6\"/><trkpt lat=\"7\" lon=\"8\"/>"
                                     "</trkseg><trkseg/></trk></gpx>");
  EXPECT_EQ(LoadCourseExchange(path, TCourseFormat::Gpx, paths, count), TCourseLoad::Loaded);
  EXPECT_EQ(LinesOf(paths), (TLines{{{5, 6}, {7, 8}}, {}}));
  EXPECT_EQ(count, 2);
}

// Separates the two ways of failing. A file that is not there or has nothing to draw is an
// ordinary result given by the return value, while malformed content is reported as an error. In
// both, the old map has to survive.
TEST_F(LoadCourseExchangeTest, NoFileNoLineAndFaultsKeepTheOldPaths) {
  // A directory with a fitting extension exists but is no file, so it must be answered like a
  // missing one and not as a failed read.
  ASSERT_EQ(0, ::mkdir(dir.File("folder.gpx").c_str(), 0755));
  EXPECT_EQ(LoadCourseExchange(QFile::decodeName(dir.File("missing.gpx").c_str()), TCourseFormat::Gpx, paths, count),
            TCourseLoad::NoFile);
  ExpectOldPathsKept();
  EXPECT_EQ(LoadCourseExchange(QFile::decodeName(dir.File("folder.gpx").c_str()), TCourseFormat::Gpx, paths, count),
            TCourseLoad::NoFile);
  ExpectOldPathsKept();
  // One point is no line to draw.
  EXPECT_EQ(LoadCourseExchange(File("dot.kml", "<kml><LineString><coordinates>1,2</coordinates></LineString></kml>"),
                               TCourseFormat::Kml, paths, count),
            TCourseLoad::NoLine);
  ExpectOldPathsKept();
  // Both positions are complete and only the closing brackets are missing, so a reader that stored
  // points as it went would have replaced the old map by now. Which words the error uses is left
  // to the fault cases above.
  EXPECT_NE(ErrorTextOf([&] {
              LoadCourseExchange(File("bad.json", "{\"type\": \"LineString\", \"coordinates\": [[1, 2], [3, 4]"),
                                 TCourseFormat::GeoJson, paths, count);
            }),
            "no error");
  ExpectOldPathsKept();
}

// A file that exists but may not be opened is an error, not NoFile. The text must name the file,
// and count must still be 1 from SetUp().
TEST_F(LoadCourseExchangeTest, UnreadableFileNamesItAndKeepsTheOldPaths) {
  const QString path = File("secret.gpx", "<gpx/>");
  // Takes away all permission bits. That alone does not stop root, who may read the file
  // regardless, which is why the load below runs unprivileged.
  ASSERT_EQ(0, ::chmod(QFile::encodeName(path).constData(), 0));
  // The error text and the count come back together in one string, so a single comparison covers
  // both.
  const std::string result = RunUnprivileged([&] {
    return ErrorTextOf([&] { LoadCourseExchange(path, TCourseFormat::Gpx, paths, count); }) + " | " +
           std::to_string(count);
  });
  EXPECT_EQ(result, "ファイル \"" + path.toStdString() + "\". ファイルへのアクセスが拒否されました は開けません | 1");
}

// Limits on the address space are memory that cannot be had: a reader must
// stop with the out-of-memory error before it asks, not die in the middle.
TEST(ReadCourseExchange, FileBeyondTheMemoryLeftFailsCleanly) {
  // Both files are written before any limit is set, so the limit bears on the reading and not on
  // the preparation.
  ScratchDir dir;
  // Six bytes a point in the file, 32 in memory.
  std::string kml = "<kml><LineString><coordinates>";
  // 6,000,000 points make a file of about 36 MB, but at 32 bytes each they need 192,000,000 bytes
  // in memory, well over the 96 MiB granted below.
  for (int i = 0; i < 6'000'000; ++i) kml += "1,2.5 ";
  kml += "</coordinates></LineString></kml>";
  std::string json = "{\"type\": \"LineString\", \"coordinates\": [";
  for (int i = 0; i < 6'000'000; ++i) json += "[1,2],";
  // JSON allows no comma after the last element, so one more position without it closes the array.
  // The text is valid to the end, and memory is the only reason left for failing.
  json += "[1,2]]}";
  const QString kmlPath = QFile::decodeName(WriteText(dir, "big.kml", kml).c_str());
  const QString jsonPath = QFile::decodeName(WriteText(dir, "big.json", json).c_str());
  // clear() alone keeps the capacity; shrink_to_fit() asks for the memory to be given back.
  // Otherwise the test would carry both texts along while it reads the files.
  kml.clear();
  kml.shrink_to_fit();
  json.clear();
  json.shrink_to_fit();
  for (const QString& path : {kmlPath, jsonPath}) {
    SCOPED_TRACE(path.toStdString());
    // The limit is set in a child process, since it would otherwise stay on the test program and
    // starve the tests that follow.
    const std::string result = RunInChild([&] {
      // Reads the current limits first, so that only the soft one changes and the hard one goes
      // back as it was.
      rlimit limit{};
      ::getrlimit(RLIMIT_AS, &limit);
      // The limit is relative to what the process already uses, because the size of the test
      // program with its libraries varies. 96 << 20 is 100,663,296 bytes of room; the 64-bit type
      // keeps the sum from overflowing.
      limit.rlim_cur = static_cast<rlim_t>(VmSizeBytes() + (std::uint64_t{96} << 20));
      // A marker that cannot equal the expected text, so a system that refuses the limit shows up
      // as that and not as a fault of the reader.
      if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("<setrlimit failed>");
      return ErrorTextOf([&] { ReadCourseExchange(path, CourseFormatOf(path)); });
    });
    // The exact text matters: a crash, a different error or a successful read would each give
    // something else.
    EXPECT_EQ(result, "メモリが不足しています");
  }
}

// The number has to be plain ASCII with "." as the separator, and the whole text must belong to
// it: "35,5" is refused rather than read as 35. Blanks around it, tabs and line breaks included,
// are allowed, as XML text often has them. A lone "." or "-.e5" has no digit in the mantissa,
// "1e99999" is beyond the range, and full-width digits do not count as digits.
TEST(CoordinateFromText, NeedsADigitAndTheCourseMapsNumberGrammar) {
  const struct {
    const char* text;
    bool ok;
    Extended value;
  } cases[] = {
      {"35.6575", true, 35.6575L},  {" \t-139.7447\n", true, -139.7447L}, {"1e-3", true, 0.001L},
      {"+.5", true, 0.5L},          {"7.", true, 7},                       {".", false, 0},
      {"-.e5", false, 0},           {"", false, 0},                        {"35,5", false, 0},
      {"0x10", false, 0},           {"nan", false, 0},                     {"1e99999", false, 0},
      {"３５", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No accepted case has the value -1, so a call that returned true without storing a number
    // would be caught.
    Extended value = -1;
    EXPECT_EQ(CoordinateFromText(QString::fromUtf8(c.text), value), c.ok);
    // After a refusal only the return value is checked; what is in value then is left open.
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace velmora::testing

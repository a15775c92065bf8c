// The course map button with files of other track tools: GPX, KML and
// GeoJSON, chosen as the user would choose them.
#include <QBuffer>
#include <QImage>

#include "app/desktop.h"
#include "course/course_map.h"
#include "exchange/gpx_writer.h"
#include "form_fixture.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// Two edges a little inside the run of SquareRun(), in each format.
const char kEdgesPth[] =
    "<path>\n139.0001,35.0001,0\n139.0019,35.0001,0\n139.0019,35.0009,0\n</path>\n"
    "<path>\n139.0002,35.0002\n139.0002,35.0008\n</path>\n";
// Same points, order and decimal digits as the .pth text, so the pictures can be compared pixel
// for pixel. The second line leaves out the altitude, as its .pth twin does, so tuples of three
// and of two numbers are both read.
const char kEdgesKml[] =
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Folder><Placemark><LineString><coordinates>"
    "139.0001,35.0001,0 139.0019,35.0001,0 139.0019,35.0009,0</coordinates></LineString></Placemark>"
    "<Placemark><LineString><coordinates>139.0002,35.0002 139.0002,35.0008</coordinates></LineString>"
    "</Placemark></Folder></Document></kml>";
// Longitude comes first in each position, as in the .pth lines.
const char kEdgesGeoJson[] =
    R"({"type": "FeatureCollection", "features": [
        {"type": "Feature", "geometry": {"type": "LineString",
          "coordinates": [[139.0001, 35.0001, 0], [139.0019, 35.0001, 0], [139.0019, 35.0009, 0]]}},
        {"type": "Feature", "geometry": {"type": "LineString", "coordinates": [[139.0002, 35.0002], [139.0002, 35.0008]]}}]})";

// Each test writes its files into a scratch folder and picks them through the button, so the
// dialog, the reader and the drawing are exercised together.
class CourseExchangeCommandsTest : public FormTest {
 protected:
  std::string Text(const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    WriteBytes(path, Bytes(text.begin(), text.end()));
    return path;
  }
  // A course map is drawn only once a base is loaded, so every test that compares pictures calls
  // this first.
  void LoadBase() {
    const std::string path = dir.File("base.rvx");
    WriteBytes(path, RecordsToBytes(SquareRun()));
    Click(form->ButtonLdBas, Q(path));
  }
  // The .pth edges as GPX, as our own writer puts a course map.
  std::string EdgesGpx() {
    TPaths paths;
    std::int64_t count = 0;
    // The GPX is written from parsed points, not from the text. A failed load is reported with
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(LoadCourseMap(Text("for-gpx.pth", kEdgesPth), paths, count));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteCourseGpx(buffer, paths, QStringLiteral("edges"));
    return buffer.data().toStdString();
  }
  ScratchDir dir;
};

// Qt's dialog gets one filter per pair, ours first so it is the one chosen.
TEST_F(CourseExchangeCommandsTest, DialogOffersOurFormatFirstAndTheSharedOnesAfter) {
  EXPECT_EQ(QtNameFilters(form->OpenDialog3.Filter),
            (QStringList{QStringLiteral("コース図 (*.pth)"),
                         QStringLiteral("GPX / KML / GeoJSON (*.gpx *.kml *.geojson *.json)")}));
  // The run dialog keeps its single filter: the shared formats belong to the course map alone.
  EXPECT_EQ(QtNameFilters(form->OpenDialog1.Filter), QStringList{QStringLiteral("走行データファイル (*.rvx)")});
}

// Each format's copy of the two edges draws exactly the .pth's picture, and
// the name chosen is kept as it is, not turned into a .pth.
TEST_F(CourseExchangeCommandsTest, SharedFilesAreDrawnExactlyLikeThePth) {
  LoadBase();
  Click(form->ButtonPath, Q(Text("edges.pth", kEdgesPth)));
  const QImage expected = SurfaceImage(*form);
  // Without this, two surfaces with no course on them would compare equal and the loop below would
  // prove nothing.
  ASSERT_GT(CountOf(expected, kCoursePx), 100);

  // The upper-case KML ending shows that the format is recognised whatever the case, and the same
  // GeoJSON text goes under both of its endings.
  const std::pair<const char*, std::string> files[] = {
      {"edges.gpx", EdgesGpx()}, {"edges.KML", kEdgesKml}, {"edges.geojson", kEdgesGeoJson}, {"edges.json", kEdgesGeoJson}};
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    // A map of one path goes in before each file, so the count of 2 and the matching picture
    // cannot be left over from the round before.
    Click(form->ButtonPath, Q(Text("other.pth", "<path>\n1,1\n2,2\n</path>\n")));
    ASSERT_EQ(PathCount, 1);
    const std::string path = Text(name, text);
    Click(form->ButtonPath, Q(path));
    EXPECT_EQ(PathCount, 2);
    EXPECT_NE(Paths.Layout(), nullptr);
    EXPECT_TRUE(SurfaceImage(*form) == expected);
    EXPECT_EQ(form->OpenDialog3.FileName, Q(path));
  }
  EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join(u'\n').toStdString();
}

TEST_F(CourseExchangeCommandsTest, FileNotWellFormedIsNamedWithItsLineAndTheOldMapStays) {
  LoadBase();
  Click(form->ButtonPath, Q(Text("edges.pth", kEdgesPth)));
  const QImage before = SurfaceImage(*form);
  const std::string broken = Text("broken.kml", "<kml>\n<Placemark><LineString>\n<coordinates>1,2 3,4</coordinates>\n"
                                                "</Placemark>\n</kml>\n");
  Click(form->ButtonPath, Q(broken));
  ASSERT_EQ(desktop.errors.size(), 1);
  // Only the start is compared; the reason after the colon is left open.
  EXPECT_TRUE(desktop.errors[0].startsWith(QStringLiteral("ファイル \"%1\" を読めません (4 行 12 列): ").arg(Q(broken))))
      << desktop.errors[0].toStdString();
  EXPECT_EQ(PathCount, 2);
  EXPECT_NE(Paths.Layout(), nullptr) << "the map kept is laid out again";
  EXPECT_TRUE(SurfaceImage(*form) == before);
  // The dialog remembers the refused name even though the map on show is still the old one.
  EXPECT_EQ(form->OpenDialog3.FileName, Q(broken));
}

TEST_F(CourseExchangeCommandsTest, FileWithoutALineOrWithoutAFileLeavesTheOldMap) {
  LoadBase();
  Click(form->ButtonPath, Q(Text("edges.pth", kEdgesPth)));
  const QImage before = SurfaceImage(*form);
  Text("missing.pth", kEdgesPth);  // the .pth rule does not reach it
  // The first two are well formed but hold no line: one has a lone waypoint, the other no
  // features. The third is only a path, with nothing written there.
  const std::pair<std::string, QString> files[] = {
      {Text("pins.gpx", "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"35.0005\" lon=\"139.001\"/></gpx>"),
       QStringLiteral("線がないのでコース図にしませんでした: ")},
      {Text("empty.geojson", R"({"type": "FeatureCollection", "features": []})"),
       QStringLiteral("線がないのでコース図にしませんでした: ")},
      {dir.File("missing.gpx"), QStringLiteral("ファイルがありません: ")}};
  for (const auto& [name, status] : files) {
    SCOPED_TRACE(name);
    PaintCounter counter(form->PaintBox1);
    Click(form->ButtonPath, Q(name));
    // These refusals go to the status line with the file's name, and the error box stays unused,
    // as the last check confirms.
    EXPECT_EQ(form->StatusText(), status + Q(name));
    EXPECT_EQ(PathCount, 2);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_TRUE(SurfaceImage(*form) == before);
  }
  EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join(u'\n').toStdString();
}

}  // namespace
}  // namespace velmora::testing

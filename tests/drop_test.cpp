// Files dropped on the window: a course map loads as one, a run asks which
// slot it is for, and anything else is refused on the status line.
#include <QUrl>

#include "form_fixture.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// The order gives the answers their meaning: 0 loads the run as the base, 1 as the target to be
// corrected, and -1 in a case stands for a dismissed menu.
const QStringList kRunMenu = {QStringLiteral("基準として読込"), QStringLiteral("補正対象として読込")};

struct DropCase {
  const char* name;
  QStringList files;   // names in the scratch folder, or full URLs with "://"
  QList<int> menu;     // answers to the run menus, in order
  bool base, target;   // loaded afterwards
  std::int64_t paths;  // course map paths afterwards
  const char* status;  // "" for none; %1 stands for the first file's path
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

// The form fixture is already a gtest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DroppedFiles : public FormFileTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedFiles, LoadAsTheirKindSays) {
  const DropCase& c = GetParam();
  // Two records, which is the point count the status texts of the run cases expect.
  const Bytes run = RecordsToBytes({MakeRecord(0, 35.0L, 139.0L, 0.001), MakeRecord(1, 35.001L, 139.001L, 0.002)});
  const std::string map = "<path>\n139.0,35.0\n139.1,35.1\n</path>\n<path>\n139.0,35.0\n139.2,35.0\n</path>\n";
  File("run.rvx", run);
  File("RUN2.RVX", run);
  File("course.pth", Bytes(map.begin(), map.end()));
  File("notes.txt", Bytes{'x'});
  // One track with two segments has to count as two paths. The KML below holds one line and the
  // GeoJSON three.
  const std::string gpx =
      "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" creator=\"t\"><trk><trkseg>"
      "<trkpt lat=\"35.0\" lon=\"139.0\"/><trkpt lat=\"35.1\" lon=\"139.1\"/></trkseg><trkseg>"
      "<trkpt lat=\"35.0\" lon=\"139.0\"/><trkpt lat=\"35.0\" lon=\"139.2\"/></trkseg></trk></gpx>";
  const std::string kml =
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><LineString><coordinates>139.0,35.0 139.1,35.1"
      "</coordinates></LineString></Placemark></kml>";
  const std::string geojson =
      "{\"type\":\"MultiLineString\",\"coordinates\":[[[139.0,35.0],[139.1,35.1]],[[139.0,35.0],[139.2,35.0]],"
      "[[139.3,35.3],[139.4,35.4]]]}";
  File("course.gpx", Bytes(gpx.begin(), gpx.end()));
  File("Course.KML", Bytes(kml.begin(), kml.end()));
  File("course.geojson", Bytes(geojson.begin(), geojson.end()));
  QList<QUrl> urls;
  for (const QString& f : c.files) {
    // A plain name becomes a file URL in the scratch folder whether or not the file was written,
    // which is how gone.rvx stands for a missing run.
    urls << (f.contains(QStringLiteral("://")) ? QUrl(f) : QUrl::fromLocalFile(Q(dir.File(f.toStdString()))));
  }
  // Answers are queued before the drop because the menus open while it is handled.
  for (int answer : c.menu) desktop.menuAnswers.push_back(answer);

  QMimeData mime;
  mime.setUrls(urls);
  const DropResult result = DropOn(*form, mime);
  EXPECT_TRUE(result.entered);
  EXPECT_TRUE(result.dropped);
  // One menu is expected for each answer, a dismissed one included. Course maps and refused files
  // have no answers, so a menu for them fails here.
  EXPECT_EQ(desktop.menusShown, QList<QStringList>(c.menu.size(), kRunMenu));
  EXPECT_EQ(BaseLoaded, c.base);
  EXPECT_EQ(TargetLoaded, c.target);
  EXPECT_EQ(PathCount, c.paths);
  // A web address has no local path, so the message is expected to show the address itself.
  const QString first = urls[0].isLocalFile() ? urls[0].toLocalFile() : urls[0].toDisplayString();
  // An empty status skips the check; it does not demand an empty status line.
  if (*c.status) {
    EXPECT_EQ(form->StatusText(), QString::fromUtf8(c.status).arg(first));
  }
  // This holds for refused and missing files too: they are reported on the status line, not as
  // errors on the desktop.
  EXPECT_TRUE(desktop.errors.isEmpty());
  EXPECT_TRUE(desktop.dialogsShown.isEmpty()) << "a drop opens no file dialog";
}

// Compared with the status line to the letter once the first dropped file has replaced %1, so a
// change to the form's wording or list of formats must be made here as well.
const char kRefused[] = "読み込めるのは .rvx、コース図 (.pth) と GPX / KML / GeoJSON のファイルです: %1";

// The missing run still uses up a menu answer, so the slot is asked for before the file is found
// to be gone. With several files, the answers go to the runs in drop order, 0 to run.rvx and 1 to
// RUN2.RVX, and the course map between them takes none. The status then lists base, target and
// course map, whatever the drop order. Case names keep to letters, digits and underscores because
// they become gtest names.
INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedFiles,
    ::testing::Values(DropCase{"course_map", {"course.pth"}, {}, false, false, 2, "コース図: course.pth (2 本)"},
                      DropCase{"gpx_course_map", {"course.gpx"}, {}, false, false, 2, "コース図: course.gpx (2 本)"},
                      DropCase{"kml_course_map_any_case", {"Course.KML"}, {}, false, false, 1, "コース図: Course.KML (1 本)"},
                      DropCase{"geojson_course_map", {"course.geojson"}, {}, false, false, 3,
                               "コース図: course.geojson (3 本)"},
                      DropCase{"run_as_base", {"run.rvx"}, {0}, true, false, 0, "基準: run.rvx (2 点)"},
                      DropCase{"run_as_target", {"run.rvx"}, {1}, false, true, 0, "補正対象: run.rvx (2 点)"},
                      DropCase{"run_menu_dismissed", {"run.rvx"}, {-1}, false, false, 0, ""},
                      DropCase{"upper_case_extension", {"RUN2.RVX"}, {1}, false, true, 0, ""},
                      DropCase{"other_file", {"notes.txt"}, {}, false, false, 0, kRefused},
                      DropCase{"web_address", {"https://example.org/run.rvx"}, {}, false, false, 0, kRefused},
                      DropCase{"missing_run", {"gone.rvx"}, {0}, false, false, 0, "ファイルがありません: %1"},
                      DropCase{"several_at_once", {"run.rvx", "course.pth", "RUN2.RVX"}, {0, 1}, true, true, 2,
                               "基準: run.rvx (2 点)  補正対象: RUN2.RVX (2 点)  コース図: course.pth (2 本)"}),
    [](const auto& info) { return std::string(info.param.name); });

using DropTest = FormTest;

// The text looks like a run's file name but comes without a URL, so the drag must be turned away
// on entering.
TEST_F(DropTest, OnlyDragsThatCarryFilesAreTaken) {
  QMimeData text;
  text.setText(QStringLiteral("run.rvx"));
  const DropResult result = DropOn(*form, text);
  EXPECT_FALSE(result.entered);
  EXPECT_FALSE(result.dropped);
  // The window still accepts drops in general, so the refusal came from what the drag carried.
  EXPECT_TRUE(form->acceptDrops());
}

}  // namespace
}  // namespace velmora::testing

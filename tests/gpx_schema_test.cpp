// What we write as GPX validates against the GPX 1.1 schema (tests/data/
// gpx.xsd), checked by xmllint: tracks with and without times and with our
// extension elements, and course maps. A document the schema refuses is
// refused, so a pass means the check ran.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <limits>

#include "exchange/gpx_writer.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

struct TSchemaCase {
  const char* name;
  // A function, so that the document is made inside the running test. Parameters are set up before
  // any test runs, and a failed expectation in StartAt would then belong to none.
  std::function<QByteArray()> document;
  bool valid;
};

void PrintTo(const TSchemaCase& c, std::ostream* out) { *out << c.name; }

// Works for any writer that takes a device; the bytes are copied out before the buffer goes.
QByteArray Written(const std::function<void(QIODevice&)>& write) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  write(buffer);
  return buffer.data();
}

std::optional<QDateTime> StartAt(const char* text) {
  std::optional<QDateTime> start;
  QString problem;
  EXPECT_TRUE(ParseStartTime(QString::fromLatin1(text), start, problem)) << problem.toStdString();
  return start;
}

// A run with fractional, negative and missing values, across the antimeridian.
TLapDtRec VariedRun() {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  // The last longitude, 180.5, lies past the meridian, and the one before it rounds to 180 at ten
  // decimals. GPX allows only longitudes below 180, so both have to be brought round by a turn.
  // The NaN values must leave no empty element behind.
  return TrackOf({MakeRecord(0, 35.37123456789L, 138.9268765432L, 0, 0, 0, -12.25L),
                  MakeRecord(1, -89.99999999999L, 179.99999999999L, 0.5 / 86400, 1.5L, 98.7L, nan),
                  MakeRecord(2, 90, 180.5L, 1.25, nan, nan, 3000)});
}

TPaths TwoPaths() {
  TPaths paths(2);
  paths[0].Points = {{35.0L, 139.0L}, {35.1L, 139.1L}};
  // Ends where it began and crosses the zero meridian, so longitudes of both signs occur in one
  // path.
  paths[1].Points = {{51.5L, -0.5L}, {51.25L, 0.25L}, {51.5L, -0.5L}};
  return paths;
}

class GpxSchema : public ::testing::TestWithParam<TSchemaCase> {};

TEST_P(GpxSchema, XmllintAgrees) {
  const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  // A missing tool fails the test instead of skipping it, so the check cannot drop out unnoticed.
  ASSERT_FALSE(xmllint.isEmpty()) << "xmllint is missing: scripts/install-deps test installs it (libxml2-utils)";
  ScratchDir dir;
  const QString path = QFile::decodeName(dir.File("run.gpx").c_str());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(GetParam().document());
  // Closed before xmllint starts, since buffered bytes would otherwise be missing from the file it
  // reads.
  file.close();

  QProcess lint;
  lint.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                       QStringLiteral(VELMORA_GPX_SCHEMA), path});
  ASSERT_TRUE(lint.waitForFinished(30000));
  const QString report = QString::fromLocal8Bit(lint.readAllStandardError());
  // A crash counts as a refusal, and so does any other nonzero exit, such as an unreadable schema.
  // The valid cases guard against that: they would fail in the same run.
  EXPECT_EQ(lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0, GetParam().valid) << report.toStdString();
}

// The course name holds <, > and &, which would break the document if they were written unescaped.
INSTANTIATE_TEST_SUITE_P(
    Written, GpxSchema,
    ::testing::Values(
        TSchemaCase{"TrackWithoutTime", [] { return Written([](QIODevice& d) { WriteTrackGpx(d, VariedRun(), std::nullopt); }); }, true},
        TSchemaCase{"TrackWithTime",
                    [] { return Written([](QIODevice& d) { WriteTrackGpx(d, VariedRun(), StartAt("2026-12-15T09:00:00+09:00")); }); },
                    true},
        TSchemaCase{"OneFixTrack",
                    [] { return Written([](QIODevice& d) { WriteTrackGpx(d, TrackOf({MakeRecord(0, 1, 2)}), std::nullopt); }); },
                    true},
        TSchemaCase{"CourseMap", [] { return Written([](QIODevice& d) { WriteCourseGpx(d, TwoPaths(), QStringLiteral("コース <1> & 2")); }); },
                    true},
        // The check itself: our elements outside <extensions>, and a latitude
        // beyond the pole, are refused.
        TSchemaCase{"OwnElementOutsideExtensions",
                    [] {
                      QByteArray gpx = Written([](QIODevice& d) { WriteTrackGpx(d, VariedRun(), std::nullopt); });
                      // Taking the wrapper away leaves speed and distance directly inside the
                      // point, where the schema has no place for them.
                      return gpx.replace("<extensions>", "").replace("</extensions>", "");
                    },
                    false},
        TSchemaCase{"LatitudeBeyondThePole",
                    [] {
                      QByteArray gpx = Written([](QIODevice& d) { WriteTrackGpx(d, TrackOf({MakeRecord(0, 1, 2)}), std::nullopt); });
                      // Patched into the text because the writer itself refuses such a latitude.
                      // The pattern has to match the ten decimals exactly; otherwise nothing is
                      // replaced, the document stays valid and this case fails.
                      return gpx.replace("lat=\"1.0000000000\"", "lat=\"90.5\"");
                    },
                    false}),
    [](const ::testing::TestParamInfo<TSchemaCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing

// The ways in from a terminal: batch commands through the dispatcher, and
// the window's own options and file names.
#include <QDir>

#include "app/batch/batch_command.h"
#include "app/entry.h"
#include "form_fixture.h"
#include "program_run.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// A stand-in command with one option and one argument, recording its calls.
struct RecordedCommand {
  // Counted on entry, before the target is looked at, so a run that fails still counts and zero
  // proves that the dispatcher stopped before the handler.
  int runs = 0;
  QString target;
  QString step;

  // The handler keeps a pointer to this object, so the RecordedCommand must outlive the table made
  // from its entry; the tests declare it first.
  TBatchCommand Entry() {
    return {QStringLiteral("nudge"), QStringLiteral("動かす"),
            [](QCommandLineParser& parser) {
              // The third text is the value's name, and it is what makes the option take a value:
              // "--step 5" then uses up the 5, and a "--step" with nothing after it is a parse
              // error.
              parser.addOption({QStringLiteral("step"), QStringLiteral("刻み"), QStringLiteral("m")});
              // This only feeds the help text. The parser does not insist on a positional
              // argument, so the handler has to check for a missing one itself.
              parser.addPositionalArgument(QStringLiteral("TARGET"), QStringLiteral("補正対象"));
            },
            [this](const QCommandLineParser& parser, TBatchIo& io) {
              ++runs;
              // value(0) gives an empty string when the list is empty, which the check below turns
              // into exit code 1.
              target = parser.positionalArguments().value(0);
              step = parser.value(QStringLiteral("step"));
              if (target.isEmpty()) {
                io.err << "no target\n";
                return 1;
              }
              io.out << "moved " << target << '\n';
              return 0;
            }};
  }
};

struct BatchRun {
  int code;
  QString out;
  QString err;
};

// Runs one command line in this process and catches what it prints. The program path goes in front
// because the parser takes the first argument as the program's name, not as input.
BatchRun Batch(std::span<const TBatchCommand> commands, QStringList args) {
  args.prepend(QStringLiteral("/usr/bin/velmora"));
  QString out, err;
  QTextStream o(&out), e(&err);
  TBatchIo io{o, e};
  const int code = RunBatchCommand(commands, args, io);
  // Flushed before the strings are copied into the result, so the copies do not depend on what the
  // streams still hold.
  o.flush();
  e.flush();
  return {code, out, err};
}

// The output also shows that the command's own name is taken off before the handler sees the
// positional arguments: otherwise value(0) would be "nudge" and not "run1.rvx".
TEST(BatchDispatch, RunsTheNamedCommandWithItsParsedArguments) {
  RecordedCommand recorded;
  const std::vector<TBatchCommand> table = {recorded.Entry()};
  const BatchRun run = Batch(table, {"nudge", "--step", "5", "run1.rvx"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, QStringLiteral("moved run1.rvx\n"));
  // Checked before the second run below, which would raise the count to 2.
  EXPECT_EQ(recorded.runs, 1);
  EXPECT_EQ(recorded.step, QStringLiteral("5"));
  // The command's own failure code comes back unchanged.
  EXPECT_EQ(Batch(table, {"nudge"}).code, 1);
}

// Three ways to get the usage code: an option that was not declared, a declared one without its
// value, and help for a name outside the table.
TEST(BatchDispatch, UsageErrorsStopBeforeTheCommandRuns) {
  RecordedCommand recorded;
  const std::vector<TBatchCommand> table = {recorded.Entry()};
  const BatchRun unknown = Batch(table, {"nudge", "--sideways", "run1.rvx"});
  EXPECT_EQ(unknown.code, kBatchUsageError);
  EXPECT_TRUE(unknown.err.contains(QStringLiteral("sideways"))) << unknown.err.toStdString();
  EXPECT_TRUE(unknown.err.contains(QStringLiteral("velmora nudge --help"))) << unknown.err.toStdString();
  const BatchRun missingValue = Batch(table, {"nudge", "run1.rvx", "--step"});
  EXPECT_EQ(missingValue.code, kBatchUsageError);
  EXPECT_EQ(recorded.runs, 0);
  EXPECT_EQ(Batch(table, {"help", "shove"}).code, kBatchUsageError);
}

TEST(BatchDispatch, HelpListsTheTableAndDescribesACommand) {
  RecordedCommand recorded;
  const std::vector<TBatchCommand> table = {recorded.Entry()};
  const BatchRun list = Batch(table, {"help"});
  EXPECT_EQ(list.code, 0);
  // The two spaces tie the match to the listing's name column; "nudge" alone could match elsewhere
  // in the text.
  EXPECT_TRUE(list.out.contains(QStringLiteral("nudge  "))) << list.out.toStdString();
  EXPECT_TRUE(list.out.contains(QStringLiteral("動かす")));
  // No "align" is in this table, so this comes from the fixed part of the listing. It shows the
  // spelling that opens a file which shares its name with a command.
  EXPECT_TRUE(list.out.contains(QStringLiteral("./align")));

  for (const QStringList& args : {QStringList{"nudge", "--help"}, QStringList{"help", "nudge"}}) {
    SCOPED_TRACE(args.join(u' ').toStdString());
    const BatchRun help = Batch(table, args);
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("velmora nudge"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--step"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("TARGET")));
  }
  // Neither the listing nor the two ways of asking for a command's help may call the handler.
  EXPECT_EQ(recorded.runs, 0);

  const BatchRun none = Batch({}, {"help"});
  EXPECT_EQ(none.code, 0);
  EXPECT_TRUE(none.out.contains(QStringLiteral("登録されたコマンドはありません"))) << none.out.toStdString();
}

// The match is exact and minds case. A path such as "./nudge" is no command, so a file of that
// name can still be opened in the window.
TEST(BatchDispatch, OnlyABareRegisteredNameOrHelpIsACommand) {
  RecordedCommand recorded;
  const std::vector<TBatchCommand> table = {recorded.Entry()};
  EXPECT_TRUE(IsBatchCommand(table, QStringLiteral("nudge")));
  EXPECT_TRUE(IsBatchCommand(table, QStringLiteral("help")));
  EXPECT_TRUE(IsBatchCommand({}, QStringLiteral("help")));
  for (const char* file : {"./nudge", "nudge.rvx", "Nudge", "-", "base.rvx", ""}) {
    EXPECT_FALSE(IsBatchCommand(table, QString::fromUtf8(file))) << file;
  }
}

// A row without an exit code expects file names and no text. With 0 the text is expected in Out,
// with 2 in Err, and in both the file slots stay empty, even for "b.rvx --help".
struct WindowArgsCase {
  const char* name;
  QStringList args;
  std::optional<int> exitCode;
  TStartFiles files;
  const char* outHas;  // "" where nothing is printed
  const char* errHas;
};

// Makes a failing row show its name; without it the test library would print the struct's raw
// bytes.
void PrintTo(const WindowArgsCase& c, std::ostream* os) { *os << c.name; }

class WindowArguments : public ::testing::TestWithParam<WindowArgsCase> {};

TEST_P(WindowArguments, Parse) {
  const WindowArgsCase& c = GetParam();
  QStringList args = c.args;
  args.prepend(QStringLiteral("velmora"));
  const TWindowStart start = ParseWindowArguments(args);
  EXPECT_EQ(start.ExitCode, c.exitCode);
  EXPECT_EQ(start.Files.Base, c.files.Base);
  EXPECT_EQ(start.Files.Target, c.files.Target);
  EXPECT_EQ(start.Files.Course, c.files.Course);
  const QString outHas = QString::fromUtf8(c.outHas), errHas = QString::fromUtf8(c.errHas);
  // An empty expectation needs its own check, because contains() with an empty string is true for
  // whatever was printed.
  if (outHas.isEmpty()) EXPECT_TRUE(start.Out.isEmpty()) << start.Out.toStdString();
  else EXPECT_TRUE(start.Out.contains(outHas)) << start.Out.toStdString();
  if (errHas.isEmpty()) EXPECT_TRUE(start.Err.isEmpty()) << start.Err.toStdString();
  else EXPECT_TRUE(start.Err.contains(errHas)) << start.Err.toStdString();
}

// Names fill base, target and course in that order, and "-" leaves its slot empty: "b.rvx - c.pth"
// gives a base and a course but no target. A fourth name has no slot, so the error quotes "d.rvx".
// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowArguments,
    ::testing::Values(
        WindowArgsCase{"nothing", {}, std::nullopt, {}, "", ""},
        WindowArgsCase{"three_files", {"b.rvx", "t.rvx", "c.pth"}, std::nullopt, {"b.rvx", "t.rvx", "c.pth"}, "", ""},
        WindowArgsCase{"base_only", {"b.rvx"}, std::nullopt, {"b.rvx", "", ""}, "", ""},
        WindowArgsCase{"dash_skips_the_base", {"-", "t.rvx"}, std::nullopt, {"", "t.rvx", ""}, "", ""},
        WindowArgsCase{"dash_skips_the_target", {"b.rvx", "-", "c.pth"}, std::nullopt, {"b.rvx", "", "c.pth"}, "",
                       ""},
        WindowArgsCase{"a_file_named_dash", {"./-"}, std::nullopt, {"./-", "", ""}, "", ""},
        WindowArgsCase{"after_double_dash_an_option_is_a_name", {"--", "--help"}, std::nullopt, {"--help", "", ""},
                       "", ""},
        WindowArgsCase{"four_files", {"a", "b", "c", "d.rvx"}, 2, {}, "", "d.rvx"},
        WindowArgsCase{"help", {"b.rvx", "--help"}, 0, {}, "基準.rvx", ""},
        WindowArgsCase{"short_help", {"-h"}, 0, {}, "補正対象.rvx", ""},
        WindowArgsCase{"version", {"--version"}, 0, {}, "velmora 0.", ""},
        WindowArgsCase{"unknown_option", {"--sideways"}, 2, {}, "", "sideways"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run of two fixes and a course map of two paths, in a scratch folder.
class StartFilesTest : public FormFileTest {
 protected:
  void SetUp() override {
    FormFileTest::SetUp();
    // The times are not zero, because loading a run with zero time raises a floating point error.
    // The first latitude, 35.0, is what RefLat is expected to become.
    const Bytes run = RecordsToBytes({MakeRecord(0, 35.0L, 139.0L, 0.001), MakeRecord(1, 35.001L, 139.002L, 0.002)});
    base = Q(File("base.rvx", run));
    target = Q(File("target.rvx", run));
    // Longitude comes before latitude on each line. Two blocks of two points give a PathCount of
    // 2.
    const std::string map = "<path>\n139.0,35.0\n139.1,35.1\n</path>\n<path>\n139.0,35.0\n139.2,35.0\n</path>\n";
    course = Q(File("course.pth", Bytes(map.begin(), map.end())));
  }
  QString base, target, course;
};

// The names must end up in the dialogs although no dialog is shown, so that the next open or save
// offers them. SaveDialog1 takes the target's name, as it does after a load by button.
TEST_F(StartFilesTest, ThreeFilesLoadAsIfChosenInTheirDialogs) {
  OpenStartFiles(*form, {base, target, course});
  EXPECT_TRUE(BaseLoaded);
  EXPECT_TRUE(TargetLoaded);
  EXPECT_EQ(PathCount, 2);
  EXPECT_EQ(RefLat, 35.0L);
  EXPECT_EQ(form->OpenDialog1.FileName, base);
  EXPECT_EQ(form->OpenDialog2.FileName, target);
  EXPECT_EQ(form->SaveDialog1.FileName, target);
  EXPECT_EQ(form->OpenDialog3.FileName, course);
  EXPECT_TRUE(desktop.errors.isEmpty());
  EXPECT_TRUE(desktop.dialogsShown.isEmpty());
}

TEST_F(StartFilesTest, RelativeNamesAreTakenFromTheWorkingFolder) {
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Q(dir.path())));
  OpenStartFiles(*form, {QString(), QStringLiteral("target.rvx"), QString()});
  // The working folder belongs to the whole process, so it is put back before the checks and later
  // tests do not start inside the scratch folder.
  QDir::setCurrent(before);
  EXPECT_FALSE(BaseLoaded);
  EXPECT_TRUE(TargetLoaded);
  EXPECT_EQ(form->SaveDialog1.FileName, target) << "saving offers the full path";
}

TEST_F(StartFilesTest, AMissingNameLeavesItsSlotEmptyAndTheOthersLoad) {
  // The missing names stand on both sides of the good one, so a failed base must not stop the
  // target. A missing file is refused silently, hence no error box.
  OpenStartFiles(*form, {Q(dir.File("gone.rvx")), target, Q(dir.File("gone.pth"))});
  EXPECT_FALSE(BaseLoaded);
  EXPECT_TRUE(TargetLoaded);
  EXPECT_EQ(PathCount, 0);
  EXPECT_TRUE(desktop.errors.isEmpty());
}

// Asks RunProgram for what the tests above ask of the functions: "--help" and "--version" get the
// window's answers, the bare word "help" the dispatcher's.
TEST(Program, AnswersInTheTerminalWithoutADisplay) {
  const ProgramRun help = RunProgram({QStringLiteral("--help")});
  EXPECT_EQ(help.code, 0) << help.err.toStdString();
  EXPECT_TRUE(help.out.contains(QStringLiteral("基準.rvx"))) << help.out.toStdString();

  const ProgramRun version = RunProgram({QStringLiteral("--version")});
  EXPECT_EQ(version.code, 0) << version.err.toStdString();
  // Compared whole, with its line end, where the table above looks just for "velmora 0."; a new
  // version number has to be entered here.
  EXPECT_EQ(version.out, QStringLiteral("velmora 0.2\n"));

  const ProgramRun list = RunProgram({QStringLiteral("help")});
  EXPECT_EQ(list.code, 0) << list.err.toStdString();
  EXPECT_TRUE(list.out.contains(QStringLiteral("velmora COMMAND"))) << list.out.toStdString();

  const ProgramRun unknown = RunProgram({QStringLiteral("help"), QStringLiteral("no-such-command")});
  EXPECT_EQ(unknown.code, kBatchUsageError);
  EXPECT_TRUE(unknown.err.contains(QStringLiteral("no-such-command"))) << unknown.err.toStdString();
}

}  // namespace
}  // namespace velmora::testing

/*
 * Decides from the command line how the program runs and creates the matching Qt application
 * object. A batch command and the plain help or version questions get a QCoreApplication, which
 * needs no display; the rest gets a QApplication and the window. ParseWindowArguments prints
 * nothing itself: it returns either files to open or an exit code with its texts, and RunVelmora
 * acts on that.
 */
#include "app/entry.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include "app/TForm1.h"
#include "app/application.h"
#include "app/batch/batch_command.h"

namespace {

const QString kSkip = QStringLiteral("-");

// A position past the end gives an empty string too, so `- run.rvx` leaves the base and course
// empty and names a target.
QString Slot(const QStringList& positional, int i) {
  const QString name = positional.value(i);
  return name == kSkip ? QString() : name;
}

// --help and --version answer in the terminal, so they must not need a
// display either.
bool AsksOnlyTheTerminal(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    // What follows "--" is a file name even if it looks like an option.
    if (a == u"--") break;
    if (a == u"-h" || a == u"-?" || a == u"--help" || a == u"--help-all" || a == u"-v" || a == u"--version")
      return true;
  }
  return false;
}

// Call it only with ExitCode set, since it is dereferenced unchecked. The temporary streams flush
// at the end of their statements.
int Answer(const TWindowStart& start) {
  QTextStream(stdout) << start.Out;
  QTextStream(stderr) << start.Err;
  return *start.ExitCode;
}

int RunBatch(int argc, char* argv[]) {
  // No QApplication: batch commands run where there is no display.
  QCoreApplication app(argc, argv);
  SetUpTranslations(app);
  // These streams buffer; their text is written out at the latest when they are destroyed on
  // return, after the command has finished.
  QTextStream out(stdout);
  QTextStream err(stderr);
  TBatchIo io{out, err};
  return RunBatchCommand(BatchCommands(), QCoreApplication::arguments(), io);
}

}  // namespace

TWindowStart ParseWindowArguments(const QStringList& arguments) {
  TWindowStart start;
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("補正対象の走行データを基準の走行データに重ねて位置を補正します。\n"
                     "\"-\" はその欄を飛ばします。\"%1 help\" で一括処理のコマンドを表示します。")
          .arg(QStringLiteral("velmora")));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("基準.rvx"), QStringLiteral("基準として読み込む走行データ"),
                               QStringLiteral("[基準.rvx"));
  // The third argument is the piece shown in the usage line. The brackets nest, so the pieces up
  // to the last stay open and the last closes all three.
  parser.addPositionalArgument(QStringLiteral("補正対象.rvx"), QStringLiteral("補正対象として読み込む走行データ"),
                               QStringLiteral("[補正対象.rvx"));
  parser.addPositionalArgument(QStringLiteral("コース図.pth"), QStringLiteral("読み込むコース図"),
                               QStringLiteral("[コース図.pth]]]"));
  // parse() reports mistakes through its result, where process() would print and end the program
  // itself. Errors are settled first, then help, then version.
  if (!parser.parse(arguments)) {
    start.ExitCode = kBatchUsageError;
    start.Err = parser.errorText() + u'\n';
    return start;
  }
  if (parser.isSet(help)) {
    start.ExitCode = 0;
    start.Out = parser.helpText();
    return start;
  }
  if (parser.isSet(version)) {
    start.ExitCode = 0;
    start.Out = QStringLiteral("velmora %1\n").arg(QStringLiteral(VELMORA_VERSION));
    return start;
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 3) {
    start.ExitCode = kBatchUsageError;
    start.Err = QStringLiteral("ファイルは 3 つまでです (基準, 補正対象, コース図): %1\n")
                    .arg(positional.mid(3).join(u' '));
    return start;
  }
  start.Files = {Slot(positional, 0), Slot(positional, 1), Slot(positional, 2)};
  return start;
}

void OpenStartFiles(TForm1& form, const TStartFiles& files) {
  if (!files.Base.isEmpty()) form.OpenBase(files.Base);
  if (!files.Target.isEmpty()) form.OpenTarget(files.Target);
  if (!files.Course.isEmpty()) form.OpenCourse(files.Course);
}

int RunVelmora(int argc, char* argv[]) {
  // Must come before the scan for --help, or `shift --help` would be answered with the window's
  // help. It also means that a file with a command's name has to be given as a path, such as
  // ./align.
  if (argc > 1 && IsBatchCommand(BatchCommands(), QString::fromLocal8Bit(argv[1]))) return RunBatch(argc, argv);

  // The scan knows whole words only. A combined form such as -vh goes on to the QApplication
  // below, and ParseWindowArguments still answers it there.
  if (AsksOnlyTheTerminal(argc, argv)) {
    QCoreApplication app(argc, argv);
    SetUpTranslations(app);
    return Answer(ParseWindowArguments(QCoreApplication::arguments()));
  }

  // QApplication takes its own options (-platform and the like) out first.
  QApplication app(argc, argv);
  SetUpApplication(app);
  const TWindowStart start = ParseWindowArguments(QCoreApplication::arguments());
  if (start.ExitCode) return Answer(start);
  // Declared before the form and so destroyed after it; the form is given this object to work
  // with.
  TQtDesktop desktop;
  TForm1 Form1(desktop);
  OpenStartFiles(Form1, start.Files);
  Form1.show();
  return app.exec();
}

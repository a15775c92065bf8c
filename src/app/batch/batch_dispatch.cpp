/*
 * Turns a command line into a call of one entry of a command table. RunBatchCommand takes the word
 * after the program name, looks it up in the table it is given, lets the entry declare its options
 * on a fresh parser, parses the remaining words and hands the parser to the entry's Run, whose
 * result becomes the exit code. The word help is handled here and is no table entry. Lists and
 * help texts go to io.out with code 0, refusals to io.err with kBatchUsageError.
 */
#include <QCoreApplication>
#include <QFileInfo>

#include "app/batch/batch_command.h"

namespace {

const QString kHelp = QStringLiteral("help");

QString ProgramName(const QStringList& arguments) {
  const QString name = QFileInfo(arguments.value(0)).fileName();
  return name.isEmpty() ? QStringLiteral("velmora") : name;
}

void ListCommands(std::span<const TBatchCommand> commands, const QString& program, QTextStream& out) {
  out << QStringLiteral("使い方: %1 COMMAND [オプション] [引数]\n").arg(program)
      << QStringLiteral("        %1 [基準.rvx [補正対象.rvx [コース図.pth]]]  (ウィンドウを開く)\n\n").arg(program);
  if (commands.empty()) {
    out << QStringLiteral("登録されたコマンドはありません。\n");
  } else {
    out << QStringLiteral("コマンド:\n");
    // Starts from the width of "help", which gets a row below without being in the table. With
    // export-gpx as the longest name the width is 10, so names are padded to 12 columns.
    qsizetype width = kHelp.size();
    for (const TBatchCommand& c : commands) width = std::max(width, c.Name.size());
    for (const TBatchCommand& c : commands) out << "  " << c.Name.leftJustified(width + 2) << c.Summary << '\n';
    out << "  " << kHelp.leftJustified(width + 2) << QStringLiteral("この一覧、または help COMMAND で各コマンドの説明")
        << '\n';
  }
  out << QStringLiteral("\n\"%1 COMMAND --help\" で各コマンドの説明を表示します。\n").arg(program)
      << QStringLiteral("コマンドと同じ名前のファイルは ./align のようにパスで指定します。\n");
}

// Qt writes the usage line with the running executable's path; a command's
// usage names the program and the command as typed.
QString CommandHelp(const QCommandLineParser& parser, const QString& program, const QString& name) {
  QString text = parser.helpText();
  const QStringList running = QCoreApplication::arguments();
  const QString executable = running.isEmpty() ? QString() : running.constFirst();
  // An empty search text would be found at position 0 and the name put in front of the whole help,
  // hence the -1. One occurrence is replaced, the first.
  const auto at = executable.isEmpty() ? -1 : text.indexOf(executable);
  if (at >= 0) text.replace(at, executable.size(), program + u' ' + name);
  return text;
}

}  // namespace

// The result points into the caller's table and is valid as long as that table is. Names must
// match exactly, including case; of two equal names the first wins.
const TBatchCommand* FindBatchCommand(std::span<const TBatchCommand> commands, const QString& name) {
  for (const TBatchCommand& c : commands) {
    if (c.Name == name) return &c;
  }
  return nullptr;
}

bool IsBatchCommand(std::span<const TBatchCommand> commands, const QString& name) {
  return name == kHelp || FindBatchCommand(commands, name) != nullptr;
}

int RunBatchCommand(std::span<const TBatchCommand> commands, const QStringList& arguments, TBatchIo& io) {
  const QString program = ProgramName(arguments);
  QString name = arguments.value(1);
  QStringList rest = arguments.mid(2);
  if (name == kHelp) {
    if (rest.isEmpty()) {
      ListCommands(commands, program, io.out);
      return 0;
    }
    // `help COMMAND` is `COMMAND --help`.
    name = rest.takeFirst();
    if (!FindBatchCommand(commands, name)) {
      io.err << QStringLiteral("%1: 不明なコマンドです: %2\n").arg(program, name);
      return kBatchUsageError;
    }
    // Replaces whatever followed the command name, so `help shift x` is handled as `shift --help`.
    rest = {QStringLiteral("--help")};
  }
  const TBatchCommand* command = FindBatchCommand(commands, name);
  if (!command) {
    io.err << QStringLiteral("%1: 不明なコマンドです: %2\n").arg(program, name);
    return kBatchUsageError;
  }

  QCommandLineParser parser;
  parser.setApplicationDescription(command->Summary);
  const QCommandLineOption help = parser.addHelpOption();
  if (command->Declare) command->Declare(parser);
  // parse() skips the first element as the program's name; without this the command's first real
  // argument would be lost.
  rest.prepend(arguments.value(0));
  if (!parser.parse(rest)) {
    io.err << program << ' ' << name << ": " << parser.errorText() << '\n'
           << QStringLiteral("\"%1 %2 --help\" で使い方を表示します。\n").arg(program, name);
    return kBatchUsageError;
  }
  // Tested before Run, so --help works without the files and options the command would otherwise
  // demand.
  if (parser.isSet(help)) {
    io.out << CommandHelp(parser, program, name);
    return 0;
  }
  return command->Run(parser, io);
}

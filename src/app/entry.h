// The program's entry: a batch command when the first argument names one,
// otherwise the window, with up to three files named on the command line.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class TForm1;

// What the window's command line asks for. Paths are as typed; an empty one
// ("-" on the command line, or not given) leaves its slot alone.
struct TStartFiles {
  QString Base;
  QString Target;
  QString Course;
};

struct TWindowStart {
  TStartFiles Files;
  // Set when the program ends without a window (--help, --version, a usage
  // error), with what goes to the terminal.
  std::optional<int> ExitCode;
  QString Out;
  QString Err;
};

// Parses `velmora [options] [BASE.rvx [TARGET.rvx [COURSE.pth]]]`;
// arguments[0] is the program.
TWindowStart ParseWindowArguments(const QStringList& arguments);

// Loads the named files into the window in the order base, target, course,
// as if each had been chosen in its dialog.
void OpenStartFiles(TForm1& form, const TStartFiles& files);

int RunVelmora(int argc, char* argv[]);

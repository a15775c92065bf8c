// The real program, started as from a terminal with no display at all.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velmora::testing {

// Runs the program to its end with a display-free copy of the environment and returns its exit
// code and output; a crash, or no finish within 20 seconds, gives code -1.
struct ProgramRun {
  int code;
  QString out;
  QString err;
};

inline ProgramRun RunProgram(const QStringList& args) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // An inherited platform such as offscreen would let Qt start without a display.
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(VELMORA_EXE), args);
  if (!process.waitForFinished(20000)) {
    process.kill();
    // Waits for the killed child to end before process is destroyed.
    process.waitForFinished();
    return {-1, {}, QStringLiteral("<timed out>")};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromLocal8Bit(process.readAllStandardOutput()), QString::fromLocal8Bit(process.readAllStandardError())};
}

}  // namespace velmora::testing

// The real window, never shown, for the fuzz harnesses: its dialogs answer
// with a scratch file, its error box counts, and its surface is painted into
// a small image.
#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/TForm1.h"
#include "app/desktop.h"
#include "test_files.h"

namespace velmora::fuzz {

class TQuietDesktop : public TDesktop {
 public:
  QString answer;  // every file dialog chooses this
  QString RunFileDialog(QWidget*, const TFileDialog&) override { return answer; }
  void ShowError(QWidget*, const QString&, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  // Moves are thrown away rather than saved over the inputs.
  SaveAnswer AskSave(QWidget*, const QString&, const QString&) override { return SaveAnswer::Discard; }
  int ChooseFromMenu(QWidget*, const QPoint&, const QStringList&) override { return -1; }
};

// Creates the application (offscreen) and the window once per process.
TForm1& Window();
TQuietDesktop& Desktop();

// A file in a scratch folder of this process, under $TMPDIR (scripts/fuzz
// points it at /dev/shm).
std::string ScratchFile(const std::string& name);
void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Runs one command as the window runs it: its errors end it and go no further.
void RunCommand(TForm1& form, void (TForm1::*handler)(), const std::string& answer);

// Paints the surface at width x height into an image, as an expose would.
QImage PaintSurface(TForm1& form, int width, int height);

// Writes these records as a run file in the scratch folder; gives its path.
std::string WriteRun(const std::string& name, const std::vector<TRunDtRec>& run);

}  // namespace velmora::fuzz

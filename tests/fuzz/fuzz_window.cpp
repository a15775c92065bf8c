/*
 * Keeps one application, one form and one scripted desktop alive for the whole process, so that
 * each input meets the same window and state has to be reset between inputs. An input's file is
 * written to the scratch folder first; the command then gets its path from the shared desktop's
 * answer, and the form is painted into an image at the end.
 */
#include "fuzz_window.h"

#include <QApplication>
#include <vector>

#include "app/application.h"
#include "common/errors.h"
#include "test_files.h"

namespace velmora::fuzz {

namespace {

// Removed with what it holds when the process ends normally.
const testing::ScratchDir& Scratch() {
  static const testing::ScratchDir dir;
  return dir;
}

}  // namespace

TQuietDesktop& Desktop() {
  static TQuietDesktop desktop;
  return desktop;
}

TForm1& Window() {
  // Static because QApplication keeps references to argc and argv as long as it lives.
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* made = new QApplication(argc, argv);
    SetUpApplication(*made);
    return made;
  }();
  (void)app;
  static TForm1* form = new TForm1(Desktop());
  return *form;
}

std::string ScratchFile(const std::string& name) { return Scratch().File(name); }

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  testing::WriteBytes(path, testing::Bytes(data, data + size));
}

void RunCommand(TForm1& form, void (TForm1::*handler)(), const std::string& answer) {
  // Set before the handler runs, since its file dialog reads the answer during the call.
  Desktop().answer = QString::fromStdString(answer);
  try {
    (form.*handler)();
  } catch (const AppError&) {
    // Shown in the error box; the program goes on.
  }
}

QImage PaintSurface(TForm1& form, int width, int height) {
  form.PaintBox1->setGeometry(0, 0, width, height);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  form.PaintBox1->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

std::string WriteRun(const std::string& name, const std::vector<TRunDtRec>& run) {
  const std::string path = ScratchFile(name);
  testing::WriteBytes(path, testing::RecordsToBytes(run));
  return path;
}

}  // namespace velmora::fuzz

#include "fuzz_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/application.h"
#include "common/errors.h"
#include "rundata/run_record.h"

namespace velmora::fuzz {

namespace {

std::string MakeScratchDir() {
  std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string pattern = base + "/velmora-fuzz-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) {
    std::perror("velmora fuzz: mkdtemp");
    std::abort();
  }
  return buffer.data();
}

const std::string& ScratchDir() {
  // Never destroyed: the clean-up at exit still needs the name.
  static const std::string* dir = [] {
    const auto* made = new std::string(MakeScratchDir());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return made;
  }();
  return *dir;
}

}  // namespace

TQuietDesktop& Desktop() {
  static TQuietDesktop desktop;
  return desktop;
}

TForm1& Window() {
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

std::string ScratchFile(const std::string& name) { return ScratchDir() + "/" + name; }

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put <= 0) std::abort();
    done += static_cast<std::size_t>(put);
  }
  ::close(fd);
}

void RunCommand(TForm1& form, void (TForm1::*handler)(), const std::string& answer) {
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

std::string WriteSmallRun(const std::string& name, int records, long double lat, long double lon,
                          long double latStep, long double lonStep) {
  std::vector<TRunDtRec> run(static_cast<std::size_t>(records));
  for (int i = 0; i < records; ++i) {
    TRunDtRec& rec = run[static_cast<std::size_t>(i)];
    for (std::size_t b = 0; b < TRunDtRec::kSize; ++b) rec.Bytes[b] = static_cast<std::uint8_t>(i * 7 + b);
    const int corner = i % 4;
    rec.SetTime(0.0001 * (i + 1));
    rec.SetLat(lat + (corner == 1 || corner == 2 ? latStep : 0));
    rec.SetLon(lon + (corner >= 2 ? lonStep : 0));
    rec.SetAlt(10 + i);
    rec.SetSpeed(30 + i % 5);
    rec.SetDist(0.01L * (i + 1));
  }
  const std::string path = ScratchFile(name);
  WriteFile(path, reinterpret_cast<const std::uint8_t*>(run.data()), run.size() * TRunDtRec::kSize);
  return path;
}

}  // namespace velmora::fuzz

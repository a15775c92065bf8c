// Drives the real window offscreen: its dialogs and error box are answered
// and recorded by a scripted desktop.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWindow>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/TForm1.h"
#include "app/desktop.h"
#include "app/unit1.h"
#include "shown_window.h"
#include "table_row.h"
#include "test_files.h"
#include "view/projection.h"

namespace velmora::testing {

class ScriptedDesktop : public TDesktop {
 public:
  // Answers for the coming file dialogs, in order; a null string cancels.
  std::deque<QString> answers;
  std::deque<bool> yesNoAnswers;

  // "DialogName: offered file name" for each dialog shown.
  QStringList dialogsShown;
  // What each dialog shown was given: "DialogName Open|Save filter".
  QStringList dialogSettings;
  // Each error box's first line (the error's own text), and its whole text.
  QStringList errors;
  QStringList errorBoxes;
  QStringList errorTitles;
  QStringList questions;

  QString RunFileDialog(QWidget*, const TFileDialog& dialog) override {
    dialogsShown << dialog.Name + QStringLiteral(": ") + dialog.FileName;
    dialogSettings << dialog.Name +
                          (dialog.DialogKind == TFileDialog::Kind::Save ? QStringLiteral(" Save ")
                                                                        : QStringLiteral(" Open ")) +
                          dialog.Filter;
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected dialog " << dialog.Name.toStdString();
      return QString();
    }
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(QWidget*, const QString& title, const QString& text) override {
    errorTitles << title;
    errors << text.section(u'\n', 0, 0);
    errorBoxes << text;
  }
  // Answers for the coming save questions and pop-up menus, in order.
  std::deque<SaveAnswer> saveAnswers;
  std::deque<int> menuAnswers;
  QStringList saveQuestions;
  QList<QStringList> menusShown;

  SaveAnswer AskSave(QWidget*, const QString&, const QString& text) override {
    saveQuestions << text;
    if (saveAnswers.empty()) {
      ADD_FAILURE() << "unexpected save question " << text.toStdString();
      return SaveAnswer::Cancel;
    }
    const SaveAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  int ChooseFromMenu(QWidget*, const QPoint&, const QStringList& items) override {
    menusShown << items;
    if (menuAnswers.empty()) {
      ADD_FAILURE() << "unexpected menu " << items.join(u'|').toStdString();
      return -1;
    }
    const int answer = menuAnswers.front();
    menuAnswers.pop_front();
    return answer;
  }
  bool AskYesNo(QWidget*, const QString&, const QString& text) override {
    questions << text;
    if (yesNoAnswers.empty()) {
      ADD_FAILURE() << "unexpected question " << text.toStdString();
      return false;
    }
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
  }
};

// A scratch path as a dialog answer.
inline QString Q(const std::string& path) { return QString::fromStdString(path); }

// The drawing surface as the user sees it: PaintBox1 over Panel2's white.
inline QImage SurfaceImage(TForm1& form) {
  const QRect box = form.PaintBox1->geometry();
  return form.Panel2->grab(box).toImage().convertToFormat(QImage::Format_RGB32);
}

// The surface's colours as they come out of SurfaceImage.
constexpr QRgb kWhitePx = 0xFFFFFFFF;
constexpr QRgb kGridPx = 0xFFE0E0E0;
constexpr QRgb kCoursePx = 0xFFE8E8E8;
constexpr QRgb kBlackPx = 0xFF000000;
constexpr QRgb kRedPx = 0xFFFF0000;

inline std::string Hex(QRgb rgb) { return QString::number(rgb & 0xFFFFFF, 16).toStdString(); }

// How many pixels of the image have the colour.
inline int CountOf(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
  return n;
}

// Drags the data onto the window and drops it there, over the drawing
// surface, as a file manager would.
struct DropResult {
  bool entered;  // the drag was taken
  bool dropped;
};
inline DropResult DropOn(TForm1& form, QMimeData& mime) {
  const QPoint at = form.PaintBox1->mapTo(&form, QPoint(200, 150));
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Unit1::ResetState();
    form = std::make_unique<TForm1>(desktop);
    ShowExposed(*form);
  }
  void TearDown() override {
    form.reset();
    Unit1::ResetState();
  }

  // Clicks a button as the user would, answering its dialog with path.
  void Click(QAbstractButton* button, const QString& answer) {
    desktop.answers.push_back(answer);
    button->click();
    EXPECT_TRUE(desktop.answers.empty()) << "the dialog was not shown";
  }

  // The four arrows, east, west, south, north.
  std::vector<QToolButton*> Arrows() const {
    return {form->SpeedButtonE, form->SpeedButtonW, form->SpeedButtonS, form->SpeedButtonN};
  }

  // The target slot's records as bytes.
  static Bytes SlotBytes() { return TrackBytes(Unit1::TargetTrack); }

  // The pixel of a point under the view the last paint left; none where the
  // point has none.
  std::optional<QPoint> ProjectedPixel(Extended lat, Extended lon) const {
    const TProjection projection(Unit1::ViewExtent, Unit1::RefLat, form->PaintBox1->width(),
                                 form->PaintBox1->height());
    TPixel pixel;
    if (!projection.Project(lat, lon, pixel)) return std::nullopt;
    return QPoint(pixel.X, pixel.Y);
  }
  // As ProjectedPixel, for a point that must have a pixel.
  QPoint PixelOf(Extended lat, Extended lon) const {
    const std::optional<QPoint> pixel = ProjectedPixel(lat, lon);
    EXPECT_TRUE(pixel.has_value()) << "no pixel for " << static_cast<double>(lat) << ", "
                                   << static_cast<double>(lon);
    return pixel.value_or(QPoint());
  }

  ScriptedDesktop desktop;
  std::unique_ptr<TForm1> form;
};

// A form test with a scratch folder for the files it loads and saves.
class FormFileTest : public FormTest {
 protected:
  ScratchDir dir;
  // Writes bytes to a file of that name in the folder; returns its path.
  std::string File(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.File(name);
    WriteBytes(path, bytes);
    return path;
  }
};

}  // namespace velmora::testing

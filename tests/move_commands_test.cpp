// The typed offset, undo and redo, the keyboard and the offset read-out,
// driven through the real window as the user drives them.
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <vector>

#include "app/move_dialog.h"
#include "correct/move.h"
#include "correct/nudge.h"
#include "form_fixture.h"
#include "modal_dialog.h"
#include "move_dialog_driver.h"
#include "test_files.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;

// Latitude climbs with the index while longitude starts over every nine records, so neighbouring
// records differ on both axes and the bounds do not all sit at the ends of the run.
std::vector<TRunDtRec> RunAt(Extended firstLat, Extended firstLon) {
  std::vector<TRunDtRec> records;
  for (int i = 0; i < 30; ++i) {
    records.push_back(MakeRecord(i, firstLat + 0.00011L * i, firstLon + 0.00017L * (i % 9), 0.0001 * (i + 1)));
  }
  return records;
}

class MoveCommandsTest : public FormFileTest {
 protected:
  // Path and bytes of the last run loaded; tests compare against fileBytes to show that a move was
  // fully taken back.
  std::string targetPath;
  Bytes fileBytes;

  // Writes the run to a file and loads it through the window's own button. The assertion at the
  // end leaves only this helper, so the calling test goes on after a failure.
  void LoadTarget(const std::vector<TRunDtRec>& records, const std::string& name = "target.rvx") {
    fileBytes = RecordsToBytes(records);
    targetPath = File(name, fileBytes);
    Click(form->ButtonLdRvx, Q(targetPath));
    ASSERT_TRUE(TargetLoaded);
  }
  // The bytes of the run in memory, not of the file. Comparing them catches rounding that a
  // comparison of printed coordinates would hide.
  Bytes SlotBytes() const {
    return testing::TrackBytes(TargetTrack);
  }
  QString ReadOut() const { return form->LabelOffset->text(); }

  // Opens the typed-offset dialog with trigger, lets answer fill it in and
  // press its buttons, and fails if it is still open afterwards.
  void WithDialog(const std::function<void()>& trigger, const std::function<void(TMoveDialog&)>& answer) {
    WithModalDialog<TMoveDialog>(trigger, answer);
  }
  static void Type(TMoveDialog& dialog, const QString& east, const QString& north) {
    dialog.EditEast->setText(east);
    dialog.EditNorth->setText(north);
  }
  // Looks the button up by its standard role, so the test does not depend on its caption.
  static QPushButton* Ok(TMoveDialog& dialog) {
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  }
  // The qualifier is needed: this member hides the free function of the same name, which also
  // takes the form.
  void TypeOffset(const QString& east, const QString& north) { testing::TypeOffset(*form, east, north); }

  // A key pressed and released with the focus where it is, as the keyboard
  // delivers it to the active window.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    // With no focused widget the form gets the key. The target is picked once, so the release goes
    // where the press went even if the press moved the focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &release);
    // A key typed alone, as by a person: its repaint comes once the input
    // before it is in.
    QCoreApplication::processEvents();
  }
  void FocusStepList() {
    // A widget reports focus only inside the active window, so the window is activated first.
    QApplication::setActiveWindow(form.get());
    form->ComboBox1->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->ComboBox1->hasFocus());
  }
};

TEST_F(MoveCommandsTest, ReadOutSumsTheStepsAndFollowsLoadsUndoAndSaves) {
  // Qt compares a null string equal to an empty one, so this holds for a label with no text.
  EXPECT_EQ(ReadOut(), QString()) << "nothing loaded";
  LoadTarget(RunAt(35.5L, 139.5L));
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +0.00 m  北 +0.00 m"));

  // One step of 30 m east and two of 0.1 m west give 29.80; three steps of 0.5 m south give -1.50.
  // The typed offset then adds on top: 29.80 - 26.6 = 3.20 and -1.50 + 0.4 = -1.10.
  form->ComboBox1->setCurrentIndex(5);  // 30m
  form->SpeedButtonE->click();
  form->ComboBox1->setCurrentIndex(0);  // 10cm
  form->SpeedButtonW->click();
  form->SpeedButtonW->click();
  form->ComboBox1->setCurrentIndex(1);  // 50cm
  form->SpeedButtonS->click();
  form->SpeedButtonS->click();
  form->SpeedButtonS->click();
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +29.80 m  北 -1.50 m"));
  TypeOffset(QStringLiteral("-26.6"), QStringLiteral("0.4"));
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +3.20 m  北 -1.10 m"));
  form->ButtonUndo->click();
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +29.80 m  北 -1.50 m"));
  form->ButtonRedo->click();
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +3.20 m  北 -1.10 m"));

  Click(form->ButtonSaveRvx, Q(dir.File("saved.rvx")));
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +3.20 m  北 -1.10 m")) << "a save keeps it";
  EXPECT_TRUE(form->ButtonUndo->isEnabled()) << "a save keeps the history";

  // Ten 10 cm steps west from there round to a whole metre less.
  form->ComboBox1->setCurrentIndex(0);
  for (int i = 0; i < 10; ++i) form->SpeedButtonW->click();
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +2.20 m  北 -1.10 m"));

  // Queued before the load, because loading over unsaved moves asks first.
  desktop.saveAnswers.push_back(TDesktop::SaveAnswer::Discard);  // the ten steps were not saved
  LoadTarget(RunAt(35.6L, 139.6L), "other.rvx");
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +0.00 m  北 +0.00 m")) << "a load starts again";
  EXPECT_FALSE(form->ButtonUndo->isEnabled());

  form->SpeedButtonN->click();
  desktop.saveAnswers.push_back(TDesktop::SaveAnswer::Discard);
  // Not a loadable run. The target loaded before is gone after the failure, and its read-out and
  // history with it.
  File("short.rvx", Bytes(300, 7));
  Click(form->ButtonLdRvx, Q(dir.File("short.rvx")));
  ASSERT_FALSE(TargetLoaded);
  EXPECT_EQ(ReadOut(), QString()) << "a failed load clears it";
  EXPECT_FALSE(form->ButtonUndo->isEnabled());
  EXPECT_FALSE(form->ButtonMove->isEnabled());
}

TEST_F(MoveCommandsTest, TypedOffsetIsOneMoveWithTheBytesOfTheArrowSteps) {
  LoadTarget(RunAt(35.37L, 138.93L));
  // Copied before the dialog moves the run, so both start from the same bytes.
  TLapDtRec clicked = TargetTrack;
  // The last argument is the index in the step list: 4 is 10 m and 5 is 30 m. West matches the
  // negative east value typed below.
  NudgeTrack(clicked, TNudge::West, 4);   // 10 m
  NudgeTrack(clicked, TNudge::North, 5);  // 30 m
  // Made after the load, whose own paints would otherwise be counted.
  PaintCounter counter(form->PaintBox1);
  TypeOffset(QStringLiteral("-10"), QStringLiteral("30"));
  EXPECT_EQ(SlotBytes(), testing::TrackBytes(clicked));
  // Two axes change but the surface is painted once.
  EXPECT_EQ(counter.paints, 1);
  form->ButtonUndo->click();
  EXPECT_EQ(SlotBytes(), fileBytes) << "one undo takes back both axes";
  EXPECT_FALSE(form->ButtonUndo->isEnabled());

  // Ctrl+M opens the same dialog; full-width digits from an input method count.
  QApplication::setActiveWindow(form.get());
  WithDialog([&] { Key(Qt::Key_M, Qt::ControlModifier); },
             [&](TMoveDialog& dialog) {
               Type(dialog, QStringLiteral("７．３"), QString());
               Ok(dialog)->click();
             });
  // Rebuilds the 30 records from the file's bytes. The undo above brought the window's run back to
  // these, so both start alike.
  TLapDtRec expected = testing::TrackOf(std::vector<TRunDtRec>(
      reinterpret_cast<const TRunDtRec*>(fileBytes.data()), reinterpret_cast<const TRunDtRec*>(fileBytes.data()) + 30));
  // The north field was left empty, which counts as 0.
  MoveTrack(expected, 7.3L, 0);
  EXPECT_EQ(SlotBytes(), testing::TrackBytes(expected));
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +7.30 m  北 +0.00 m"));
}

TEST_F(MoveCommandsTest, BadTypedInputKeepsTheDialogOpenAndMovesNothing) {
  LoadTarget(RunAt(35.37L, 138.93L));
  // Each row expects the message for one bad field. An exponent is accepted as a number, so -3e7
  // fails on range, while -2e7.5 is no number at all; a comma is not a decimal point. 20000001
  // lies just one past the limit.
  const struct {
    const char* east;
    const char* north;
    const char* message;
  } cases[] = {
      {"abc", "", "東の値「abc」は数値ではありません。"},
      {"7,3", "", "東の値「7,3」は数値ではありません。"},
      {"1", "3m", "北の値「3m」は数値ではありません。"},
      {"20000001", "", "東の値は -20000000 から 20000000 (±20,000 km) までにしてください。"},
      {"", "-2e7.5", "北の値「-2e7.5」は数値ではありません。"},
      {"", "-3e7", "北の値は -20000000 から 20000000 (±20,000 km) までにしてください。"},
  };
  for (const auto& c : cases) {
    // The std::string in the middle makes the joins legal, as two plain char pointers cannot be
    // added.
    SCOPED_TRACE(c.east + std::string("|") + c.north);
    WithDialog([&] { form->ButtonMove->click(); },
               [&](TMoveDialog& dialog) {
                 Type(dialog, QString::fromUtf8(c.east), QString::fromUtf8(c.north));
                 Ok(dialog)->click();
                 // OK must refuse to close. The error shows inside the dialog, and the reject
                 // below then ends the wait.
                 EXPECT_TRUE(dialog.isVisible());
                 EXPECT_TRUE(dialog.LabelError->isVisible());
                 EXPECT_EQ(dialog.LabelError->text().toStdString(), c.message);
                 dialog.reject();
               });
    EXPECT_EQ(SlotBytes(), fileBytes);
  }
  // Cancel after good input, and OK with both fields empty, move nothing either.
  WithDialog([&] { form->ButtonMove->click(); },
             [&](TMoveDialog& dialog) {
               Type(dialog, QStringLiteral("5"), QStringLiteral("5"));
               dialog.reject();
             });
  // OK is accepted here, unlike with bad text, yet an offset of zero on both axes adds no step
  // that undo would have to pass through.
  TypeOffset(QString(), QString());
  EXPECT_EQ(SlotBytes(), fileBytes);
  EXPECT_EQ(TargetHistory.UndoCount(), 0u);
  EXPECT_FALSE(form->ButtonUndo->isEnabled()) << "no step in the history";
  // Bad input is reported in the dialog's label, not through the desktop's error messages.
  EXPECT_TRUE(desktop.errors.isEmpty());
}

struct PlaceCase {
  const char* name;
  Extended lat;
  Extended lon;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base next
// to the fixture's.
class UndoInWindowTest : public MoveCommandsTest, public ::testing::WithParamInterface<PlaceCase> {};

// Walks the history up and down and compares bytes at every stop, at places where adding and then
// subtracting an offset is likely to round or cross a limit.
TEST_P(UndoInWindowTest, UndoAfterEachKindOfMoveGivesBackTheFileBytes) {
  LoadTarget(RunAt(GetParam().lat, GetParam().lon));
  EXPECT_FALSE(form->ButtonUndo->isEnabled());
  EXPECT_FALSE(form->ButtonRedo->isEnabled());

  form->ComboBox1->setCurrentIndex(5);
  form->SpeedButtonE->click();  // an arrow
  // Snapshots after each move are what the undos and redos must land on.
  const Bytes afterArrow = SlotBytes();
  TypeOffset(QStringLiteral("-12.5"), QStringLiteral("-7.3"));  // a typed offset
  const Bytes afterTyped = SlotBytes();
  EXPECT_TRUE(form->ButtonUndo->isEnabled());

  form->ButtonUndo->click();
  EXPECT_EQ(SlotBytes(), afterArrow);
  EXPECT_TRUE(form->ButtonRedo->isEnabled());
  form->ButtonUndo->click();
  EXPECT_EQ(SlotBytes(), fileBytes);
  EXPECT_FALSE(form->ButtonUndo->isEnabled());

  form->ButtonRedo->click();
  form->ButtonRedo->click();
  EXPECT_EQ(SlotBytes(), afterTyped);
  EXPECT_FALSE(form->ButtonRedo->isEnabled());

  // A new move after an undo drops what could have been redone.
  form->ButtonUndo->click();
  form->SpeedButtonN->click();
  EXPECT_FALSE(form->ButtonRedo->isEnabled());
  // Clicking a disabled button does nothing, so the next undo takes back the step north and not a
  // redone typed offset.
  form->ButtonRedo->click();
  form->ButtonUndo->click();
  EXPECT_EQ(SlotBytes(), afterArrow);

  // Saved after an undo back to the start, the file is the loaded one.
  form->ButtonUndo->click();
  // At this point the history is back at its start, so the save writes the run without any move.
  Click(form->ButtonSaveRvx, Q(dir.File("back.rvx")));
  EXPECT_EQ(ReadBytes(dir.File("back.rvx")), fileBytes);
}

// The first run crosses latitude 0 between records 13 and 14, at -0.00007 and +0.00004. The second
// adds up to 90.00001 from its second record on, and the last to 180.00001 in its fourth.
INSTANTIATE_TEST_SUITE_P(Places, UndoInWindowTest,
                         ::testing::Values(PlaceCase{"Equator", -0.0015L, 10}, PlaceCase{"NearNorthPole", 89.9999L, 45},
                                           PlaceCase{"NearSouthPole", -89.9999L, -120},
                                           PlaceCase{"Antimeridian", 51.2L, 179.9995L}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the run counts as moved depends on where the history stands against the last load or
// save, not on whether it has steps. After a save the saved point moves along, so an undo makes
// the run differ and the redo makes it match again.
TEST_F(MoveCommandsTest, UndoBackToTheSavedStateLeavesNothingUnsaved) {
  LoadTarget(RunAt(35.37L, 138.93L));
  EXPECT_FALSE(form->TargetMoved());
  form->SpeedButtonE->click();
  EXPECT_TRUE(form->TargetMoved());
  form->ButtonUndo->click();
  EXPECT_FALSE(form->TargetMoved()) << "the bytes are the loaded file's again";
  form->ButtonRedo->click();
  EXPECT_TRUE(form->TargetMoved());
  Click(form->ButtonSaveRvx, Q(dir.File("saved.rvx")));
  EXPECT_FALSE(form->TargetMoved());
  form->ButtonUndo->click();
  EXPECT_TRUE(form->TargetMoved()) << "now the saved file has the move and the window not";
  form->ButtonRedo->click();
  EXPECT_FALSE(form->TargetMoved());
}

TEST_F(MoveCommandsTest, KeyboardMovesWithTheStepListFocused) {
  LoadTarget(RunAt(35.37L, 138.93L));
  FocusStepList();
  form->ComboBox1->setCurrentIndex(3);  // 5m
  PaintCounter counter(form->PaintBox1);

  // The four directions cancel out in the read-out but leave four steps in the history.
  const struct {
    int key;
    TNudge direction;
  } arrows[] = {{Qt::Key_Right, TNudge::East},
                {Qt::Key_Left, TNudge::West},
                {Qt::Key_Down, TNudge::South},
                {Qt::Key_Up, TNudge::North}};
  for (const auto& a : arrows) {
    SCOPED_TRACE(a.key);
    // A fresh copy each round, as every key moves on from where the last one left the run.
    TLapDtRec expected = TargetTrack;
    NudgeTrack(expected, a.direction, 3);
    Key(a.key);
    // A focused list would normally use the arrow keys to change its own selection.
    EXPECT_EQ(form->ComboBox1->currentIndex(), 3) << "the list took the arrow key";
    EXPECT_EQ(testing::TrackBytes(TargetTrack), testing::TrackBytes(expected));
  }
  // One paint per key, since Key lets the pending events run before it returns.
  EXPECT_EQ(counter.paints, 4);

  // Held down: each repeat moves and repaints.
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Right, Qt::NoModifier, true);
  EXPECT_EQ(counter.paints, 7);
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +15.00 m  北 +0.00 m"));

  // PageUp and PageDown pick the next larger and smaller step, and stop at the ends.
  const int order[] = {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_PageDown};
  // From index 3: up to 4, up to 5, held at 5, then down to 4 and 3.
  const int expected[] = {4, 5, 5, 4, 3};
  for (int i = 0; i < 5; ++i) {
    Key(order[i]);
    EXPECT_EQ(form->ComboBox1->currentIndex(), expected[i]) << i;
  }
  // Three presses reach index 0; the other two must not wrap around or clear the choice.
  for (int i = 0; i < 5; ++i) Key(Qt::Key_PageDown);
  EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
  EXPECT_EQ(form->SpeedButtonN->toolTip(), QStringLiteral("北へ 10cm 移動"));
  EXPECT_TRUE(form->ComboBox1->hasFocus());

  // Undo and redo from the keyboard.
  Key(Qt::Key_Z, Qt::ControlModifier);
  // The list now stands at 10 cm, yet the undo takes back 5 m: it follows the recorded move, not
  // the current step.
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +10.00 m  北 +0.00 m"));
  Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +15.00 m  北 +0.00 m"));
  // Four arrows and three repeats make seven steps, so this empties the undo side.
  for (int i = 0; i < 7; ++i) Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(SlotBytes(), fileBytes);
  Key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
  // Redo starts from the oldest step, the first 5 m east.
  EXPECT_EQ(ReadOut(), QStringLiteral("東 +5.00 m  北 +0.00 m"));

  // Ctrl+S is the save button: the same dialog, the same file.
  desktop.answers.push_back(Q(dir.File("keyed.rvx")));
  Key(Qt::Key_S, Qt::ControlModifier);
  // An empty queue shows that the key opened the dialog and used the answer.
  EXPECT_TRUE(desktop.answers.empty());
  // The name offered is the path the run was loaded from.
  EXPECT_EQ(desktop.dialogsShown.last(), QStringLiteral("SaveDialog1: ") + Q(targetPath));
  EXPECT_EQ(ReadBytes(dir.File("keyed.rvx")), SlotBytes());
}

// Which moves each paint of the surface showed, as the count of moves made.
class PaintedMoves : public QObject {
 public:
  // Filters the widget's events. The count of undo steps equals the moves made only while nothing
  // is undone.
  explicit PaintedMoves(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<std::size_t> shown;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) shown.push_back(TargetHistory.UndoCount());
    // False lets the widget go on to handle the event, so watching does not stop the painting.
    return false;
  }
};

// Repeats that come faster than the surface paints share one paint, but the
// view never stays behind the run.
TEST_F(MoveCommandsTest, HeldArrowButtonRepeatsAndTheViewFollows) {
  LoadTarget(RunAt(35.37L, 138.93L));
  PaintedMoves painted(form->PaintBox1);
  QToolButton* east = form->SpeedButtonE;
  ASSERT_TRUE(east->autoRepeat());
  const QPointF centre(east->width() / 2.0, east->height() / 2.0);
  // A real press, not click(), because the repeat timer runs only while the button is held down.
  QMouseEvent press(QEvent::MouseButtonPress, centre, east->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(east, &press);
  QElapsedTimer held;
  held.start();
  // Time for the first repeat and four more, plus some slack. The test asks for just three moves,
  // so a slow machine does not fail it.
  const int wait = east->autoRepeatDelay() + 4 * east->autoRepeatInterval() + 50;
  while (held.elapsed() < wait) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, east->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(east, &release);
  // Lets a paint still pending after the release happen before the counts are read.
  QCoreApplication::processEvents();
  const std::size_t moves = TargetHistory.UndoCount();
  EXPECT_GE(moves, 3u) << "held for " << wait << " ms";
  ASSERT_FALSE(painted.shown.empty());
  // Fewer paints than moves are fine, as several moves may share one; what counts is that the last
  // paint saw them all.
  EXPECT_LE(painted.shown.size(), moves);
  EXPECT_EQ(painted.shown.back(), moves) << "the last repeat was not painted";
}

TEST_F(MoveCommandsTest, ArrowTooltipsNameTheDirectionAndTheStep) {
  // In the order of the list's entries, so the loop index picks the same step in both.
  const char* steps[] = {"10cm", "50cm", "1m", "5m", "10m", "30m"};
  // Before any choice the step is 1 m, index 2.
  EXPECT_EQ(form->SpeedButtonE->toolTip(), QStringLiteral("東へ 1m 移動"));
  for (int i = 0; i < 6; ++i) {
    form->ComboBox1->setCurrentIndex(i);
    const QString step = QString::fromLatin1(steps[i]);
    EXPECT_EQ(form->SpeedButtonE->toolTip(), QStringLiteral("東へ %1 移動").arg(step));
    EXPECT_EQ(form->SpeedButtonW->toolTip(), QStringLiteral("西へ %1 移動").arg(step));
    EXPECT_EQ(form->SpeedButtonS->toolTip(), QStringLiteral("南へ %1 移動").arg(step));
    EXPECT_EQ(form->SpeedButtonN->toolTip(), QStringLiteral("北へ %1 移動").arg(step));
  }
  // With no entry chosen the tooltip falls back to 1 m.
  form->ComboBox1->setCurrentIndex(-1);
  EXPECT_EQ(form->SpeedButtonS->toolTip(), QStringLiteral("南へ 1m 移動"));
}

TEST_F(MoveCommandsTest, NothingToMoveWithoutATarget) {
  EXPECT_FALSE(form->ButtonMove->isEnabled());
  EXPECT_FALSE(form->ButtonUndo->isEnabled());
  EXPECT_FALSE(form->ButtonRedo->isEnabled());
  QApplication::setActiveWindow(form.get());
  // Counts from here on: none of the keys below may cause a repaint.
  PaintCounter counter(form->PaintBox1);
  for (int key : {int(Qt::Key_Right), int(Qt::Key_Up)}) Key(key);
  // Were a dialog to open, close it rather than wait.
  QTimer::singleShot(300, [] {
    // A modal dialog runs its own event loop, in which this timer still fires. It turns an endless
    // wait into a failure.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "a dialog opened";
      dialog->close();
    }
  });
  Key(Qt::Key_M, Qt::ControlModifier);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(counter.paints, 0);
}

}  // namespace
}  // namespace velmora::testing

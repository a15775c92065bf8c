// Moves not yet saved are never lost without a question: closing the
// window, loading another target and dropping one all ask first.
#include <QUrl>

#include "form_fixture.h"

namespace velmora::testing {
namespace {

using namespace velmora::Unit1;
using Answer = TDesktop::SaveAnswer;

// Compared whole with the recorded question, so a change of wording in the form has to be made
// here too.
const QString kQuestion = QStringLiteral("補正対象の移動が保存されていません。保存しますか?");

// Gives the same bytes at each call, so a test can write them to a file and later check that file
// against a fresh call.
Bytes ThreeFixes() {
  return RecordsToBytes({MakeRecord(0, 35.0L, 139.0L, 0.001), MakeRecord(1, 35.001L, 139.001L, 0.002),
                         MakeRecord(2, 35.002L, 139.0L, 0.003)});
}

enum class Trigger { Close, Reload, DropTarget };
// What becomes of the save dialog that follows the answer Save; with any other answer, or none, it
// is NotAsked.
enum class SaveGoes { NotAsked, Saves, Fails, DialogCancelled };

struct UnsavedCase {
  const char* name;
  Trigger trigger;
  bool moved;
  std::optional<Answer> answer;  // nullopt: nothing may be asked
  SaveGoes save;
  // Whether the close or load that was triggered is carried through.
  bool goesOn;
};

void PrintTo(const UnsavedCase& c, std::ostream* os) { *os << c.name; }

class UnsavedMoves : public FormFileTest, public ::testing::WithParamInterface<UnsavedCase> {};

TEST_P(UnsavedMoves, AskFirstAndGoOnOnlyWhenNothingIsLost) {
  const UnsavedCase& c = GetParam();
  const std::string target = File("target.rvx", ThreeFixes());
  const std::string second = File("second.rvx", ThreeFixes());
  Click(form->ButtonLdRvx, Q(target));
  if (c.moved) form->SpeedButtonN->click();
  // Taken after the move and before the trigger, this is the reference both for the saved file and
  // for a target that must stay in place.
  const Bytes moved = testing::TrackBytes(TargetTrack);
  ASSERT_EQ(form->TargetMoved(), c.moved);

  // Answers are queued before the trigger, because the questions come up while it runs. Those in
  // desktop.answers stand in the order of the dialogs: a reload that saves first needs the
  // target's path, then the second file's.
  if (c.answer) desktop.saveAnswers.push_back(*c.answer);
  // The folder is never created, so saving to this path fails.
  const std::string failing = dir.File("no folder/target.rvx");
  switch (c.save) {
    case SaveGoes::NotAsked: break;
    case SaveGoes::Saves: desktop.answers.push_back(Q(target)); break;
    case SaveGoes::Fails: desktop.answers.push_back(Q(failing)); break;
    case SaveGoes::DialogCancelled: desktop.answers.push_back(QString()); break;
  }
  bool wentOn = false;
  switch (c.trigger) {
    case Trigger::Close:
      wentOn = form->close();
      EXPECT_EQ(form->isVisible(), !wentOn);
      break;
    case Trigger::Reload:
      // Queued only when the load dialog should appear; in a stopped row it would be left over and
      // fail the check for unused answers below.
      if (c.goesOn) desktop.answers.push_back(Q(second));
      form->ButtonLdRvx->click();
      // Both files hold the same records, so only the file name shows which one is loaded.
      wentOn = TargetTrack.FileName == "second.rvx";
      break;
    case Trigger::DropTarget:
      desktop.menuAnswers.push_back(1);
      {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Q(second))});
        // The drop counts as taken in the stopped rows too; whether it replaced the target is
        // judged by the file name.
        EXPECT_TRUE(DropOn(*form, mime).dropped);
      }
      wentOn = TargetTrack.FileName == "second.rvx";
      break;
  }

  EXPECT_EQ(wentOn, c.goesOn);
  // Comparing the whole list also catches a question asked twice.
  EXPECT_EQ(desktop.saveQuestions, c.answer ? QStringList{kQuestion} : QStringList{});
  EXPECT_TRUE(desktop.answers.empty()) << "a dialog expected was not shown";
  EXPECT_TRUE(desktop.saveAnswers.empty());

  // Saved bytes are the moved records; otherwise the file is as it was.
  const Bytes movedBytes(reinterpret_cast<const std::uint8_t*>(moved.data()),
                         reinterpret_cast<const std::uint8_t*>(moved.data() + moved.size()));
  if (c.moved) {
    // If the arrow had changed nothing, the file check below could not tell a saved target from an
    // untouched one.
    EXPECT_NE(movedBytes, ThreeFixes()) << "the arrow moved nothing";
  }
  EXPECT_EQ(ReadBytes(target), c.save == SaveGoes::Saves ? movedBytes : ThreeFixes());

  if (c.save == SaveGoes::Fails) {
    EXPECT_EQ(desktop.errorBoxes, QStringList{QStringLiteral("ファイルが見つかりません\n") + Q(failing)});
  } else {
    EXPECT_TRUE(desktop.errors.isEmpty()) << desktop.errors.join(u'|').toStdString();
  }
  if (!wentOn) {
    // Stopped: the moved target is still there, still unsaved.
    EXPECT_TRUE(TargetLoaded);
    // A failed or cancelled save must leave the mark set, or the next close would lose the moves
    // without asking.
    EXPECT_EQ(form->TargetMoved(), c.moved);
    EXPECT_EQ(testing::TrackBytes(TargetTrack), moved);
  }
}

// Gives each trigger the same six rows. The prefix must be a string literal, as it is joined to
// the suffix at compile time: "close" and "_save" make close_save. Only the unmoved, saved and
// discarded rows go on.
#define UNSAVED_ROWS(prefix, trigger)                                                                              \
  UnsavedCase{prefix "_unmoved_asks_nothing", trigger, false, std::nullopt, SaveGoes::NotAsked, true},            \
      UnsavedCase{prefix "_save", trigger, true, Answer::Save, SaveGoes::Saves, true},                             \
      UnsavedCase{prefix "_save_that_fails", trigger, true, Answer::Save, SaveGoes::Fails, false},                 \
      UnsavedCase{prefix "_save_dialog_cancelled", trigger, true, Answer::Save, SaveGoes::DialogCancelled, false}, \
      UnsavedCase{prefix "_discard", trigger, true, Answer::Discard, SaveGoes::NotAsked, true},                    \
      UnsavedCase{prefix "_cancel", trigger, true, Answer::Cancel, SaveGoes::NotAsked, false}

// Three triggers with six rows each make 18 tests.
INSTANTIATE_TEST_SUITE_P(Cases, UnsavedMoves,
                         ::testing::Values(UNSAVED_ROWS("close", Trigger::Close),
                                           UNSAVED_ROWS("reload", Trigger::Reload),
                                           UNSAVED_ROWS("drop", Trigger::DropTarget)),
                         [](const auto& info) { return std::string(info.param.name); });

using UnsavedMovesTest = FormFileTest;

// One form goes through all the steps, so the count of questions adds up: it reaches 1 at the
// discard and must stay there to the end.
TEST_F(UnsavedMovesTest, SavingOrLoadingAgainLeavesNothingToAskAbout) {
  const std::string target = File("target.rvx", ThreeFixes());
  Click(form->ButtonLdRvx, Q(target));
  form->SpeedButtonE->click();
  int saves = 0;
  QObject::connect(form.get(), &TForm1::TargetSaved, [&] { ++saves; });
  Click(form->ButtonSaveRvx, Q(target));
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(form->TargetMoved());

  // Moved again, then the same file loaded over it after 破棄.
  form->SpeedButtonE->click();
  // Only this load finds unsaved moves, so it is the one step that needs an answer queued.
  desktop.saveAnswers.push_back(Answer::Discard);
  Click(form->ButtonLdRvx, Q(target));
  EXPECT_FALSE(form->TargetMoved());
  EXPECT_EQ(desktop.saveQuestions.size(), 1);

  // A base load is no reason to ask.
  form->SpeedButtonE->click();
  // The target is moved and unsaved here, so a question tied to any load, not just to one
  // replacing the target, would raise the count to 2.
  Click(form->ButtonLdBas, Q(target));
  EXPECT_EQ(desktop.saveQuestions.size(), 1);

  // An undo back to the saved state clears the mark; nothing is asked then.
  form->MarkTargetMoved(false);
  // The last arrow click left the target moved, so closing would ask here had the mark not just
  // been cleared.
  EXPECT_TRUE(form->close());
  EXPECT_EQ(desktop.saveQuestions.size(), 1);
}

}  // namespace
}  // namespace velmora::testing

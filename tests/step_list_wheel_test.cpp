// The mouse wheel and the step list: a pointer passing over the closed list
// must not change the step.
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>

#include "form_fixture.h"

namespace velmora::testing {
namespace {

// MovedAway differs from None in that the list has held the focus once before losing it.
enum class Focus { None, OnTheList, MovedAway };

struct WheelCase {
  const char* name;
  Focus focus;
  int notchesDown;
  int indexAfter;  // from "1m", index 2
};

class StepListWheel : public FormTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(StepListWheel, TakesTheWheelOnlyWithFocus) {
  const WheelCase& c = GetParam();
  // A widget reports hasFocus only while its window is the active one, so without this the focus
  // assertions below would fail.
  QApplication::setActiveWindow(form.get());
  if (c.focus != Focus::None) {
    form->ComboBox1->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(form->ComboBox1->hasFocus());
  }
  if (c.focus == Focus::MovedAway) {
    form->ButtonLdBas->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(form->ComboBox1->hasFocus());
  }
  // The rows' indexAfter values count from this index, so a different starting step would make
  // them meaningless.
  ASSERT_EQ(form->ComboBox1->currentIndex(), 2);

  const QPointF centre = QRectF(form->ComboBox1->rect()).center();
  for (int i = 0; i < c.notchesDown; ++i) {
    // An angle delta of 120 is one notch of an ordinary wheel, and negative y turns it towards the
    // user. Each notch taken moves the list one entry on, so two notches with focus go from 2 to
    // 4.
    QWheelEvent notch(centre, form->ComboBox1->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(form->ComboBox1, &notch);
  }
  EXPECT_EQ(form->ComboBox1->currentIndex(), c.indexAfter);
  // Also catches a list that ignores the wheel but takes the focus from it, since the next notch
  // would then change the step.
  EXPECT_EQ(form->ComboBox1->hasFocus(), c.focus == Focus::OnTheList) << "the wheel moved the focus";
}

INSTANTIATE_TEST_SUITE_P(Focus, StepListWheel,
                         ::testing::Values(WheelCase{"PointerPassingOver", Focus::None, 3, 2},
                                           WheelCase{"FocusOnTheList", Focus::OnTheList, 2, 4},
                                           WheelCase{"FocusMovedToAButton", Focus::MovedAway, 3, 2}),
                         [](const ::testing::TestParamInfo<WheelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::testing

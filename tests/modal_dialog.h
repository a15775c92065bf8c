// Answering a modal dialog that a command opens and waits on.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

namespace velmora::testing {

// Runs trigger; once the dialog of type Dialog is open, answer fills it in
// and presses its buttons. Fails if it was not shown or stayed open.
template <typename Dialog>
void WithModalDialog(const std::function<void()>& trigger, const std::function<void(Dialog&)>& answer) {
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown = true;
    answer(*dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog stayed open";
      dialog->reject();
    }
  });
  trigger();
  EXPECT_TRUE(shown);
}

}  // namespace velmora::testing

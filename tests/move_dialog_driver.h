// The typed offset as the user gives it: 移動..., the two metres typed, OK.
#pragma once

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/TForm1.h"
#include "app/move_dialog.h"
#include "modal_dialog.h"

namespace velmora::testing {

inline void TypeOffset(TForm1& form, const QString& east, const QString& north) {
  WithModalDialog<TMoveDialog>([&] { form.ButtonMove->click(); },
                               [&](TMoveDialog& dialog) {
                                 dialog.EditEast->setText(east);
                                 dialog.EditNorth->setText(north);
                                 dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                               });
  QCoreApplication::processEvents();  // the repaint comes after the queued input
}

}  // namespace velmora::testing

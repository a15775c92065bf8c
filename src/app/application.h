// Process-wide set-up shared by the program and the window tests.
#pragma once

#include <QFont>
#include <QString>

class QApplication;
class QCoreApplication;

// The title of the taskbar button and the error box: the executable's file
// name up to its first ".", every letter after the first in lower case.
QString ApplicationTitle(const QString& executablePath);
QString ApplicationTitle();

// The window font: "ＭＳ Ｐゴシック", 12 pixels high.
QFont WindowFont();

// Japanese for Qt's own texts (dialogs, buttons, command-line help).
void SetUpTranslations(QCoreApplication& app);

// The translations, and fallbacks for the window font where it is not
// installed.
void SetUpApplication(QApplication& app);

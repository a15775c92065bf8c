/*
 * Sets up the Qt application, shows the main window and returns the event loop's exit code.
 */
#include <QApplication>

#include "app/TForm1.h"
#include "app/application.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  SetUpApplication(app);
  TQtDesktop desktop;
  TForm1 Form1(desktop);
  Form1.show();
  return app.exec();
}

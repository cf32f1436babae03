// tav1: the window that edits the memo of many JWW drawings in one pass.
#include <QApplication>

#include "app/tav1_app.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  tav1::CTav1App tav1App;
  if (!tav1App.InitInstance()) return 1;
  return QApplication::exec();
}

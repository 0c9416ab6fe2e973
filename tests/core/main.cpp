// The application core's tests run headless with a GUI application object
// (fonts and colours need one).

#include <QGuiApplication>

#include "tests/support/QtTestMain.h"

int main(int argc, char** argv) { return testsupport::runQtTests<QGuiApplication>(argc, argv); }

// The widget tests run with a QApplication.

#include <QApplication>

#include "tests/support/QtTestMain.h"

int main(int argc, char** argv) { return testsupport::runQtTests<QApplication>(argc, argv); }

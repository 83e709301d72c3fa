// The start-up baseline: a bare Qt main window with a menu bar and 30 labels. The benchmark
// learns when it was shown as it learns it of Tunegrid, from the probe it loads into both
// (ShownProbe.cpp).
#include "BaselineWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    benchreport::buildBaselineWindow(window);
    window.show();
    return app.exec();
}

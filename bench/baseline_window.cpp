// The start-up baseline: a bare Qt main window with a menu bar and 30 labels. The benchmark
// learns when it was shown as it learns it of Tunegrid, from the probe it loads into both
// (ShownProbe.cpp).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Baseline"));
    QMenuBar* bar = window.menuBar();
    bar->addAction(QStringLiteral("&View Cue  "));
    bar->addAction(QStringLiteral("&Clear Cue  "));
    bar->addAction(QStringLiteral("&Stop Playing  "));
    bar->addMenu(QStringLiteral("&Options  "))->addAction(QStringLiteral("&Rows"));
    bar->addMenu(QStringLiteral("&Help  "))->addAction(QStringLiteral("&About"));
    bar->addAction(QStringLiteral("&Exit  "));
    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    for (int k = 0; k < 30; ++k) {
        auto* label = new QLabel(QStringLiteral("Label"), client);
        label->setGeometry(40 + (k / 10) * 120, 16 + (k % 10) * 27, 120, 27);
    }
    window.resize(417, 406);
    window.show();
    return app.exec();
}

#pragma once

// The bare main window the baselines show: a menu bar with captions like the program's and 30
// labels, so that a baseline pays for text, fonts and a menu as any real window does.
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

namespace benchreport {

inline void buildBaselineWindow(QMainWindow& window) {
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
}

} // namespace benchreport

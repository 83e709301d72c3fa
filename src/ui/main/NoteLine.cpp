/*
 * Shows a lasting note, or for a while a flashed note over it, in a status-bar label, and hides
 * the whole bar while both are empty.
 */
#include "ui/main/NoteLine.h"

#include <QStatusBar>

namespace tunegrid {

NoteLine::NoteLine(QStatusBar& bar) : QLabel(&bar), bar_(bar) {
    setObjectName(QStringLiteral("lblNote"));
    bar_.setObjectName(QStringLiteral("staNote"));
    bar_.setSizeGripEnabled(false);
    bar_.addWidget(this, 1);
    flashTimer_.setSingleShot(true);
    flashTimer_.setInterval(kFlashMs);
    // When the flash runs out, the lasting note, if there is one, comes back.
    connect(&flashTimer_, &QTimer::timeout, this, [this] {
        flashed_.clear();
        present();
    });
    bar_.hide();
}

void NoteLine::setLasting(const QString& text) {
    lasting_ = text;
    present();
}

void NoteLine::flashFor(const QString& text, int ms) {
    flashed_ = text;
    flashTimer_.start(ms);
    present();
}

QString NoteLine::shown() const {
    return bar_.isHidden() ? QString() : text();
}

void NoteLine::present() {
    // The flash wins while it is set, and an empty result hides the bar.
    const QString now = flashed_.isEmpty() ? lasting_ : flashed_;
    setText(now);
    bar_.setVisible(!now.isEmpty());
}

} // namespace tunegrid

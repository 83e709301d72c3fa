#include "app/AfterFirstFrame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tunegrid {

AfterFirstFrame::AfterFirstFrame(QWidget& window, std::function<void()> work)
    : QObject(&window), window_(window), work_(std::move(work)) {
    window_.installEventFilter(this);
    QTimer::singleShot(kLatestMs, this, [this] { runSoon(); });
}

bool AfterFirstFrame::eventFilter(QObject* watched, QEvent* event) {
    // The window is painted before its children, in one pass: what is queued now runs after the
    // whole frame is drawn and handed to the screen.
    if (watched == &window_ && event->type() == QEvent::Paint)
        runSoon();
    return false;
}

void AfterFirstFrame::runSoon() {
    if (queued_)
        return;
    queued_ = true;
    window_.removeEventFilter(this);
    QTimer::singleShot(0, this, [this] { work_(); });
}

} // namespace tunegrid

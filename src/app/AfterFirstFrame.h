#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tunegrid {

// Runs work once a window's first frame is painted, so that nothing the first frame does not
// need holds it up: on a desktop the window manager shows the window only a round trip after it
// is mapped, and work queued for the first turn of the event loop would otherwise run before its
// first paint. A window that is not painted (started minimized) runs the work after
// kLatestMs all the same. Once, on the window's thread; nothing runs once the window is gone.
class AfterFirstFrame : public QObject {
public:
    static constexpr int kLatestMs = 500;

    // Watches `window` from before it is shown; owned by it.
    AfterFirstFrame(QWidget& window, std::function<void()> work);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runSoon();

    QWidget& window_;
    std::function<void()> work_;
    bool queued_ = false;
};

} // namespace tunegrid

// Loaded into a program the start-up benchmarks start (LD_PRELOAD), so that the program itself
// needs no hook: prints "tunegrid-shown <epoch us>" on standard output at the first turn of the
// event loop after its first window was shown, and nothing else. The same probe goes into
// Tunegrid and into the bare window it is measured against.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

long long microsecondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

class FirstShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!told_ && event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow()) {
            told_ = true;
            QTimer::singleShot(0, this, [] {
                std::printf("tunegrid-shown %lld\n", microsecondsSinceEpoch());
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    bool told_ = false;
};

// Runs inside the application object's constructor, before main() goes on: the filter then sees
// every event of the GUI thread, the window's first show among them.
void watchForTheFirstWindow() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new FirstShow(app));
}

// The programs it is loaded into start others (the media framework's plugin scanner): those
// are left without it.
[[gnu::constructor]] void leaveChildrenAlone() {
    ::unsetenv("LD_PRELOAD");
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheFirstWindow)

// Loaded into a program the start-up benchmarks start (LD_PRELOAD), so that the program itself
// needs no hook: prints "tunegrid-shown <epoch us>" on standard output at the first turn of the
// event loop after its first window was shown, and nothing else. The same probe goes into
// Tunegrid and into the bare window it is measured against.
// With TUNEGRID_PROBE_PRESS=<object name>, it also presses and releases the left mouse button
// on the widget of that name TUNEGRID_PROBE_PRESS_MS (1000 unless set) after the window showed,
// as a hand would, and prints "tunegrid-pressed <epoch us>" (or "tunegrid-no-widget").
// With TUNEGRID_PROBE_PAINT set, it also prints "tunegrid-painted <epoch us>" when that window's
// first frame begins to be painted (the window is painted before its children, in one pass).
// With TUNEGRID_PROBE_EXIT set, the program ends right after the last of these lines, for a
// profiler that looks at the start alone.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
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

void pressNamedWidget(const QString& name) {
    for (QWidget* w : QApplication::allWidgets()) {
        if (w->objectName() != name)
            continue;
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        const QPointF global = w->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
        std::printf("tunegrid-pressed %lld\n", microsecondsSinceEpoch());
        std::fflush(stdout);
        return;
    }
    std::printf("tunegrid-no-widget\n");
    std::fflush(stdout);
}

class FirstShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (told_ && !painted_ && object == shown_ && event->type() == QEvent::Paint &&
            qEnvironmentVariableIsSet("TUNEGRID_PROBE_PAINT")) {
            painted_ = true;
            std::printf("tunegrid-painted %lld\n", microsecondsSinceEpoch());
            std::fflush(stdout);
            if (qEnvironmentVariableIsSet("TUNEGRID_START_MARKS"))
                std::fprintf(stderr, "start-mark %lld first paint (probe)\n",
                             microsecondsSinceEpoch());
            if (qEnvironmentVariableIsSet("TUNEGRID_PROBE_EXIT"))
                std::_Exit(0);
        }
        if (!told_ && event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow()) {
            told_ = true;
            shown_ = object;
            QTimer::singleShot(0, this, [] {
                std::printf("tunegrid-shown %lld\n", microsecondsSinceEpoch());
                std::fflush(stdout);
                if (qEnvironmentVariableIsSet("TUNEGRID_PROBE_EXIT") &&
                    !qEnvironmentVariableIsSet("TUNEGRID_PROBE_PAINT"))
                    std::_Exit(0);
            });
            const QString press = qEnvironmentVariable("TUNEGRID_PROBE_PRESS");
            if (!press.isEmpty()) {
                const int ms = qEnvironmentVariableIsSet("TUNEGRID_PROBE_PRESS_MS")
                                   ? qEnvironmentVariableIntValue("TUNEGRID_PROBE_PRESS_MS")
                                   : 1000;
                QTimer::singleShot(ms, this, [press] { pressNamedWidget(press); });
            }
        }
        return false;
    }

private:
    bool told_ = false;
    bool painted_ = false;
    QObject* shown_ = nullptr;
};

// Runs inside the application object's constructor, before main() goes on: the filter then sees
// every event of the GUI thread, the window's first show among them.
void watchForTheFirstWindow() {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new FirstShow(app));
}

// The programs it is loaded into start others (the media framework's plugin scanner): those
// are left without it.
// With TUNEGRID_START_MARKS set it also marks, as the program's own marks do
// (src/core/StartMarks.h), when the program's libraries are loaded and main() is about to run:
// the same moment in Tunegrid and in the bare window.
[[gnu::constructor]] void leaveChildrenAlone() {
    ::unsetenv("LD_PRELOAD");
    if (std::getenv("TUNEGRID_START_MARKS"))
        std::fprintf(stderr, "start-mark %lld libraries loaded (probe)\n",
                     microsecondsSinceEpoch());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheFirstWindow)

// The baseline of resident memory while a track plays: one process with a bare Qt window and a
// bare playbin (its own automatic sink) playing the file named on the command line, from the
// moment the window shows until it is ended. Nothing of Tunegrid's is in it. With
// --with-text the window is the start-up baseline's (a menu bar and 30 labels), which tells what
// any window with text and a menu costs apart from what is the program's own.
#include "BaselineWindow.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <gst/gst.h>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const bool withText = argc == 3 && std::strcmp(argv[1], "--with-text") == 0;
    if (argc != 2 && !withText) {
        std::fprintf(stderr, "usage: baseline_playing [--with-text] FILE\n");
        return 2;
    }
    gst_init(nullptr, nullptr);
    std::unique_ptr<QWidget> window;
    if (withText) {
        auto main = std::make_unique<QMainWindow>();
        benchreport::buildBaselineWindow(*main);
        window = std::move(main);
    } else {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Baseline"));
        window->resize(417, 406);
    }
    window->show();
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin)
        return 1;
    const QByteArray uri = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[argc - 1])).toEncoded();
    g_object_set(playbin, "uri", uri.constData(), nullptr);
    // Started once the event loop runs, as a click after the window shows would.
    QTimer::singleShot(0, window.get(), [playbin] {
        if (gst_element_set_state(playbin, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            QApplication::exit(1);
    });
    const int status = app.exec();
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return status;
}

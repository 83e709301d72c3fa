#include "app/Application.h"
#include "core/Settings.h"
#include "core/StartMarks.h"
#include "desktop/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[]) {
    tunegrid::startMark("main");
    QApplication app(argc, argv);
    tunegrid::startMark("QApplication built");
    QApplication::setApplicationName(QStringLiteral("tunegrid"));
    QApplication::setApplicationVersion(QStringLiteral(TUNEGRID_VERSION));
    // Closing the window ends the program through ShutDown; nothing else may quit it first.
    QApplication::setQuitOnLastWindowClosed(false);

    // One copy per settings folder, so two windows never overwrite each other's settings: a
    // later copy brings the running window forward and ends.
    tunegrid::SingleInstance instance(QFileInfo(tunegrid::Settings::defaultPath()).absolutePath());
    if (instance.acquire() == tunegrid::SingleInstance::Outcome::AlreadyRunning) {
        instance.askRunningToRaise();
        return 0;
    }
    tunegrid::startMark("single copy held");

    tunegrid::Application application;
    tunegrid::startMark("Application built");
    QObject::connect(&instance, &tunegrid::SingleInstance::raiseRequested, &application,
                     &tunegrid::Application::bringForward);
    QObject::connect(&application, &tunegrid::Application::ended, &app,
                     [] { QApplication::exit(0); });
    application.start();
    tunegrid::startMark("window shown");
    return app.exec();
}

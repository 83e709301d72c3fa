#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tunegrid"));
    QApplication::setApplicationVersion(QStringLiteral(TUNEGRID_VERSION));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tunegrid"));
    window.show();
    return app.exec();
}

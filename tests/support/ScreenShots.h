#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>

// The whole screen of the X server `w` is on.
inline QImage grabScreen(const QWidget& w) {
    return w.screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// The window and, below it, the amplifier at three times its size, so that its small parts can
// be seen in the picture; saved as `name` beside the test program.
inline void saveWindowAndAmp(const QImage& screen, const QWidget& window, const QWidget& amp,
                             const QString& name) {
    const QImage whole = screen.copy(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()));
    const QImage ampShot =
        screen.copy(QRect(amp.mapToGlobal(QPoint(0, 0)), amp.size()))
            .scaled(amp.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage out(qMax(whole.width(), ampShot.width()), whole.height() + ampShot.height(),
               QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, whole);
    p.drawImage(0, whole.height(), ampShot);
    p.end();
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    QVERIFY(out.save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

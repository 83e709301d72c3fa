/*
 * Builds the resource paths of the CD frames and turns pictures into icons. iconFromSvg renders
 * one SVG into a transparent pixmap for each size it is asked for, and pictureAt loads a path only
 * when a file exists there.
 */
#include "ui/common/Pictures.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace tunegrid {

QString pictures::cd(int frame) {
    return QStringLiteral(":/pictures/cd%1.svg").arg(frame);
}

QIcon iconFromSvg(const QString& resourcePath, std::initializer_list<QSize> sizes) {
    QSvgRenderer renderer(resourcePath);
    if (!renderer.isValid())
        return QIcon();
    QIcon icon;
    for (const QSize size : sizes) {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon pictureAt(const QString& path) {
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

} // namespace tunegrid

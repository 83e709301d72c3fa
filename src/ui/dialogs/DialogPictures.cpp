#include "ui/dialogs/DialogPictures.h"

#include <QFile>

namespace tunegrid {

QIcon pictureAt(const QString& path) {
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

DialogPictures DialogPictures::fromResources() {
    DialogPictures p;
    p.amplifier = pictureAt(QStringLiteral(":/pictures/amplifier.svg"));
    for (int i = 0; i < static_cast<int>(p.cd.size()); ++i)
        p.cd[static_cast<size_t>(i)] = pictureAt(QStringLiteral(":/pictures/cd%1.svg").arg(i));
    p.scrollLeft = pictureAt(QStringLiteral(":/pictures/arrow-left.svg"));
    p.scrollRight = pictureAt(QStringLiteral(":/pictures/arrow-right.svg"));
    p.scrollFirst = pictureAt(QStringLiteral(":/pictures/arrow-first.svg"));
    return p;
}

QIcon titleBarButtonsPicture() {
    return pictureAt(QStringLiteral(":/pictures/titlebar-buttons.svg"));
}

} // namespace tunegrid

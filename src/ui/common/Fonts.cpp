#include "ui/common/Fonts.h"

#include <QStringList>

namespace tunegrid {

QFont standInFont(Face face, double points, bool bold) {
    QFont font;
    switch (face) {
    case Face::Sans:
        font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                          QStringLiteral("DejaVu Sans")});
        font.setStyleHint(QFont::SansSerif);
        break;
    case Face::Serif:
        font.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"),
                          QStringLiteral("DejaVu Serif")});
        font.setStyleHint(QFont::Serif);
        break;
    case Face::WindowSans:
        // The same first choice as Sans, but it falls back to DejaVu Sans and then the generic
        // Sans Serif name.
        font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                          QStringLiteral("Sans Serif")});
        font.setStyleHint(QFont::SansSerif);
        break;
    }
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont dialogFont() {
    return standInFont(Face::Sans, 8.25);
}

} // namespace tunegrid

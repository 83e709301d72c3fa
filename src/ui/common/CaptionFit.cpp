#include "ui/common/CaptionFit.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace tunegrid {

namespace {

constexpr int kStretchStep = 5;
constexpr double kPointStep = 0.25;
constexpr qsizetype kRemembered = 4096;

int textFlags(bool wraps) {
    return Qt::TextShowMnemonic | (wraps ? Qt::TextWordWrap : 0);
}

} // namespace

bool textFits(const QFont& font, const QString& text, QSize room, bool wraps) {
    const QFontMetrics fm(font);
    const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), textFlags(wraps), text);
    // Laid out, one line can come out a pixel higher than the font's height: anything short of
    // two lines is one.
    const bool oneLine = need.height() < 2 * fm.lineSpacing();
    return need.width() <= room.width() && (need.height() <= room.height() || oneLine);
}

QFont fittedFont(const QFont& design, const QString& text, QSize room, bool wraps,
                 FitLimits limits) {
    // Every size tried loads a font of its own, and the grid's labels are fitted at every layout
    // pass: answers are remembered. Everything runs on the one GUI thread.
    static QHash<QString, QFont> known;
    const QString key = QStringLiteral("%1|%2|%3x%4|%5|%6|%7")
                            .arg(design.key(), text)
                            .arg(room.width())
                            .arg(room.height())
                            .arg(wraps)
                            .arg(limits.narrowestStretch)
                            .arg(limits.smallestPoints);
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;

    QFont font = design;
    const auto fits = [&] { return textFits(font, text, room, wraps); };
    for (int stretch = 100 - kStretchStep; !fits() && stretch >= limits.narrowestStretch;
         stretch -= kStretchStep)
        font.setStretch(stretch);
    // Then the largest size that fits, of the quarter points down to the smallest; found by
    // halving, as a smaller size never needs more room.
    const double designPoints = font.pointSizeF();
    const int steps = limits.smallestPoints > 0
                          ? int((designPoints - limits.smallestPoints) / kPointStep + 1e-9)
                          : 0;
    const auto sizeAt = [&](int step) { font.setPointSizeF(designPoints - step * kPointStep); };
    if (steps > 0 && !fits()) {
        int low = 0;      // does not fit
        int high = steps; // the answer when nothing larger fits
        while (high - low > 1) {
            const int mid = (low + high) / 2;
            sizeAt(mid);
            if (fits())
                high = mid;
            else
                low = mid;
        }
        sizeAt(high);
    }
    // A window dragged to many sizes asks for many rooms; the answers are cheap to find again.
    if (known.size() >= kRemembered)
        known.clear();
    known.insert(key, font);
    return font;
}

QSize labelTextRoom(const QLabel& label) {
    const int indent = label.indent() >= 0 ? label.indent()
                       : label.frameWidth() > 0
                           ? label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                           : 0;
    const Qt::Alignment align = label.alignment();
    QSize room = label.contentsRect().size() - 2 * QSize(label.margin(), label.margin());
    if (align & (Qt::AlignLeft | Qt::AlignRight))
        room.rwidth() -= 2 * indent;
    if (align & (Qt::AlignTop | Qt::AlignBottom))
        room.rheight() -= indent;
    return room;
}

QSize buttonTextRoom(const QPushButton& button) {
    QStyleOptionButton opt;
    opt.initFrom(&button);
    if (button.autoDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    if (button.isDefault())
        opt.features |= QStyleOptionButton::DefaultButton;
    // The style's frame and margins around an empty caption.
    const QSize chrome =
        button.style()->sizeFromContents(QStyle::CT_PushButton, &opt, QSize(0, 0), &button);
    return button.size() - chrome;
}

void fitCaption(QLabel& label, const QFont& design, FitLimits limits) {
    const QFont font =
        fittedFont(design, label.text(), labelTextRoom(label), label.wordWrap(), limits);
    if (label.font() != font)
        label.setFont(font);
}

void fitCaption(QPushButton& button, FitLimits limits) {
    const QFont font =
        fittedFont(button.font(), button.text(), buttonTextRoom(button), false, limits);
    if (button.font() != font)
        button.setFont(font);
}

} // namespace tunegrid

#include "ui/main/CellLabel.h"

#include "ui/common/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace tunegrid {

namespace {
constexpr int kBadgePadding = 2; // pixels between the digits and the badge's edge, each side
constexpr int kBadgeGap = 1;     // pixels at least between the badge and the frame or caption
constexpr double kBadgeScale = 0.85;
} // namespace

CellLabel::CellLabel(int index, QWidget* parent) : QLabel(parent), index_(index) {}

void CellLabel::copyLookFrom(const QLabel& model) {
    resize(model.size());
    setPalette(model.palette());
    setAutoFillBackground(model.autoFillBackground());
    setFrameStyle(model.frameStyle());
    setLineWidth(model.lineWidth());
    setFont(model.font());
    setWordWrap(model.wordWrap());
    setAlignment(model.alignment());
    setMargin(model.margin());
    setIndent(model.indent());
    setText(model.text());
    hide();
}

void CellLabel::setBadge(const QString& text) {
    if (text == badge_)
        return;
    badge_ = text;
    update();
}

QFont CellLabel::badgeFont() const {
    QFont f = font();
    f.setBold(true);
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * kBadgeScale);
    return f;
}

QRect CellLabel::badgeRect() const {
    if (badge_.isEmpty())
        return {};
    const int fw = frameWidth();
    const QRect inner = frameRect().adjusted(fw, fw, -fw, -fw);
    const QFontMetrics fm(badgeFont());
    const int width = fm.horizontalAdvance(badge_) + 2 * kBadgePadding;
    const int height = std::min(fm.height(), inner.height() - 2 * kBadgeGap);
    return QRect(inner.left() + kBadgeGap, inner.top() + kBadgeGap, width, height);
}

// The room a label gives its text (inside the frame, the margin and the indent, which a framed
// label without an indent of its own takes as half an "x"); with a badge, the room begins that
// indent after the badge.
QRect CellLabel::captionRoom() const {
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    int m = indent();
    if (m < 0 && frameWidth() > 0)
        m = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (m > 0) {
        const Qt::Alignment a = alignment();
        room.adjust(a & Qt::AlignLeft ? m : 0, a & Qt::AlignTop ? m : 0,
                    a & Qt::AlignRight ? -m : 0, a & Qt::AlignBottom ? -m : 0);
    }
    if (!badge_.isEmpty())
        room.setLeft(std::max(room.left(), badgeRect().right() + 1 + std::max(m, kBadgeGap)));
    return room;
}

void CellLabel::setWarningLit(bool lit) {
    if (lit == warningLit_)
        return;
    warningLit_ = lit;
    update();
}

void CellLabel::mousePressEvent(QMouseEvent* event) {
    Q_EMIT pressed(index_, event->button(), event->modifiers());
    event->accept();
}

void CellLabel::paintEvent(QPaintEvent* event) {
    if (warningLit_) {
        // The caption's black reads on the warning colour as well as on the cell's own.
        QPainter ground(this);
        ground.fillRect(rect(), colourOf(colours::kWarning));
    }
    if (badge_.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    // The caption as the label draws its plain text, only in a room that begins after the badge:
    // the label's own room cannot be narrowed, as its frame lies in the same margins.
    QPainter p(this);
    drawFrame(&p);
    const int flags = int(alignment()) | Qt::TextExpandTabs | Qt::TextForceLeftToRight |
                      (wordWrap() ? int(Qt::TextWordWrap) : 0);
    style()->drawItemText(&p, captionRoom(), flags, palette(), isEnabled(), text(),
                          foregroundRole());

    const QRect r = badgeRect();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colourOf(colours::kCueBadgeBack));
    const double radius = r.height() / 3.0;
    p.drawRoundedRect(r, radius, radius);
    p.setFont(badgeFont());
    p.setPen(colourOf(colours::kCueBadgeText));
    p.drawText(r, Qt::AlignCenter, badge_);
}

} // namespace tunegrid

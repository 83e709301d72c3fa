#include "ui/main/CellLabel.h"

#include "ui/common/Palette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tunegrid {

namespace {
constexpr int kBadgePadding = 2; // pixels between the digits and the badge's edge, each side
constexpr int kBadgeGap = 1;     // pixels between the badge and the frame, and the caption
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
    updateBadgeRoom();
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
    const QRect inner =
        frameRect().adjusted(frameWidth(), frameWidth(), -frameWidth(), -frameWidth());
    const QFontMetrics fm(badgeFont());
    const int width = fm.horizontalAdvance(badge_) + 2 * kBadgePadding;
    const int height = std::min(fm.height(), inner.height() - 2 * kBadgeGap);
    return QRect(inner.right() - kBadgeGap - width + 1, inner.top() + kBadgeGap, width, height);
}

void CellLabel::updateBadgeRoom() {
    const QRect badge = badgeRect();
    const int right = badge.isEmpty() ? 0 : badge.width() + 2 * kBadgeGap;
    if (contentsMargins().right() != right)
        setContentsMargins(0, 0, right, 0);
}

void CellLabel::mousePressEvent(QMouseEvent* event) {
    Q_EMIT pressed(index_, event->button(), event->modifiers());
    event->accept();
}

void CellLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (badge_.isEmpty())
        return;
    const QRect r = badgeRect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colourOf(colours::kCueBadgeBack));
    const double radius = r.height() / 3.0;
    p.drawRoundedRect(r, radius, radius);
    p.setFont(badgeFont());
    p.setPen(colourOf(colours::kCueBadgeText));
    p.drawText(r, Qt::AlignCenter, badge_);
}

void CellLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateBadgeRoom();
}

} // namespace tunegrid

#pragma once

#include "ui/grid/AmpReadoutsClock.h"

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace tunegrid {

// The amplifier picture's own coordinates (660 x 200) on a control that stretches it to its
// size, as the picture control does.
struct AmpPictureScale {
    static constexpr double kWidth = 660;
    static constexpr double kHeight = 200;
    double sx = 1;
    double sy = 1;

    static AmpPictureScale of(const QWidget& picture);
    QPointF map(QPointF p) const { return {p.x() * sx, p.y() * sy}; }
    QRectF map(const QRectF& r) const { return {map(r.topLeft()), map(r.bottomRight())}; }
};

// A transparent control laid over one part of the amplifier picture (its parent), at that
// part's place in the picture's coordinates, so that a change repaints that part alone.
class AmpDial : public QWidget {
    Q_OBJECT
public:
    AmpDial(QSvgRenderer& picture, const QRectF& area, QWidget* ampPicture);
    // Follows the picture control's size.
    void place();

protected:
    // The picture's size or place changed: what was drawn of it is of no more use.
    virtual void forgetDrawn() {}
    AmpPictureScale scale() const;
    // The picture's element `id` alone, drawn where it lies in the picture, on a transparent
    // ground of this control's size; redrawn only when the size changes.
    const QPixmap& element(const QString& id, QPixmap& cache) const;
    QPointF local(QPointF picturePoint) const;

    QSvgRenderer& picture_;

private:
    QRectF area_;
    QSize pictureSize_;
};

// One VU meter's needle. The meter's pivot housing and glass lie over the needle in the
// picture; they are drawn again over the needle, and only where the needle is, so that the
// rest of the glass is not doubled. The meter paints its part of the picture itself, from a
// copy drawn once per size: it repaints 25 times a second while a track plays, and having the
// picture control and the window paint beneath it each time was most of that cost.
class MeterDial : public AmpDial {
    Q_OBJECT
public:
    // `side` 0 is the left meter, 1 the right one.
    MeterDial(QSvgRenderer& picture, int side, QWidget* ampPicture);
    void setDeflection(double deflection);
    double deflection() const { return deflection_; }
    int side() const { return side_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void forgetDrawn() override;

private:
    int side_;
    QPointF pivot_;
    QString coverId_;
    double deflection_ = 0;
    double painted_ = 0; // the deflection last drawn
    mutable QPixmap cover_;
    QPixmap ground_;
    QImage layer_;
};

// The name plate: the picture's lettering when idle, a text in gold on the dark plate, or the
// plate alone. Lit as a warning, the plate is of the warning colour and its text of the
// warning's text colour; the picture's own lettering is never lit.
class PlateDial : public AmpDial {
    Q_OBJECT
public:
    PlateDial(QSvgRenderer& picture, QWidget* ampPicture);
    void setFace(PlateFace face, const QString& text);
    PlateFace face() const { return face_; }
    QString text() const { return text_; }
    void setWarningLit(bool lit);
    bool warningLit() const { return warningLit_; }
    // A stop sign at the plate's left end: the queue holds when the playing track ends.
    void setStopMark(bool shown);
    bool stopMark() const { return stopMark_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void forgetDrawn() override { blank_ = QPixmap(); }

private:
    void paintFace();
    void paintStopMark();
    // Where the stop sign stands, in the plate's pixels.
    QRectF stopMarkRect() const;

    PlateFace face_ = PlateFace::Name;
    QString text_;
    bool warningLit_ = false;
    bool stopMark_ = false;
    mutable QPixmap blank_;
};

// The volume knob: its pointer shows the level; the wheel and a drag up or down ask for
// another level.
class KnobDial : public AmpDial {
    Q_OBJECT
public:
    KnobDial(QSvgRenderer& picture, QWidget* ampPicture);
    void setPercent(int percent);
    int percent() const { return percent_; }
    // Asks for a level as a drag to it would, for a screen reader setting the slider's value.
    void askFor(int percent) { Q_EMIT dragged(percent); }

Q_SIGNALS:
    // Wheel notches, up positive.
    void stepped(int notches);
    void dragged(int percent);

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int percent_ = -1;
    int wheelRest_ = 0; // eighths of a degree short of a notch, from fine-stepping wheels
    bool dragging_ = false;
    double dragStartY_ = 0;
    int dragStartPercent_ = 0;
};

} // namespace tunegrid

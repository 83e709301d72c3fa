#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QPainter;
class QSvgRenderer;

namespace tunegrid {

// A picture control: stretches its picture to its own size, whatever the picture's shape. The
// picture is an SVG resource, read when it is first needed (most of the CD frames stay hidden
// for a long time), or any icon. A missing picture leaves the control empty rather than failing.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent);
    PictureBox(const QString& resourcePath, QWidget* parent);
    ~PictureBox() override;

    void setPicture(const QIcon& picture);
    const QString& resourcePath() const { return path_; }
    bool hasPicture() const;
    // The picture of the resource path, read on first use. Controls drawn from parts of the same
    // picture (the amplifier's dials) draw with it too, rather than reading the file again; it
    // lives as long as this control and its path.
    QSvgRenderer& renderer() const;
    // The part `area` (in this control's coordinates) of the picture as it was last drawn at the
    // control's current size and on its pixel grid, for a control over it that shows that part
    // again; null when it has not been drawn at this size or the part does not fall on whole
    // pixels inside it.
    QPixmap drawnPart(const QRect& area) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void drawPicture(QPainter& painter);

    QString path_;
    QIcon icon_;
    mutable std::unique_ptr<QSvgRenderer> renderer_;
    // The picture drawn at the control's size: the CD pictures are shown five times a second
    // while a track plays, and drawing the picture anew each time was most of that cost.
    QPixmap drawn_;
};

} // namespace tunegrid

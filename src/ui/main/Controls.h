#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <vector>

class QSvgRenderer;

namespace tunegrid {

// Colours are kept the way the window system writes them: &H00BBGGRR.
QColor colourFromBgr(quint32 bgr);

namespace colours {
inline constexpr quint32 kWindow = 0x005888C0;
inline constexpr quint32 kCell = 0x00C0C0C0;
inline constexpr quint32 kHighlight = 0x000000FF; // palette colour 12, light red
inline constexpr quint32 kLedDark = 0x00000080;   // palette colour 4, dark red
inline constexpr quint32 kLedBright = 0x000000FF; // palette colour 12
inline constexpr quint32 kLabelBack = 0x00008000;
inline constexpr quint32 kLabelText = 0x0050E0E8;
inline constexpr quint32 kFrameBack = 0x00808080;
inline constexpr quint32 kFrameCaption = 0x00C0C0C0;
} // namespace colours

// The design size of the row and column labels' font, in points.
inline constexpr double kGridLabelPoints = 9.75;

// An icon drawn from an SVG resource at the given pixel sizes; a null icon when the resource is
// missing. Drawing it here spares loading the icon-engine plugin at start-up.
QIcon iconFromSvg(const QString& resourcePath, std::initializer_list<QSize> sizes);

// Gives a plain widget a solid background of the given colour.
void setBackground(QWidget* w, quint32 bgr);

// A picture control: stretches its picture, held as an SVG resource, to its own size. A missing
// resource leaves the control empty rather than failing.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(const QString& resourcePath, QWidget* parent);
    ~PictureBox() override;
    const QString& resourcePath() const { return path_; }
    bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QSvgRenderer& renderer() const;
    QString path_;
    mutable std::unique_ptr<QSvgRenderer> renderer_;
    // The picture drawn at the control's size: the CD pictures are shown five times a second
    // while a track plays, and drawing the SVG anew each time was most of that cost.
    QPixmap drawn_;
};

// One track cell. Reports a button going down with its own index; it knows nothing else.
class CellLabel : public QLabel {
    Q_OBJECT
public:
    CellLabel(int index, QWidget* parent);
    int index() const { return index_; }
    // A new element of the cell array: a copy of `model`'s look and caption, hidden.
    void copyLookFrom(const QLabel& model);

Q_SIGNALS:
    void pressed(int index, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int index_;
};

} // namespace tunegrid

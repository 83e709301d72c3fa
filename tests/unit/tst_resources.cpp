// The pictures compiled into the library: each resource path the windows use must exist in a
// program that links tunegrid_ui_common, parse as SVG, and keep the shape its picture control
// expects.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

QImage render(QSvgRenderer& svg, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QString cdFrame(int k) {
    return QStringLiteral(":/pictures/cd%1.svg").arg(k);
}

} // namespace

class TestResources : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picture_data();
    void picture();
    void cdFramesTurn();
    void cdFramesTurnByEqualSteps();
};

void TestResources::picture_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("aspect"); // width / height
    QTest::addColumn<double>("tolerance");

    QTest::newRow("icon") << ":/icons/tunegrid.svg" << 1.0 << 0.0;
    QTest::newRow("arrow left") << ":/pictures/arrow-left.svg" << 13.0 / 12.0 << 0.0;
    QTest::newRow("arrow right") << ":/pictures/arrow-right.svg" << 13.0 / 12.0 << 0.0;
    QTest::newRow("arrow first") << ":/pictures/arrow-first.svg" << 13.0 / 12.0 << 0.0;
    for (int k = 0; k < 6; ++k)
        QTest::newRow(qPrintable(QStringLiteral("cd frame %1").arg(k))) << cdFrame(k) << 1.0 << 0.0;
    QTest::newRow("amplifier") << ":/pictures/amplifier.svg" << 3.3 << 0.1;
    QTest::newRow("title-bar buttons") << ":/pictures/titlebar-buttons.svg" << 52.0 / 16.0 << 0.0;
}

void TestResources::picture() {
    QFETCH(QString, path);
    QFETCH(double, aspect);
    QFETCH(double, tolerance);

    QVERIFY2(QFile::exists(path), qPrintable(path + " is not compiled in"));
    QSvgRenderer svg(path);
    QVERIFY2(svg.isValid(), qPrintable(path + " does not parse as SVG"));

    const QRectF box = svg.viewBoxF();
    QVERIFY(box.height() > 0);
    QVERIFY2(
        qAbs(box.width() / box.height() - aspect) <= tolerance + 1e-9,
        qPrintable(QStringLiteral("%1 is %2 x %3").arg(path).arg(box.width()).arg(box.height())));
    QCOMPARE(QSizeF(svg.defaultSize()), box.size());

    // Something visible must come out: a picture that parses but draws nothing is a broken file.
    const QImage image = render(svg, QSize(64, qMax(1, qRound(64 / aspect))));
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    QVERIFY2(painted > image.width() * image.height() / 20,
             qPrintable(path + " draws almost nothing"));
}

void TestResources::cdFramesTurn() {
    // Every frame, including the step from the last back to the first, must change the picture;
    // two equal neighbours would make the disc stand still for a tick.
    QList<QImage> frames;
    for (int k = 0; k < 6; ++k) {
        QSvgRenderer svg(cdFrame(k));
        QVERIFY(svg.isValid());
        frames.append(render(svg, QSize(107, 107)));
    }
    for (int k = 0; k < 6; ++k) {
        const int next = (k + 1) % 6;
        QVERIFY2(frames[k] != frames[next],
                 qPrintable(QStringLiteral("frames %1 and %2 are the same").arg(k).arg(next)));
    }
}

void TestResources::cdFramesTurnByEqualSteps() {
    // Frame k+1 is frame k turned by 60 degrees: turning frame k's drawing about the centre must
    // land close to frame k+1 (only the reflections turn, so the fixed light adds a little
    // difference). This is what keeps the spin even, and the jump from 5 to 0 as small as the rest.
    const QSize size(107, 107);
    auto draw = [&](int k, qreal angle) {
        QSvgRenderer svg(cdFrame(k));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(size.width() / 2.0, size.height() / 2.0);
        painter.rotate(angle);
        painter.translate(-size.width() / 2.0, -size.height() / 2.0);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
        return image;
    };
    auto distance = [](const QImage& a, const QImage& b) {
        qint64 sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) +
                       qAbs(qBlue(p) - qBlue(q));
            }
        return sum;
    };
    for (int k = 0; k < 6; ++k) {
        const int next = (k + 1) % 6;
        const QImage nextFrame = draw(next, 0);
        const qint64 asTurned = distance(draw(k, 60), nextFrame);
        const qint64 asIs = distance(draw(k, 0), nextFrame);
        QVERIFY2(asTurned * 2 < asIs,
                 qPrintable(QStringLiteral("frame %1 turned is not near frame %2 (%3 vs %4)")
                                .arg(k)
                                .arg(next)
                                .arg(asTurned)
                                .arg(asIs)));
    }
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"

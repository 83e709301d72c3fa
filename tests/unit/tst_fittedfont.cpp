// How a caption's font gives way to its box: narrower first, then smaller, within the limits.
#include "ui/common/CaptionFit.h"
#include "ui/common/Fonts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

using namespace tunegrid;

class TestFittedFont : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rooms are given as a share of what the design font needs on one line.
    void givesWayInOrder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<double>("widthShare");
        QTest::addColumn<double>("heightShare");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<double>("smallest");
        QTest::addColumn<bool>("narrowed");
        QTest::addColumn<bool>("smaller");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<QString>("face"); // empty: the dialogs' stand-in
        const QString store = QStringLiteral("&Store New Values");
        QTest::newRow("fits as designed")
            << store << false << 1.0 << 1.0 << false << 6.0 << false << false << true << QString();
        QTest::newRow("a little wide: narrower only")
            << store << false << 0.92 << 1.0 << false << 6.0 << true << false << true << QString();
        QTest::newRow("far too wide: narrowest, then smaller")
            << store << false << 0.6 << 1.0 << false << 4.0 << true << true << true << QString();
        QTest::newRow("may not shrink: narrowest only")
            << store << false << 0.6 << 1.0 << false << 0.0 << true << false << false << QString();
        QTest::newRow("hopeless: stops at the smallest size")
            << store << false << 0.05 << 1.0 << false << 6.0 << true << true << false << QString();
        QTest::newRow("one line may run into the height")
            << store << false << 1.0 << 0.3 << true << 6.0 << false << false << true << QString();
        // Both faces the windows ask for; they differ in how high a line of wrapped text is.
        for (const char* face : {"DejaVu Sans", "Liberation Sans"})
            QTest::addRow("a bold letter in a box lower than its line, %s", face)
                << QStringLiteral("A") << true << 3.0 << 0.9 << true << 4.0 << false << false
                << true << QString::fromLatin1(face);
        // A row number written one digit per line, in a row one and a half lines high.
        QTest::newRow("two lines in the height of one and a half")
            << QStringLiteral("1 0 ") << true << 0.5 << 1.5 << true << 4.0 << true << true << true
            << QString();
    }
    void givesWayInOrder() {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(double, widthShare);
        QFETCH(double, heightShare);
        QFETCH(bool, wraps);
        QFETCH(double, smallest);
        QFETCH(QString, face);
        QFont design = standInFont(Face::Sans, 9.75, bold);
        if (!face.isEmpty())
            design.setFamilies({face});
        const QSize natural = QFontMetrics(design).size(Qt::TextShowMnemonic, text);
        const QSize room(int(natural.width() * widthShare), int(natural.height() * heightShare));

        const QFont font = fittedFont(design, text, room, wraps, FitLimits{80, smallest});
        QTEST(font.stretch() != design.stretch(), "narrowed");
        QTEST(font.pointSizeF() < design.pointSizeF(), "smaller");
        QTEST(textFits(font, text, room, wraps), "fits");
        QVERIFY(font.stretch() == design.stretch() || font.stretch() >= 80);
        if (font.pointSizeF() < design.pointSizeF()) { // only the narrowest font gets smaller
            QCOMPARE(font.stretch(), 80);
            // and no smaller than it must: a quarter point more would not fit.
            QFont larger = font;
            larger.setPointSizeF(font.pointSizeF() + 0.25);
            QVERIFY(!textFits(larger, text, room, wraps) || !textFits(font, text, room, wraps));
        }
        QVERIFY(font.pointSizeF() >= std::min(smallest, design.pointSizeF()));
        QCOMPARE(font.family(), design.family());
        QCOMPARE(font.bold(), bold);
        // Asked again, the same answer.
        QCOMPARE(fittedFont(design, text, room, wraps, FitLimits{80, smallest}), font);
    }

    // The answer is the first font of the order that fits (the last when none does), however
    // the search gets there: against every font of the order tried in turn.
    void answersTheFirstFontThatFits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("widthShare");
        QTest::addColumn<double>("heightShare");
        QTest::addColumn<int>("narrowest");
        QTest::addColumn<double>("smallest");
        QTest::addColumn<bool>("wraps");
        const QStringList texts{QStringLiteral("&Store New Values"), QStringLiteral("1 0 "),
                                QStringLiteral("7"), QStringLiteral("A")};
        for (const QString& text : texts)
            for (const double width : {0.97, 0.88, 0.8, 0.7, 0.55, 0.4, 0.2})
                for (const double height : {0.8, 1.6})
                    for (const auto& [narrowest, smallest] :
                         {std::pair{80, 4.0}, std::pair{80, 0.0}, std::pair{90, 6.0}})
                        for (const bool wraps : {true, false})
                            QTest::addRow("%s, %.2f x %.1f, %d %%, %.0f pt, wraps %d",
                                          qPrintable(text), width, height, narrowest, smallest,
                                          wraps)
                                << text << width << height << narrowest << smallest << wraps;
    }
    void answersTheFirstFontThatFits() {
        QFETCH(QString, text);
        QFETCH(double, widthShare);
        QFETCH(double, heightShare);
        QFETCH(int, narrowest);
        QFETCH(double, smallest);
        QFETCH(bool, wraps);
        QFont design = standInFont(Face::WindowSans, 9.75, true);
        design.setStretch(QFont::Unstretched);
        const QSize natural = QFontMetrics(design).size(Qt::TextShowMnemonic, text);
        const QSize room(int(natural.width() * widthShare), int(natural.height() * heightShare));

        QList<QFont> order{design};
        QFont font = design;
        for (int stretch = 95; stretch >= narrowest; stretch -= 5) {
            font.setStretch(stretch);
            order << font;
        }
        for (double points = design.pointSizeF() - 0.25; smallest > 0 && points >= smallest - 1e-9;
             points -= 0.25) {
            font.setPointSizeF(points);
            order << font;
        }
        QFont expected = order.last();
        for (const QFont& candidate : order)
            if (textFits(candidate, text, room, wraps)) {
                expected = candidate;
                break;
            }
        QCOMPARE(fittedFont(design, text, room, wraps, FitLimits{narrowest, smallest}), expected);
    }
};

QTEST_MAIN(TestFittedFont)
#include "tst_fittedfont.moc"

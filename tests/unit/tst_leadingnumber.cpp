/*
 * Checks LeadingNumber, which reads the number at the start of a text and gives 0 where none
 * starts it, along with the roundHalfEven, toByte and toInt32 helpers. Data-driven slots pair a
 * text or value with the expected result. The rows cover blanks skipped between digits, signs,
 * periods, D and E exponents, &H and &O prefixes, and values beyond the range of a double. One
 * slot switches the C numeric locale to one with a decimal comma and sets the saved name back at
 * its end.
 */
#include "core/LeadingNumber.h"

#include <QTest>

#include <clocale>
#include <cmath>

using namespace tunegrid;

class TestLeadingNumber : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain") << "10" << 10.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("not a number") << "abc" << 0.0;
        QTest::newRow("default bound text") << "Out Of Range" << 0.0;
        QTest::newRow("no") << "no" << 0.0;
        QTest::newRow("trailing text") << "12 rows" << 12.0;
        QTest::newRow("leading blanks") << "   42" << 42.0;
        QTest::newRow("blanks inside digits") << "1 2 3" << 123.0;
        QTest::newRow("tab and line feed inside") << "1\t2\n3" << 123.0;
        // A carriage return ends the number, where a tab or line feed between digits is skipped.
        QTest::newRow("carriage return ends") << "12\r3" << 12.0;
        QTest::newRow("minus") << "-1" << -1.0;
        QTest::newRow("minus with blank") << "- 5" << -5.0;
        QTest::newRow("plus") << "+7" << 7.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("double sign") << "--3" << 0.0;
        QTest::newRow("fraction") << "7.5" << 7.5;
        QTest::newRow("leading period") << ".25" << 0.25;
        QTest::newRow("trailing period") << "6." << 6.0;
        QTest::newRow("period alone") << "." << 0.0;
        QTest::newRow("second period ends") << "1.2.3" << 1.2;
        QTest::newRow("comma is not a separator") << "2,5" << 2.0;
        QTest::newRow("E exponent") << "1.5E3" << 1500.0;
        QTest::newRow("lower e exponent") << "2e2" << 200.0;
        QTest::newRow("D exponent") << "1D2" << 100.0;
        QTest::newRow("negative exponent") << "25E-1" << 2.5;
        QTest::newRow("exponent without digits") << "3E" << 3.0;
        QTest::newRow("exponent sign without digits") << "3E-x" << 3.0;
        QTest::newRow("hex") << "&H1F" << 31.0;
        QTest::newRow("hex lower") << "&hff" << 255.0;
        QTest::newRow("hex with blank") << " &H 10" << 16.0;
        QTest::newRow("hex stops at non-digit") << "&H1G" << 1.0;
        QTest::newRow("octal") << "&O17" << 15.0;
        QTest::newRow("octal stops at 8") << "&O18" << 1.0;
        QTest::newRow("ampersand alone") << "&" << 0.0;
        QTest::newRow("ampersand other") << "&X12" << 0.0;
        // Forty characters of leading zeros still give 12; the length of the digit run does not
        // matter.
        QTest::newRow("whole line of digits") << "0000000000000000000000000000000000000012" << 12.0;
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(LeadingNumber(text), expected);
    }

    void outOfRangeValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // Too large a value gives HUGE_VAL with its sign; too small a value gives 0.
        QTest::newRow("overflow") << "1E999" << HUGE_VAL;
        QTest::newRow("negative overflow") << "-1E999" << -HUGE_VAL;
        QTest::newRow("underflow") << "1E-999" << 0.0;
        // Out of range either way: the digits' place decides, not the exponent's sign.
        QTest::newRow("underflow without exponent") << "." + QString(400, u'0') + "1" << 0.0;
        QTest::newRow("overflow with negative exponent")
            << "1" + QString(400, u'0') + "E-5" << HUGE_VAL;
        QTest::newRow("underflow with positive exponent")
            << "0." + QString(400, u'0') + "1E+5" << 0.0;
    }
    void outOfRangeValues() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(LeadingNumber(text), expected);
    }

    // The period stays the separator even where the user's locale writes a comma.
    void periodWhateverTheLocale() {
        // Passing null only asks for the current name. The name is copied because the next
        // setlocale call may overwrite the string it points to.
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        const QByteArray saved = old ? QByteArray(old) : QByteArray("C");
        // Tries a German and then a French locale; the test is skipped when neither is installed.
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") &&
            !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
            QSKIP("no locale with a decimal comma on this machine");
        QCOMPARE(LeadingNumber(u"7.5"), 7.5);
        std::setlocale(LC_NUMERIC, saved.constData());
    }

    void rounding_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Values off the tie round to
        // the nearer whole number, so 2.5001 gives 3.
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("3.5") << 3.5 << 4.0;
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("6.5") << 6.5 << 6.0;
        QTest::newRow("7.5") << 7.5 << 8.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("-3.5") << -3.5 << -4.0;
        QTest::newRow("2.4999") << 2.4999 << 2.0;
        QTest::newRow("2.5001") << 2.5001 << 3.0;
    }
    void rounding() {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(roundHalfEven(value), expected);
    }

    void toByteRange_data() {
        QTest::addColumn<double>("value");
        // Rows expect -1 where toByte returns no value, compared through value_or(-1).
        QTest::addColumn<int>("expected"); // -1: does not fit
        QTest::newRow("0") << 0.0 << 0;
        QTest::newRow("255") << 255.0 << 255;
        // Rounding comes before the range check: 255.5 rounds half-even to 256, which does not
        // fit, while 254.5 rounds to 254 and -0.5 to 0, which do.
        QTest::newRow("255.5 rounds to 256") << 255.5 << -1;
        QTest::newRow("254.5 rounds to 254") << 254.5 << 254;
        QTest::newRow("-0.5 rounds to 0") << -0.5 << 0;
        QTest::newRow("-1") << -1.0 << -1;
        QTest::newRow("infinite") << HUGE_VAL << -1;
    }
    void toByteRange() {
        QFETCH(double, value);
        QFETCH(int, expected);
        const auto b = toByte(value);
        QCOMPARE(b.value_or(-1), expected);
    }

    void toInt32Saturates() {
        // Out-of-range values saturate at the int limits, 28.5 rounds half-even to 28, and NaN
        // gives 0.
        QCOMPARE(toInt32(1e20), 2147483647);
        QCOMPARE(toInt32(-1e20), int(-2147483647 - 1));
        QCOMPARE(toInt32(28.5), 28);
        QCOMPARE(toInt32(std::nan("")), 0);
    }
};

// These tests need no QApplication.
QTEST_APPLESS_MAIN(TestLeadingNumber)
#include "tst_leadingnumber.moc"

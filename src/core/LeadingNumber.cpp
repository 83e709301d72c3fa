/*
 * Reads the number a text begins with and converts doubles to 8- and 32-bit integers. A Cursor
 * skips blanks before each character it shows, so "1 2.5" reads as 12.5. &H and &O numbers are
 * built digit by digit in radixNumber. Anything else is copied into a plain ASCII string for
 * std::from_chars, and decimalMagnitudeIsNegative picks 0 or infinity when that overflows. Both
 * integer conversions round with roundHalfEven first.
 */
#include "core/LeadingNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tunegrid {

namespace {

bool isSkipped(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Reads the text one significant character at a time, skipping blanks wherever they stand.
class Cursor {
public:
    explicit Cursor(QStringView text) : text_(text) {}
    // Skipping happens here, not in next(), so next() must follow a peek() that has already moved
    // onto a significant character.
    QChar peek() {
        while (pos_ < text_.size() && isSkipped(text_[pos_]))
            ++pos_;
        return pos_ < text_.size() ? text_[pos_] : QChar();
    }
    void next() { ++pos_; }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

int digitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    // A digit the base does not allow, such as '9' in octal, gives -1 and ends the number.
    return v < base ? v : -1;
}

double radixNumber(Cursor& cur, int base) {
    double value = 0;
    for (int d = digitValue(cur.peek(), base); d >= 0; d = digitValue(cur.peek(), base)) {
        value = value * base + d;
        cur.next();
    }
    return value;
}

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Whether a plain "[-]digits[.digits][e[+-]digits]" number lies below 1 in magnitude: the
// position of its first significant digit plus its exponent, without computing the value.
bool decimalMagnitudeIsNegative(const std::string& number) {
    const size_t e = number.find('e');
    const std::string mantissa = number.substr(0, e);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos)
        return true; // all zeros
    // 10^position is the place value of the first significant digit.
    long long position =
        first < point ? (long long)(point - first) - 1 : -(long long)(first - point);
    if (e != std::string::npos) {
        const bool minus = number[e + 1] == '-';
        long long exponent = 0;
        for (size_t i = e + 1; i < number.size(); ++i) {
            if (isDigit(QChar(number[i])))
                exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1LL << 40);
        }
        position += minus ? -exponent : exponent;
    }
    return position < 0;
}

} // namespace

double LeadingNumber(QStringView text) {
    Cursor cur(text);
    if (cur.peek() == u'&') {
        cur.next();
        const QChar kind = cur.peek().toUpper();
        if (kind == u'H') {
            cur.next();
            return radixNumber(cur, 16);
        }
        if (kind == u'O') {
            cur.next();
            return radixNumber(cur, 8);
        }
        // '&' followed by anything but H or O gives 0 rather than reading on.
        return 0;
    }

    // Collect a plain "[-]digits[.digits][e[-]digits]" and let from_chars do the exact
    // conversion: it never looks at the locale.
    std::string number;
    // A '+' is consumed but not copied, because from_chars does not accept a leading plus.
    if (cur.peek() == u'-' || cur.peek() == u'+') {
        if (cur.peek() == u'-')
            number += '-';
        cur.next();
    }
    bool anyDigit = false;
    while (isDigit(cur.peek())) {
        number += char(cur.peek().unicode());
        anyDigit = true;
        cur.next();
    }
    if (cur.peek() == u'.') {
        cur.next();
        number += '.';
        while (isDigit(cur.peek())) {
            number += char(cur.peek().unicode());
            anyDigit = true;
            cur.next();
        }
    }
    // A lone sign or period, such as "-" or ".", holds no digit and gives 0.
    if (!anyDigit)
        return 0;
    const QChar e = cur.peek().toUpper();
    if (e == u'E' || e == u'D') {
        cur.next();
        std::string exponent = "e";
        if (cur.peek() == u'-' || cur.peek() == u'+') {
            exponent += char(cur.peek().unicode());
            cur.next();
        }
        bool expDigit = false;
        while (isDigit(cur.peek())) {
            exponent += char(cur.peek().unicode());
            expDigit = true;
            cur.next();
        }
        // An exponent without digits, as in "2e" or "2e-", is dropped, and the mantissa stands
        // alone.
        if (expDigit)
            number += exponent;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // Example: "1e400" has position 400 and gives infinity; "1e-400" has position -400 and gives
    // 0.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the power of ten of its first significant
        // digit tells which, whatever the digits around it.
        const bool negative = number.front() == '-';
        if (decimalMagnitudeIsNegative(number))
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    return value;
}

double roundHalfEven(double value) {
    if (!std::isfinite(value))
        return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    // Example: 2.5 floors to 2, which is even, giving 2; -2.5 floors to -3, which is odd, giving
    // -2.
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::optional<int> toByte(double value) {
    const double r = roundHalfEven(value);
    // The negated range test also sends NaN, which fails every comparison, to nullopt.
    if (!(r >= 0 && r <= 255))
        return std::nullopt;
    return int(r);
}

int toInt32(double value) {
    const double r = roundHalfEven(value);
    // Infinities are caught by the saturating branches below, which compare in double before any
    // cast to int.
    if (std::isnan(r))
        return 0;
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

} // namespace tunegrid

// LeadingNumber against the C library's own conversion of the same number, and the rounding
// helpers against what they promise, for any text.
#include "FuzzCheck.h"
#include "core/LeadingNumber.h"

#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

using namespace tunegrid;

namespace {

bool skipped(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}
bool digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The number the text begins with, written out plainly ("-12.5e3"), or empty when it has none
// or starts with "&" (those are checked on their own).
std::string plainNumber(const QString& text, bool* ampersand) {
    std::u16string s;
    for (QChar c : text)
        if (!skipped(c.unicode()))
            s += c.unicode();
    *ampersand = !s.empty() && s[0] == u'&';
    std::string out;
    size_t i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        out += char(s[i++]);
    size_t mantissa = 0;
    while (i < s.size() && digit(s[i]))
        out += char(s[i++]), ++mantissa;
    if (i < s.size() && s[i] == u'.') {
        out += '.';
        ++i;
        while (i < s.size() && digit(s[i]))
            out += char(s[i++]), ++mantissa;
    }
    if (mantissa == 0)
        return {};
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        std::string exponent = "e";
        size_t j = i + 1;
        if (j < s.size() && (s[j] == u'-' || s[j] == u'+'))
            exponent += char(s[j++]);
        size_t digits = 0;
        while (j < s.size() && digit(s[j]))
            exponent += char(s[j++]), ++digits;
        if (digits > 0)
            out += exponent;
    }
    return out;
}

void checkRounding(double value) {
    const double r = roundHalfEven(value);
    if (std::isfinite(value)) {
        FUZZ_CHECK(r == std::floor(r) && std::fabs(r - value) <= 0.5);
        FUZZ_CHECK(std::fabs(r - value) != 0.5 || std::fmod(r, 2.0) == 0);
    }
    const std::optional<int> byte = toByte(value);
    FUZZ_CHECK(!byte || (*byte >= 0 && *byte <= 255 && double(*byte) == r));
    FUZZ_CHECK(byte || !(r >= 0 && r <= 255));
    const int i32 = toInt32(value);
    if (std::isfinite(r) && r > -2147483648.0 && r < 2147483647.0)
        FUZZ_CHECK(double(i32) == r);
    if (r >= 2147483647.0)
        FUZZ_CHECK(i32 == 2147483647);
    if (r <= -2147483648.0)
        FUZZ_CHECK(i32 == -2147483647 - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    FuzzedDataProvider in(data, size);
    const bool utf16 = in.ConsumeBool();
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const QString text =
        utf16 ? QString(reinterpret_cast<const QChar*>(bytes.data()), qsizetype(bytes.size() / 2))
              : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));

    const double got = LeadingNumber(text);
    checkRounding(got);

    bool ampersand = false;
    const std::string plain = plainNumber(text, &ampersand);
    if (ampersand) {
        // Hexadecimal and octal numbers are whole and never negative.
        FUZZ_CHECK(got >= 0 && got == std::floor(got));
        return 0;
    }
    const double want = plain.empty() ? 0.0 : strtod_l(plain.c_str(), nullptr, c);
    // Below the smallest normal double the two may differ in how they flush to zero.
    const bool bothTiny = std::fabs(got) < DBL_MIN && std::fabs(want) < DBL_MIN;
    if (!(got == want || bothTiny))
        std::fprintf(stderr, "text number \"%s\": got %.17g, want %.17g\n", plain.c_str(), got,
                     want);
    FUZZ_CHECK(got == want || bothTiny);
    return 0;
}

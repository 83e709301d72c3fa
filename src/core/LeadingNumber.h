#pragma once

#include <QStringView>

#include <optional>

namespace tunegrid {

// The number a text begins with, the way every numeric settings value and prompt answer is read:
// blanks, tabs and line feeds are skipped (also between digits); then an optional sign, digits,
// an optional period and fraction, an optional exponent (E or D); &H and &O start hexadecimal and
// octal whole numbers. Anything else ends the number; a text without one gives 0. The period is
// the decimal separator whatever the locale.
double LeadingNumber(QStringView text);

// To the nearest whole number, an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// The 8-bit conversion: nullopt when the rounded value lies outside 0..255.
std::optional<int> toByte(double value);

// The 32-bit conversion, saturating at the ends of the range.
int toInt32(double value);

} // namespace tunegrid

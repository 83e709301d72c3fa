/*
 * Converts between twips (1440 per inch) and pixels at a given dpi: 720 twips at 96 dpi are 720 *
 * 96 / 1440 = 48 pixels.
 */
#pragma once

namespace tunegrid {

inline constexpr double kTwipsPerInch = 1440.0;

inline double twipsToPixels(double twips, double dpi) {
    return twips * dpi / kTwipsPerInch;
}
inline double pixelsToTwips(double pixels, double dpi) {
    return pixels * kTwipsPerInch / dpi;
}

} // namespace tunegrid

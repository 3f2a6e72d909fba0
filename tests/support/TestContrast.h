// How well text reads, measured by the tests themselves rather than with
// the program's own contrast code, so that a fault there (a lower
// threshold, another formula) shows instead of moving the yardstick with it.
#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace TestContrast
{

// The least contrast of text on its background.
constexpr double ReadsAsText = 4.5;

// The relative luminance of a drawn pixel, 0 (black) to 1 (white): its
// 8-bit sRGB channels made linear, weighted as the eye sees them.
inline double Luminance(QRgb pixel)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    };
    return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
}

// The contrast of two pixels, 1:1 to 21:1.
inline double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace TestContrast

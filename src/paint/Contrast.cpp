#include "paint/Contrast.h"

#include <algorithm>
#include <cmath>

namespace
{

double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Mix(const QColor& from, const QColor& to, double amount)
{
    const QColor f = from.toRgb();
    const QColor t = to.toRgb();
    const auto channel = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(channel(f.redF(), t.redF()), channel(f.greenF(), t.greenF()), channel(f.blueF(), t.blueF()),
                            channel(f.alphaF(), t.alphaF()));
}

bool IsLight(const QColor& background)
{
    return ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white);
}

QColor ReadableOn(const QColor& colour, const QColor& given, double minimum)
{
    // Both in the 8 bits a channel is drawn with, as their contrast is seen.
    const auto drawn = [](const QColor& c) { return QColor(c.red(), c.green(), c.blue()); };
    const QColor background = drawn(given);
    if (ContrastRatio(drawn(colour), background) >= minimum)
        return colour;
    const QColor end = IsLight(background) ? QColor(Qt::black) : QColor(Qt::white);
    // The contrast grows steadily on the way to the end colour: the first
    // step that reaches the minimum is the nearest readable colour.
    constexpr int Steps = 256;
    for (int step = 1; step < Steps; ++step) {
        const QColor candidate = drawn(Mix(colour, end, double(step) / Steps));
        if (ContrastRatio(candidate, background) >= minimum)
            return candidate;
    }
    return end;
}

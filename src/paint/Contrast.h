// Colours by how well they read: the relative luminance of a colour and the
// contrast ratio of two (1:1 to 21:1, as the usual readability guidelines
// measure text: 4.5:1 for text, 3:1 for a mark that is not text), and a
// colour moved just far enough to read on a background.
#pragma once

#include <QColor>

// The least contrast of text on its background.
inline constexpr double TextContrast = 4.5;

// 0 for black to 1 for white, from the sRGB channels.
double RelativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05).
double ContrastRatio(const QColor& a, const QColor& b);
// `from` mixed with `to`: 0 gives `from`, 1 gives `to`.
QColor Mix(const QColor& from, const QColor& to, double amount);
// `colour` when it reaches `minimum` on `background`; otherwise the nearest
// colour on the way from it to black (on a light background) or to white
// (on a dark one) that does.
QColor ReadableOn(const QColor& colour, const QColor& background, double minimum = TextContrast);
// Whether a background is light: black text reads better on it than white.
bool IsLight(const QColor& background);

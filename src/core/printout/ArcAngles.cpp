#include "core/printout/ArcAngles.h"

#include <cmath>
#include <numbers>

namespace
{

double DirectionAngle(double cx, double cy, double rx, double ry, int x, int y)
{
    const double dx = x - cx;
    const double dy = y - cy;
    // The ellipse's parameter where the radial line meets it; y grows
    // downwards, angles counter-clockwise.
    const double t = (rx > 0 && ry > 0) ? std::atan2(-dy * rx, dx * ry) : std::atan2(-dy, dx);
    return t * 180 / std::numbers::pi;
}

} // namespace

ArcAngles ArcAnglesOf(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    const double start = DirectionAngle(cx, cy, rx, ry, xStart, yStart);
    const double end = DirectionAngle(cx, cy, rx, ry, xEnd, yEnd);
    double span = std::fmod(end - start, 360.0);
    if (span < 0)
        span += 360;
    if (span < 1e-9)
        span = 360;
    ArcAngles a;
    a.Start = start < 0 ? start + 360 : start;
    a.Span = span;
    return a;
}

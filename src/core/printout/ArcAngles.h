// The arcs of the printout's rounded frames in the terms a painter takes
// them.
#pragma once

// Start angle and counter-clockwise span, in degrees, of the arc from the
// radial line through (xStart, yStart) to the one through (xEnd, yEnd) of
// the ellipse in the box, as a painter with y growing downwards and angles
// counted counter-clockwise from three o'clock on the ellipse's own
// parameter takes them. Equal directions give a whole ellipse (360).
struct ArcAngles {
    double Start = 0;
    double Span = 0;
};
ArcAngles ArcAnglesOf(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);

// The one-page project printout: the layout arithmetic and the drawing
// steps, on the canvas of core/printout/PrintCanvas.h. No Qt in here; the program's canvas
// is a QPainter on the printer (paint/PainterCanvas.h), the tests record
// the calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/printout/PrintCanvas.h"

// One relay's settings as the window shows them.
struct RelayPrint {
    std::string Fnc, TimeReact, TimeHold, TimeStart;
    bool VoltMin = false, VoltMax = false, NeutrDet = false, Asym = false;
    bool FreqMin = false, FreqMax = false, FreqDfDt = false, PhShift = false;
    bool PhSeqNorm = false, PhSeqRev = false;
};

// Everything one page needs: the texts of the description and of the 17
// setting lists (empty for a list without a selection), the check boxes,
// the footer texts and the printer's resolution and printable area.
struct PrintPage {
    int Ppi = 0;                       // vertical resolution, dots per inch
    int PageWidth = 0, PageHeight = 0; // printable area in dots
    std::string Description;
    std::string VoltNom, VoltAsym, VoltMin, VoltMax;
    std::string FreqNom, FreqMin, FreqMax, FreqDfDt, PhShift;
    bool Calibrate = false, DynEnb = false;
    RelayPrint Relay[2];
    // The print line in the forms it may take, longest first: the footer
    // shows the first that keeps clear of the file line, and the last one
    // when none does.
    std::vector<std::string> PrintLines;
    std::string FileLine;
    // The file's name as FileLine holds it: the part of the file line that
    // is shortened, in its middle, when the footer has no room for both
    // lines whole. Empty when the line names no file.
    std::string FileName;
};

// The page's fixed coordinates for one job.
struct PageGeometry {
    int Ppi = 0, PageWidth = 0, PageHeight = 0;
    int LineUnit = 0; // h: text height of one blank in the report font
    int PenUnit = 0;  // pw = h div 12
    int PaperH = 0, PaperW = 0, VOff = 0, HOff = 0;
    int Top = 0, Bottom = 0, Left = 0, Right = 0;
    int X = 0;                  // headings and the footer's left text
    int C2 = 0, C3 = 0, C4 = 0; // right ends of the label columns
};

inline constexpr const char* ReportFontFamily = "Times New Roman";
inline constexpr int ReportFontPoints = 12;

// num / den rounded to the nearest integer, halves to even (den > 0).
int64_t RoundHalfEven(int64_t num, int64_t den);
// k millimetres in dots at ppi dots per inch, rounded halves to even.
int MmToDots(int ppi, int k);
// round(k h) for k a multiple of one half, halves to even.
int LineSteps(double k, int h);

PageGeometry ComputePageGeometry(int ppi, int pageWidth, int pageHeight, int lineUnit);

// The text drawn so that it ends at xEnd.
void TextRight(PrintCanvas& canvas, int xEnd, int y, const std::string& text);
// The outline of L..R x T..B with quarter-ellipse corners of radii rx, ry.
void RoundFrame(PrintCanvas& canvas, int left, int top, int right, int bottom, int rx, int ry);

// Draws the whole page; processMessages (may be empty) runs where pending
// window messages are let through. Returns the geometry it used.
PageGeometry DrawProjectPage(PrintCanvas& canvas, const PrintPage& page,
                             const std::function<void()>& processMessages = {});

// The footer texts, from the date and time already in the user's long
// formats.
std::string PrintLineText(const std::string& date, const std::string& time);
// fileName empty: no current project; found false: its file is gone.
std::string FileLineText(const std::string& fileName, bool found, const std::string& date, const std::string& time);

// The file line with its file's name shortened in the middle ("…" for
// what is left out, whole characters kept from both ends) so that it is at
// most `room` wide, keeping as much of the name as fits; the line as it is
// when it fits whole or names no file, and with the name down to "…" when
// even that is too wide.
std::string FileLineWithin(PrintCanvas& canvas, const std::string& fileLine, const std::string& fileName, int room);

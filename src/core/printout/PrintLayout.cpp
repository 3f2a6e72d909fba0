#include "core/printout/PrintLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

int64_t RoundHalfEven(int64_t num, int64_t den)
{
    int64_t q = num / den;
    int64_t r = num % den;
    if (r < 0) { // floor division, remainder in [0, den)
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        ++q;
    return q;
}

int MmToDots(int ppi, int k)
{
    // ppi * k / 25.4, exactly.
    return int(RoundHalfEven(int64_t(ppi) * k * 10, 254));
}

int LineSteps(double k, int h)
{
    const int64_t halves = std::llround(k * 2);
    return int(RoundHalfEven(halves * h, 2));
}

PageGeometry ComputePageGeometry(int ppi, int pageWidth, int pageHeight, int lineUnit)
{
    PageGeometry g;
    g.Ppi = ppi;
    g.PageWidth = pageWidth;
    g.PageHeight = pageHeight;
    g.LineUnit = lineUnit;
    g.PenUnit = lineUnit / 12;
    g.PaperH = std::max(0, MmToDots(ppi, 297));
    g.PaperW = std::max(0, MmToDots(ppi, 210));
    g.VOff = std::max(0, (g.PaperH - pageHeight) / 2);
    g.HOff = std::max(0, (g.PaperW - pageWidth) / 2);
    g.Top = std::max(0, MmToDots(ppi, 10) - g.VOff);
    g.Bottom = pageHeight + g.VOff - MmToDots(ppi, 10);
    g.Left = std::max(0, MmToDots(ppi, 10) - g.HOff);
    g.Right = pageWidth + g.HOff - MmToDots(ppi, 10);
    g.X = g.Left + LineSteps(0.5, lineUnit);
    g.C2 = MmToDots(ppi, 65) - g.Left;
    g.C3 = MmToDots(ppi, 120) - g.Left;
    g.C4 = MmToDots(ppi, 175) - g.Left;
    return g;
}

void TextRight(PrintCanvas& canvas, int xEnd, int y, const std::string& text)
{
    canvas.TextOut(xEnd - canvas.TextWidth(text), y, text);
}

void RoundFrame(PrintCanvas& canvas, int left, int top, int right, int bottom, int rx, int ry)
{
    const int l = left, t = top, r = right, b = bottom;
    canvas.Arc(l, t, l + 2 * rx, t + 2 * ry, l + rx, t, l, t + ry);
    canvas.Line(l, t + ry, l, b - ry);
    canvas.Arc(l, b - 2 * ry, l + 2 * rx, b, l, b - ry, l + rx, b);
    canvas.Line(l + rx, b, r - rx, b);
    canvas.Arc(r - 2 * rx, b - 2 * ry, r, b, r - rx, b, r, b - ry);
    canvas.Line(r, b - ry, r, t + ry);
    canvas.Arc(r - 2 * rx, t, r, t + 2 * ry, r, t + ry, r - rx, t);
    canvas.Line(r - rx, t, l + rx, t);
}

namespace
{

// A label ending at a column end (2, 3 or 4) and the value after it.
struct Cell {
    int Column;
    std::string Label;
    std::string Value;
};

// One text line of the table: its step down from the line before, in
// units of h, an optional heading and its cells.
struct TextLine {
    double Step;
    std::string Heading;
    std::vector<Cell> Cells;
};

// A block's frame and rules, as distances from top in units of h.
struct BlockFrame {
    double Top, Bottom;
    double Rule;
    std::vector<double> ThinRules;
};

std::string Mark(bool checked)
{
    return checked ? "X" : "";
}

std::vector<TextLine> MasterLines(const PrintPage& p)
{
    std::vector<TextLine> lines = {
        {3, "Master", {}},
        {2, "Voltage", {{2, "Nominal:", p.VoltNom}, {3, "Asymmetry:", p.VoltAsym}}},
        {1.5, "", {{2, "Min. limit:", p.VoltMin}, {3, "Max. limit:", p.VoltMax}}},
        {2, "Frequency", {{2, "Nominal:", p.FreqNom}}},
        {1.5, "", {{2, "Min. limit:", p.FreqMin}, {3, "Max. limit:", p.FreqMax}}},
        {1.5, "", {{2, "df / dt:", p.FreqDfDt}, {3, "Phase shift:", p.PhShift}}},
    };
    // The calibration switches are printed only where one of them is on.
    if (p.Calibrate || p.DynEnb) {
        lines[1].Cells.push_back({4, "Calibrate:", Mark(p.Calibrate)});
        lines[2].Cells.push_back({4, "Dynamic enable:", Mark(p.DynEnb)});
    }
    return lines;
}

std::vector<TextLine> RelayLines(int number, const RelayPrint& r)
{
    const std::string n = std::to_string(number);
    return {
        {3, "Relay " + n, {}},
        {2, "", {{2, "Control " + n + " Function:", r.Fnc}}},
        {2, "Voltage", {{2, "Min. limit:", Mark(r.VoltMin)}, {3, "Max. limit:", Mark(r.VoltMax)}}},
        {1.5, "", {{2, "Neutral detect:", Mark(r.NeutrDet)}, {3, "Asymmetry:", Mark(r.Asym)}}},
        {2, "Frequency", {{2, "Min. limit:", Mark(r.FreqMin)}, {3, "Max. limit:", Mark(r.FreqMax)}}},
        {1.5, "", {{2, "df / dt:", Mark(r.FreqDfDt)}, {3, "Phase shift:", Mark(r.PhShift)}}},
        {2, "Phase sequence", {{2, "Normal:", Mark(r.PhSeqNorm)}, {3, "Reverse:", Mark(r.PhSeqRev)}}},
        {2, "Timer", {{2, "Reaction:", r.TimeReact}, {3, "Hold:", r.TimeHold}, {4, "Start:", r.TimeStart}}},
    };
}

const BlockFrame MasterFrame = {3, 13.5, 5, {8.5}};
const BlockFrame RelayFrames[2] = {
    {14.5, 29.5, 16.5, {18.5, 22, 25.5, 27.5}},
    {30.5, 45.5, 32.5, {34.5, 38, 41.5, 43.5}},
};

class PageDrawer
{
  public:
    PageDrawer(PrintCanvas& canvas, const PageGeometry& g, const std::function<void()>& processMessages)
        : Canvas(canvas), G(g), ProcessMessages(processMessages)
    {
    }

    void Header(const std::string& description, int& y)
    {
        const int h = G.LineUnit;
        y = G.Top + LineSteps(0.5, h);
        Canvas.TextOut(G.X, y, "MVQ40 Project Description:   " + description);
        Frame(G.Top, G.Top + 2 * h);
    }

    void Block(const std::vector<TextLine>& lines, const BlockFrame& frame, int& y)
    {
        const int h = G.LineUnit;
        for (const TextLine& line : lines) {
            y += LineSteps(line.Step, h);
            if (!line.Heading.empty())
                Canvas.TextOut(G.X, y, line.Heading);
            for (const Cell& cell : line.Cells) {
                const int end = ColumnEnd(cell.Column);
                TextRight(Canvas, end, y, cell.Label);
                if (!cell.Value.empty())
                    Canvas.TextOut(end + h, y, cell.Value);
            }
        }
        Pump();
        Frame(G.Top + LineSteps(frame.Top, h), G.Top + LineSteps(frame.Bottom, h));
        Rule(frame.Rule);
        Canvas.SetPenWidth(1);
        for (double k : frame.ThinRules)
            Rule(k);
        Canvas.SetPenWidth(G.PenUnit);
    }

    // The file line ends half a line before the frame, the print line
    // starts at x; they stay at least three blanks apart. The print line
    // takes the first of its forms that fits beside the whole file line.
    // When none does, it takes its last, shortest form, and the file line
    // gives way instead: its file's name is shortened in the middle. So the
    // page always carries its print date.
    void Footer(const std::vector<std::string>& printLines, const std::string& fileLine, const std::string& fileName)
    {
        const int h = G.LineUnit;
        const int y = G.Bottom - LineSteps(1.5, h);
        const int fileEnd = G.Right - LineSteps(0.5, h);
        const int gap = Canvas.TextWidth("   ");
        std::string fileText = fileLine;
        int fileX = fileEnd - Canvas.TextWidth(fileText);
        const auto fits = [&](const std::string& printLine) {
            return G.X + Canvas.TextWidth(printLine) + gap <= fileX;
        };
        const auto form = std::find_if(printLines.begin(), printLines.end(), fits);
        if (form != printLines.end()) {
            Canvas.TextOut(G.X, y, *form);
        } else if (!printLines.empty()) {
            Canvas.TextOut(G.X, y, printLines.back());
            const int start = G.X + Canvas.TextWidth(printLines.back()) + gap;
            fileText = FileLineWithin(Canvas, fileLine, fileName, fileEnd - start);
            fileX = std::max(start, fileEnd - Canvas.TextWidth(fileText));
        } else {
            fileX = std::max(G.X, fileX);
        }
        Canvas.TextOut(fileX, y, fileText);
        Frame(G.Bottom - 2 * h, G.Bottom);
    }

    void Pump()
    {
        if (ProcessMessages)
            ProcessMessages();
    }

  private:
    int ColumnEnd(int column) const { return column == 2 ? G.C2 : column == 3 ? G.C3 : G.C4; }
    void Frame(int top, int bottom)
    {
        const int r = 4 * G.PenUnit;
        RoundFrame(Canvas, G.Left, top, G.Right, bottom, r, r);
    }
    void Rule(double k)
    {
        const int y = G.Top + LineSteps(k, G.LineUnit);
        Canvas.Line(G.Left, y, G.Right, y);
    }

    PrintCanvas& Canvas;
    const PageGeometry& G;
    const std::function<void()>& ProcessMessages;
};

} // namespace

PageGeometry DrawProjectPage(PrintCanvas& canvas, const PrintPage& page, const std::function<void()>& processMessages)
{
    canvas.SetFont(ReportFontFamily, ReportFontPoints);
    // An empty text first binds a printer's canvas to its device, so that
    // the font is measured at the printer's resolution.
    canvas.TextOut(0, 0, "");
    const int h = canvas.TextHeight(" ");
    const PageGeometry g = ComputePageGeometry(page.Ppi, page.PageWidth, page.PageHeight, h);
    canvas.SetPenWidth(g.PenUnit);

    PageDrawer drawer(canvas, g, processMessages);
    drawer.Pump();
    int y = 0;
    drawer.Header(page.Description, y);
    drawer.Block(MasterLines(page), MasterFrame, y);
    for (int i = 0; i < 2; ++i)
        drawer.Block(RelayLines(i + 1, page.Relay[i]), RelayFrames[i], y);
    drawer.Footer(page.PrintLines, page.FileLine, page.FileName);
    return g;
}

std::string PrintLineText(const std::string& date, const std::string& time)
{
    return "Print:   " + date + "   " + time;
}

std::string FileLineText(const std::string& fileName, bool found, const std::string& date, const std::string& time)
{
    if (fileName.empty())
        return "File:   ????   ????   ????";
    if (!found)
        return "File:   " + fileName + "   ????   ????";
    return "File:   " + fileName + "   " + date + "   " + time;
}

namespace
{

// The offsets in the text where its UTF-8 characters start, and its end.
std::vector<size_t> CharacterStarts(const std::string& text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

} // namespace

std::string FileLineWithin(PrintCanvas& canvas, const std::string& fileLine, const std::string& fileName, int room)
{
    const size_t at = fileName.empty() ? std::string::npos : fileLine.find(fileName);
    if (at == std::string::npos || canvas.TextWidth(fileLine) <= room)
        return fileLine;
    const std::string before = fileLine.substr(0, at);
    const std::string after = fileLine.substr(at + fileName.size());
    const std::vector<size_t> starts = CharacterStarts(fileName);
    const size_t characters = starts.size() - 1;
    // The name keeping `kept` of its characters, the first half of them
    // from its start, the rest from its end.
    const auto shortened = [&](size_t kept) {
        const size_t head = (kept + 1) / 2;
        const size_t tail = kept - head;
        return before + fileName.substr(0, starts[head]) + "\xE2\x80\xA6" + fileName.substr(starts[characters - tail]) +
               after;
    };
    // The most characters that fit; none when not even the ellipsis does.
    size_t low = 0, high = characters - 1;
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (canvas.TextWidth(shortened(mid)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return shortened(low);
}

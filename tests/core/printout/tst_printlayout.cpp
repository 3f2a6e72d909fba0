// The printout's layout as the canvas calls it makes: frames, rules,
// columns and every text's position, for several printers.
#include <QTest>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/printout/ArcAngles.h"
#include "core/printout/PrintLayout.h"

namespace
{

// Every canvas call, with the pen width in force when it was made.
struct Op {
    // Show prints the kind as its number, so a failure message starts with 0 for Font, 1 for Pen,
    // 2 for Text, 3 for Line and 4 for Arc.
    enum Kind { Font, Pen, Text, Line, Arc } What;
    // The call's numbers in the order of its parameters. For Text, Line and Arc the even indices
    // are x and the odd ones y; the bounds check in framesAndRules and the lookups by y depend on
    // that.
    std::vector<int> Args;
    std::string Str;
    int PenWidth = 0;
    bool operator==(const Op&) const = default;
};

// With a fixed width per byte the right-aligned positions can be worked out by hand: "Nominal:"
// has 8 bytes and takes 88 dots. Bytes are counted, not characters, so a two-byte UTF-8 character
// takes 22.
constexpr int CharWidth = 11;

class RecordingCanvas final : public PrintCanvas
{
  public:
    explicit RecordingCanvas(int lineHeight) : LineHeight(lineHeight) {}
    void SetFont(const std::string& family, int points) override { Ops.push_back({Op::Font, {points}, family, Pen}); }
    void SetPenWidth(int width) override
    {
        // Set before the push, so that a Pen record carries the new width in PenWidth and not the
        // one it replaces.
        Pen = width;
        Ops.push_back({Op::Pen, {width}, {}, Pen});
    }
    void TextOut(int x, int y, const std::string& text) override { Ops.push_back({Op::Text, {x, y}, text, Pen}); }
    int TextWidth(const std::string& text) override { return CharWidth * int(text.size()); }
    // The same height for whatever text is asked about; this is how the h of the data rows reaches
    // the layout.
    int TextHeight(const std::string&) override { return LineHeight; }
    void Line(int x1, int y1, int x2, int y2) override { Ops.push_back({Op::Line, {x1, y1, x2, y2}, {}, Pen}); }
    void Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override
    {
        Ops.push_back({Op::Arc, {l, t, r, b, x1, y1, x2, y2}, {}, Pen});
    }

    std::vector<Op> Ops;
    int LineHeight;
    // Stays 0 until the first SetPenWidth; framesAndRules expects that 0 on the font record, which
    // shows that the font is chosen before a pen is.
    int Pen = 0;
};

// The page's numbers worked out here from the definitions, in floating
// point: a tie in round(k h) is exact in a double, and nearbyint rounds
// it to even.
struct Expected {
    // H is the line height, Pw the pen width, and X the left edge of the title, the headings and
    // the print line. C2 to C4 are where the labels of columns 2 to 4 end; their values start H
    // further right.
    int H, Pw, Top, Bottom, Left, Right, X, C2, C3, C4;
};

int Mm(int ppi, double k)
{
    // nearbyint follows the current rounding mode, by default to nearest with ties to even. 10 mm
    // at 300 dpi is 118.11 and gives 118.
    return int(std::nearbyint(ppi * k / 25.4));
}

int R(double k, int h)
{
    // Ties show the rule: 0.5 x 55 = 27.5 goes up to 28, but 0.5 x 221 = 110.5 goes down to 110.
    return int(std::nearbyint(k * h));
}

Expected ExpectedPage(int ppi, int width, int height, int h)
{
    Expected e;
    e.H = h;
    // Integer division: h = 55 gives a pen of 4 dots, h = 221 one of 18.
    e.Pw = h / 12;
    // Half of what A4 has beyond the printable area, taken as the border on either side. At 300
    // dpi with 2400 x 3300 dots, vOff is (3508 - 3300) / 2 = 104 and hOff (2480 - 2400) / 2 = 40,
    // so Top is 118 - 104 = 14 and Left 118 - 40 = 78. An area larger than A4 would give a
    // negative border, hence the 0.
    const int vOff = std::max(0, (Mm(ppi, 297) - height) / 2);
    const int hOff = std::max(0, (Mm(ppi, 210) - width) / 2);
    e.Top = std::max(0, Mm(ppi, 10) - vOff);
    e.Bottom = height + vOff - Mm(ppi, 10);
    e.Left = std::max(0, Mm(ppi, 10) - hOff);
    e.Right = width + hOff - Mm(ppi, 10);
    e.X = e.Left + R(0.5, h);
    // The column ends get Left subtracted, not hOff: at 300 dpi C2 is 768 - 78 = 690 on the
    // smaller page and 768 - 118 = 650 on the full A4 one.
    e.C2 = Mm(ppi, 65) - e.Left;
    e.C3 = Mm(ppi, 120) - e.Left;
    e.C4 = Mm(ppi, 175) - e.Left;
    return e;
}

// The eight strokes of a frame with round corners, in drawing order.
std::vector<Op> FrameOps(int l, int t, int r, int b, int rad, int pen)
{
    // The strokes run counter-clockwise from the top left corner, and each starts where the one
    // before it ended: the first arc stops at (l, t + rad), where the left side begins, and the
    // last line stops at (l + rad, t), where the first arc began. A corner is a quarter of the
    // circle in a box of 2 x rad, so h = 55 with rad 16 gives boxes of 32 dots.
    return {
        {Op::Arc, {l, t, l + 2 * rad, t + 2 * rad, l + rad, t, l, t + rad}, {}, pen},
        {Op::Line, {l, t + rad, l, b - rad}, {}, pen},
        {Op::Arc, {l, b - 2 * rad, l + 2 * rad, b, l, b - rad, l + rad, b}, {}, pen},
        {Op::Line, {l + rad, b, r - rad, b}, {}, pen},
        {Op::Arc, {r - 2 * rad, b - 2 * rad, r, b, r - rad, b, r, b - rad}, {}, pen},
        {Op::Line, {r, b - rad, r, t + rad}, {}, pen},
        {Op::Arc, {r - 2 * rad, t, r, t + 2 * rad, r, t + rad, r - rad, t}, {}, pen},
        {Op::Line, {r - rad, t, l + rad, t}, {}, pen},
    };
}

// A page with every list set and every box checked; each value names its
// control, so that a value printed in the wrong place shows.
PrintPage FullPage(int ppi, int width, int height)
{
    PrintPage p;
    p.Ppi = ppi;
    p.PageWidth = width;
    p.PageHeight = height;
    p.Description = "Feeder 7";
    p.VoltNom = "vVoltNom";
    p.VoltAsym = "vVoltAsym";
    p.VoltMin = "vVoltMin";
    p.VoltMax = "vVoltMax";
    p.FreqNom = "vFreqNom";
    p.FreqMin = "vFreqMin";
    p.FreqMax = "vFreqMax";
    p.FreqDfDt = "vFreqDfDt";
    p.PhShift = "vPhShift";
    p.Calibrate = true;
    p.DynEnb = true;
    for (int i = 0; i < 2; ++i) {
        RelayPrint& r = p.Relay[i];
        // The array counts from 0 but the printed relays from 1, so Relay[0] holds the values that
        // start with "vRel1"; RelayRows builds the same names.
        const std::string n = std::to_string(i + 1);
        r.Fnc = "vRel" + n + "Fnc";
        r.TimeReact = "vRel" + n + "TimeReact";
        r.TimeHold = "vRel" + n + "TimeHold";
        r.TimeStart = "vRel" + n + "TimeStart";
        r.VoltMin = r.VoltMax = r.NeutrDet = r.Asym = true;
        r.FreqMin = r.FreqMax = r.FreqDfDt = r.PhShift = true;
        r.PhSeqNorm = r.PhSeqRev = true;
    }
    // One short form only, so it fits beside the file line and ExpectedTexts can take front() as
    // the form drawn.
    p.PrintLines = {"Print:   today   now"};
    p.FileLine = "File:   ????   ????   ????";
    return p;
}

struct Printer {
    int Ppi, Width, Height, H;
};

void AddPrinters()
{
    // The names must match those that framesAndRules and texts give to QFETCH, and the types too.
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("h");
    // h odd, so that the half steps tie and must round to even.
    QTest::newRow("300 dpi, smaller than A4") << 300 << 2400 << 3300 << 55;
    // Exactly 210 x 297 mm after rounding, so both borders are 0 and the margins are the full 118
    // dots.
    QTest::newRow("300 dpi, as large as A4") << 300 << 2480 << 3508 << 55;
    // With h = 221 the tie of half a line rounds down, with h = 55 it rounds up. Plain truncation
    // would thus fail on one height and rounding half up on the other.
    QTest::newRow("1200 dpi, smaller than A4") << 1200 << 9583 << 13699 << 221;
    // Here the differences to A4 are negative, which exercises the clamp of the borders to 0.
    QTest::newRow("1200 dpi, larger than A4") << 1200 << 10200 << 14300 << 221;
}

std::vector<Op> Draw(const PrintPage& page, int h)
{
    // A new canvas for each drawing, so the records start empty and the pen at 0.
    RecordingCanvas canvas(h);
    DrawProjectPage(canvas, page);
    return canvas.Ops;
}

std::vector<Op> OfKinds(const std::vector<Op>& ops, std::initializer_list<Op::Kind> kinds)
{
    // The drawing order is kept, since CompareOps goes by position. Texts without characters are
    // dropped: drawing an empty value and not drawing it at all count as the same.
    std::vector<Op> out;
    for (const Op& op : ops)
        for (Op::Kind k : kinds)
            if (op.What == k && !(op.What == Op::Text && op.Str.empty()))
                out.push_back(op);
    return out;
}

QString Show(const Op& op)
{
    // Compared as text so that a failed QCOMPARE shows the whole call. The font record reads: 0
    // "Times New Roman" pen 0: 12.
    QString s =
        QStringLiteral("%1 \"%2\" pen %3:").arg(int(op.What)).arg(QString::fromStdString(op.Str)).arg(op.PenWidth);
    for (int a : op.Args)
        s += QLatin1Char(' ') + QString::number(a);
    return s;
}

void CompareOps(const std::vector<Op>& actual, const std::vector<Op>& expected)
{
    // The common part is compared before the sizes, so that a missing or extra call is reported at
    // the first place where the lists differ and not just as two different counts. By default a
    // failing QCOMPARE returns from this function only; the calling test runs on, already marked
    // as failed.
    const size_t n = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < n; ++i)
        QCOMPARE(Show(actual[i]), Show(expected[i]));
    QCOMPARE(actual.size(), expected.size());
}

// The text lines of the table: the step before each, the heading and the
// labels of columns 2, 3 and 4 with their values.
struct Cell {
    int Column;
    // An empty value stands for one that is not printed; its label is still expected.
    std::string Label, Value;
};
struct Row {
    // Distance from the line before, in line heights. Each step is rounded by itself and then
    // added: with h = 55 two steps of 1.5 are 82 + 82 = 164 dots, while one of 3 would be 165.
    double Step;
    std::string Heading;
    std::vector<Cell> Cells;
};

std::vector<Row> RelayRows(const std::string& n, const std::string& x)
{
    // The prefix that FullPage gives to this relay's list values.
    const std::string v = "vRel" + n;
    return {
        {3, "Relay " + n, {}},
        {2, "", {{2, "Control " + n + " Function:", v + "Fnc"}}},
        {2, "Voltage", {{2, "Min. limit:", x}, {3, "Max. limit:", x}}},
        {1.5, "", {{2, "Neutral detect:", x}, {3, "Asymmetry:", x}}},
        {2, "Frequency", {{2, "Min. limit:", x}, {3, "Max. limit:", x}}},
        {1.5, "", {{2, "df / dt:", x}, {3, "Phase shift:", x}}},
        {2, "Phase sequence", {{2, "Normal:", x}, {3, "Reverse:", x}}},
        {2, "Timer", {{2, "Reaction:", v + "TimeReact"}, {3, "Hold:", v + "TimeHold"}, {4, "Start:", v + "TimeStart"}}},
    };
}

std::vector<Row> FullRows()
{
    // Six master rows, indices 0 to 5, then eight per relay: 6 to 13 and 14 to 21. Other tests
    // address lines by these indices, so a row added here shifts their numbers. A relay's steps
    // add up to 16 lines, the same distance as between the two relay blocks in framesAndRules.
    std::vector<Row> rows = {
        {3, "Master", {}},
        {2, "Voltage", {{2, "Nominal:", "vVoltNom"}, {3, "Asymmetry:", "vVoltAsym"}, {4, "Calibrate:", "X"}}},
        {1.5, "", {{2, "Min. limit:", "vVoltMin"}, {3, "Max. limit:", "vVoltMax"}, {4, "Dynamic enable:", "X"}}},
        {2, "Frequency", {{2, "Nominal:", "vFreqNom"}}},
        {1.5, "", {{2, "Min. limit:", "vFreqMin"}, {3, "Max. limit:", "vFreqMax"}}},
        {1.5, "", {{2, "df / dt:", "vFreqDfDt"}, {3, "Phase shift:", "vPhShift"}}},
    };
    for (const char* n : {"1", "2"})
        for (const Row& row : RelayRows(n, "X"))
            rows.push_back(row);
    return rows;
}

std::vector<Op> ExpectedTexts(const std::vector<Row>& rows, const Expected& e, const PrintPage& page)
{
    std::vector<Op> ops;
    // The thick pen is expected with every text, although texts do not use it: a thin rule that
    // left its pen of 1 behind would show here.
    auto text = [&](int x, int y, const std::string& t) { ops.push_back({Op::Text, {x, y}, t, e.Pw}); };
    int y = e.Top + R(0.5, e.H);
    text(e.X, y, "MVQ40 Project Description:   " + page.Description);
    for (const Row& row : rows) {
        y += R(row.Step, e.H);
        if (!row.Heading.empty())
            text(e.X, y, row.Heading);
        for (const Cell& cell : row.Cells) {
            // The label ends at this x and the value starts one line height after it. "Min.
            // limit:" has 11 bytes and so starts 121 dots to the left of it.
            const int end = cell.Column == 2 ? e.C2 : cell.Column == 3 ? e.C3 : e.C4;
            text(end - CharWidth * int(cell.Label.size()), y, cell.Label);
            if (!cell.Value.empty())
                text(end + e.H, y, cell.Value);
        }
    }
    // The footer's frame is two lines high, so 1.5 lines above its bottom is half a line below its
    // top, as with the title in its own frame.
    const int footer = e.Bottom - R(1.5, e.H);
    text(e.X, footer, page.PrintLines.front());
    text(e.Right - R(0.5, e.H) - CharWidth * int(page.FileLine.size()), footer, page.FileLine);
    return ops;
}

// The y of the table's text line at index (in the order of FullRows).
int LineY(size_t index, const Expected& e)
{
    // The index is inclusive: 0 gives the "Master" line, since the title comes before the rows.
    // For h = 221 and Top = 306, index 1 is 306 + 110 + 663 + 442 = 1521, and index 2 adds 332.
    // Values play no part, so the result also holds for pages with blank ones.
    const std::vector<Row> rows = FullRows();
    int y = e.Top + R(0.5, e.H);
    for (size_t i = 0; i <= index; ++i)
        y += R(rows[i].Step, e.H);
    return y;
}

std::optional<Op> FindText(const std::vector<Op>& ops, const std::string& text, int y)
{
    // The y is needed because labels repeat: "Min. limit:" stands in the master block and in both
    // relay blocks. The first match in drawing order wins.
    for (const Op& op : ops)
        if (op.What == Op::Text && op.Str == text && op.Args[1] == y)
            return op;
    return std::nullopt;
}

// The texts printed on the line at y.
std::vector<std::string> TextsAt(const std::vector<Op>& ops, int y)
{
    // In drawing order, which within a table line is heading first, then label and value column by
    // column.
    std::vector<std::string> texts;
    for (const Op& op : ops)
        if (op.What == Op::Text && !op.Str.empty() && op.Args[1] == y)
            texts.push_back(op.Str);
    return texts;
}

} // namespace

class PrintLayoutTest : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs the private slots as tests, and before a test it calls the slot of the same
    // name with _data added, which fills the rows that QFETCH reads. A renamed test therefore
    // needs its data slot renamed too.
    void rounding_data();
    void rounding();
    void framesAndRules_data() { AddPrinters(); }
    void framesAndRules();
    void texts_data() { AddPrinters(); }
    void texts();
    void calibrationColumn_data();
    void calibrationColumn();
    void relayWithoutChecks_data();
    void relayWithoutChecks();
    void listWithoutSelection();
    void footerTexts_data();
    void footerTexts();
    void footerGivesWay_data();
    void footerGivesWay();
    void arcAngles_data();
    void arcAngles();
};

void PrintLayoutTest::rounding_data()
{
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("dots");
    QTest::newRow("10 mm at 300 dpi") << 300 << 10 << 118;       // 118.11
    QTest::newRow("297 mm at 300 dpi") << 300 << 297 << 3508;    // 3507.87
    QTest::newRow("65 mm at 300 dpi") << 300 << 65 << 768;       // 767.72
    // Just below the half, so it must still go down.
    QTest::newRow("297 mm at 1200 dpi") << 1200 << 297 << 14031; // 14031.496
    QTest::newRow("210 mm at 1200 dpi") << 1200 << 210 << 9921;  // 9921.26
    QTest::newRow("127 mm at 100 dpi") << 100 << 127 << 500;     // exact
    // A resolution of 0 must give 0 dots and not fail.
    QTest::newRow("no resolution") << 0 << 297 << 0;
}

void PrintLayoutTest::rounding()
{
    QFETCH(int, ppi);
    QFETCH(int, k);
    QFETCH(int, dots);
    QCOMPARE(MmToDots(ppi, k), dots);
    // Ties go to the even neighbour, on both sides of zero.
    QCOMPARE(LineSteps(0.5, 55), 28);     // 27.5
    QCOMPARE(LineSteps(1.5, 55), 82);     // 82.5
    QCOMPARE(LineSteps(0.5, 221), 110);   // 110.5
    // 773.5 lies between 773 and 774; the even one is the upper here.
    QCOMPARE(LineSteps(3.5, 221), 774);   // 773.5
    QCOMPARE(LineSteps(13.5, 221), 2984); // 2983.5
    // -2.5 goes to -2. The next two, -3.5 to -4 and -2.67 to -3, would come out as -3 and -2 if
    // the division merely dropped the fraction, as it does in C++.
    QCOMPARE(RoundHalfEven(-5, 2), -2);
    QCOMPARE(RoundHalfEven(-7, 2), -4);
    QCOMPARE(RoundHalfEven(-8, 3), -3);
}

void PrintLayoutTest::framesAndRules()
{
    QFETCH(int, ppi);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, h);
    const Expected e = ExpectedPage(ppi, width, height, h);
    const std::vector<Op> ops = Draw(FullPage(ppi, width, height), h);

    // The radius follows the pen: 16 dots for h = 55, 72 for h = 221.
    const int rad = 4 * e.Pw;
    std::vector<Op> expected = FrameOps(e.Left, e.Top, e.Right, e.Top + 2 * h, rad, e.Pw);
    struct Block {
        // In line heights below the page's top. Rule is the thick line under the block's heading,
        // Thin the lines of one dot between its groups.
        double Top, Bottom, Rule;
        std::vector<double> Thin;
    };
    // Master, relay 1 and relay 2, with one line of space between the frames. The relay blocks are
    // 15 lines high, and the numbers of the second are those of the first plus 16.
    const Block blocks[] = {
        {3, 13.5, 5, {8.5}},
        {14.5, 29.5, 16.5, {18.5, 22, 25.5, 27.5}},
        {30.5, 45.5, 32.5, {34.5, 38, 41.5, 43.5}},
    };
    for (const Block& b : blocks) {
        // Edges are rounded once from the top, unlike the text lines, which add up rounded steps.
        // With h = 55 the last master text, 12 lines down, is at 659 and not at 660.
        for (const Op& op : FrameOps(e.Left, e.Top + R(b.Top, h), e.Right, e.Top + R(b.Bottom, h), rad, e.Pw))
            expected.push_back(op);
        const int rule = e.Top + R(b.Rule, h);
        expected.push_back({Op::Line, {e.Left, rule, e.Right, rule}, {}, e.Pw});
        for (double k : b.Thin) {
            const int y = e.Top + R(k, h);
            expected.push_back({Op::Line, {e.Left, y, e.Right, y}, {}, 1});
        }
    }
    for (const Op& op : FrameOps(e.Left, e.Bottom - 2 * h, e.Right, e.Bottom, rad, e.Pw))
        expected.push_back(op);
    CompareOps(OfKinds(ops, {Op::Line, Op::Arc}), expected);

    // The report font comes first; the pen is pw but for the thin rules.
    QCOMPARE(Show(ops.front()), Show(Op{Op::Font, {12}, "Times New Roman", 0}));
    // The last call of any kind: the thin rules must have given the thick pen back by then.
    QCOMPARE(ops.back().PenWidth, e.Pw);

    // Without an unprintable border the margins are 10 mm from the edge
    // of the printable area; nothing reaches past it.
    if (width >= Mm(ppi, 210) && height >= Mm(ppi, 297)) {
        // Holds for two of the four printers. With a border the margin in dots is smaller, such as
        // 78 instead of 118 for the first row.
        QCOMPARE(e.Left, Mm(ppi, 10));
        QCOMPARE(e.Top, Mm(ppi, 10));
        QCOMPARE(e.Right, width - Mm(ppi, 10));
        QCOMPARE(e.Bottom, height - Mm(ppi, 10));
    }
    // Arcs are checked with their whole box and both end points, x against the width and y against
    // the height.
    for (const Op& op : OfKinds(ops, {Op::Line, Op::Arc}))
        for (size_t i = 0; i < op.Args.size(); ++i)
            QVERIFY(op.Args[i] >= 0 && op.Args[i] <= (i % 2 == 0 ? width : height));
}

void PrintLayoutTest::texts()
{
    QFETCH(int, ppi);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, h);
    const PrintPage page = FullPage(ppi, width, height);
    const Expected e = ExpectedPage(ppi, width, height, h);
    const std::vector<Op> ops = Draw(page, h);
    CompareOps(OfKinds(ops, {Op::Text}), ExpectedTexts(FullRows(), e, page));
    // The column ends are the labels' right ends.
    const std::optional<Op> label = FindText(ops, "Control 2 Function:", LineY(6 + 8 + 1, e));
    // Stops here if the label was not found, before the optional is read.
    QVERIFY(label);
    QCOMPARE(label->Args[0] + CharWidth * int(label->Str.size()), e.C2);
    // The whole table stays above the footer.
    QVERIFY(e.Top + R(45.5, h) < e.Bottom - 2 * h);
}

void PrintLayoutTest::calibrationColumn_data()
{
    QTest::addColumn<bool>("calibrate");
    QTest::addColumn<bool>("dynEnb");
    QTest::addColumn<QStringList>("voltageLine");
    QTest::addColumn<QStringList>("limitLine");
    // The texts common to the four cases, in drawing order; the rows append what column 4 adds.
    const QStringList voltage = {"Voltage", "Nominal:", "vVoltNom", "Asymmetry:", "vVoltAsym"};
    const QStringList limits = {"Min. limit:", "vVoltMin", "Max. limit:", "vVoltMax"};
    QTest::newRow("neither") << false << false << voltage << limits;
    // One checked box brings both labels, but the X stands only beside the box that is checked.
    // With neither, column 4 stays empty.
    QTest::newRow("dynamic enable only") << false << true << (voltage + QStringList{"Calibrate:"})
                                         << (limits + QStringList{"Dynamic enable:", "X"});
    QTest::newRow("calibrate only") << true << false << (voltage + QStringList{"Calibrate:", "X"})
                                    << (limits + QStringList{"Dynamic enable:"});
    QTest::newRow("both") << true << true << (voltage + QStringList{"Calibrate:", "X"})
                          << (limits + QStringList{"Dynamic enable:", "X"});
}

QStringList ToList(const std::vector<std::string>& texts)
{
    QStringList list;
    for (const std::string& t : texts)
        list << QString::fromStdString(t);
    return list;
}

void PrintLayoutTest::calibrationColumn()
{
    QFETCH(bool, calibrate);
    QFETCH(bool, dynEnb);
    QFETCH(QStringList, voltageLine);
    QFETCH(QStringList, limitLine);
    const int h = 221;
    PrintPage page = FullPage(1200, 9583, 13699);
    page.Calibrate = calibrate;
    page.DynEnb = dynEnb;
    const Expected e = ExpectedPage(1200, 9583, 13699, h);
    const std::vector<Op> ops = Draw(page, h);
    // Row 1 is the master's voltage line and row 2 the one with its limits.
    QCOMPARE(ToList(TextsAt(ops, LineY(1, e))), voltageLine);
    QCOMPARE(ToList(TextsAt(ops, LineY(2, e))), limitLine);
    // In this line only column 4 can hold an X, so the first match is the right one. Without
    // dynamic enable there is none, and the list compared above has already proved that.
    if (const std::optional<Op> x = FindText(ops, "X", LineY(2, e)))
        QCOMPARE(x->Args[0], e.C4 + h);
}

void PrintLayoutTest::relayWithoutChecks_data()
{
    QTest::addColumn<int>("relay");
    QTest::newRow("relay 1") << 0;
    QTest::newRow("relay 2") << 1;
}

void PrintLayoutTest::relayWithoutChecks()
{
    QFETCH(int, relay);
    const int h = 55;
    PrintPage page = FullPage(300, 2400, 3300);
    // Clears the whole relay; the list values are then put back, so that only the checks differ
    // from the full page.
    page.Relay[relay] = RelayPrint{};
    page.Relay[relay].Fnc = "vRel" + std::to_string(relay + 1) + "Fnc";
    page.Relay[relay].TimeReact = "vRel" + std::to_string(relay + 1) + "TimeReact";
    page.Relay[relay].TimeHold = "vRel" + std::to_string(relay + 1) + "TimeHold";
    page.Relay[relay].TimeStart = "vRel" + std::to_string(relay + 1) + "TimeStart";
    // The six master lines come first, then eight lines per relay.
    std::vector<Row> rows = FullRows();
    // For relay 1 these are rows 14 to 21. Only the X values are emptied: labels, list values and
    // line positions must stay as they are, and so must the other relay.
    for (size_t i = 6 + 8 * relay; i < size_t(6 + 8 * (relay + 1)); ++i)
        for (Cell& cell : rows[i].Cells)
            if (cell.Value == "X")
                cell.Value.clear();
    const Expected e = ExpectedPage(300, 2400, 3300, h);
    CompareOps(OfKinds(Draw(page, h), {Op::Text}), ExpectedTexts(rows, e, page));
}

void PrintLayoutTest::listWithoutSelection()
{
    const int h = 221;
    PrintPage page = FullPage(1200, 9583, 13699);
    page.VoltNom.clear();
    page.Relay[1].TimeHold.clear();
    const Expected e = ExpectedPage(1200, 9583, 13699, h);
    const std::vector<Op> ops = Draw(page, h);
    QCOMPARE(ToList(TextsAt(ops, LineY(1, e))),
             (QStringList{"Voltage", "Nominal:", "Asymmetry:", "vVoltAsym", "Calibrate:", "X"}));
    // Row 21, the last line of the table.
    const int timer = LineY(6 + 8 + 7, e);
    QVERIFY(FindText(ops, "Hold:", timer));
    QCOMPARE(ToList(TextsAt(ops, timer)),
             (QStringList{"Timer", "Reaction:", "vRel2TimeReact", "Hold:", "Start:", "vRel2TimeStart"}));
}

void PrintLayoutTest::footerTexts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("line");
    // Without a name the date and time are unknown too, although footerTexts passes both in every
    // row; they may appear only when the file was found.
    QTest::newRow("no current file") << QString() << false << QStringLiteral("File:   ????   ????   ????");
    QTest::newRow("file gone") << QStringLiteral("0003.DHX") << false
                               << QStringLiteral("File:   0003.DHX   ????   ????");
    QTest::newRow("file found") << QStringLiteral("0003.DHX") << true
                                << QStringLiteral("File:   0003.DHX   Friday, 1 March 2024   08:15:00");
}

void PrintLayoutTest::footerTexts()
{
    QFETCH(QString, file);
    QFETCH(bool, found);
    QFETCH(QString, line);
    QCOMPARE(QString::fromStdString(FileLineText(file.toStdString(), found, "Friday, 1 March 2024", "08:15:00")), line);
    QCOMPARE(QString::fromStdString(PrintLineText("Friday, 1 March 2024", "08:15:00")),
             QStringLiteral("Print:   Friday, 1 March 2024   08:15:00"));
}

// The print line takes the first of its forms that ends three blanks or
// more before the file line; the file line stays as it is. When no form
// fits, the last form is drawn all the same and the file's name gives way,
// shortened in the middle, whole characters kept from both ends.
void PrintLayoutTest::footerGivesWay_data()
{
    // At 300 dpi on A4 with h = 55: the file line ends at right - 28 =
    // 2334, the print line starts at x = 146; a byte is 11 dots, three
    // blanks 33. The file line is "File:   " + name + "   d   t".
    QTest::addColumn<QString>("name");
    // Lengths in characters, in the order in which the forms are tried. They must be at least 6,
    // as footerGivesWay subtracts the length of "Print:".
    QTest::addColumn<QList<int>>("printChars"); // the forms' lengths
    QTest::addColumn<int>("drawn");             // index of the form drawn
    QTest::addColumn<int>("head");              // characters kept from the name's start; -1 whole
    QTest::addColumn<int>("tail");              // and from its end
    QTest::addColumn<int>("fileX");
    const int fileEnd = 2334;
    const auto f = [](int n) { return QString(n, QLatin1Char('f')); };
    // 16 bytes around the name; 195 characters fit between x and the end.
    QTest::newRow("both whole") << f(44) << QList<int>{60, 40} << 0 << -1 << 0 << fileEnd - 60 * 11;
    // With 60 bytes the file line starts at 2334 - 660 = 1674. A form of 135 characters ends at
    // 146 + 1485 = 1631, and with three blanks at 1664, so it fits.
    QTest::newRow("just room for the long form")
        << f(44) << QList<int>{195 - 60, 40} << 0 << -1 << 0 << fileEnd - 60 * 11;
    // 136 characters and three blanks reach 1675, one dot past 1674, so the form of 135 is taken.
    QTest::newRow("one character too long: the next form")
        << f(44) << QList<int>{195 - 59, 195 - 60} << 1 << -1 << 0 << fileEnd - 60 * 11;
    QTest::newRow("the shortest form") << f(104) << QList<int>{90, 80, 70} << 2 << -1 << 0 << fileEnd - 120 * 11;
    // The last form ends at 146 + 440 + 33 = 619: 155 bytes left, 136 of
    // them for the name.
    QTest::newRow("no form fits: the last one, the name shortened")
        << f(154) << QList<int>{60, 40} << 1 << 68 << 68 << fileEnd - 155 * 11;
    // The last form ends at 146 + 220 + 33 = 399: 175 bytes left.
    QTest::newRow("file line wider than the footer") << f(300) << QList<int>{20} << 0 << 78 << 78 << fileEnd - 175 * 11;
    // The last form with its blanks ends at 146 + 429 + 33 = 608, which leaves 156 bytes. Less 16
    // around the name and 3 for the ellipsis in UTF-8, 137 remain: 69 from the start and 68 from
    // the end.
    QTest::newRow("an odd number of characters kept: one more from the start")
        << f(154) << QList<int>{60, 39} << 1 << 69 << 68 << fileEnd - 156 * 11;
    // Two bytes a character: 136 bytes are 68 characters.
    QTest::newRow("characters of two bytes stay whole")
        << QString(100, QChar(0xE4)) << QList<int>{60, 40} << 1 << 34 << 34 << fileEnd - 155 * 11;
}

void PrintLayoutTest::footerGivesWay()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, printChars);
    QFETCH(int, drawn);
    QFETCH(int, head);
    QFETCH(int, tail);
    QFETCH(int, fileX);
    PrintPage page = FullPage(300, 2480, 3508);
    page.FileName = name.toStdString();
    // The name has to appear in the line just as it does in FileName, since it is the part that
    // gets shortened.
    page.FileLine = "File:   " + page.FileName + "   d   t";
    page.PrintLines.clear();
    // The forms are filled with a, b, c, so a wrong choice shows in the text and not only in the
    // length.
    for (int i = 0; i < printChars.size(); ++i)
        page.PrintLines.push_back("Print:" + std::string(size_t(printChars[i] - 6), char('a' + i)));
    const Expected e = ExpectedPage(300, 2480, 3508, 55);
    // This and the next check tie the page to the numbers that the data rows were worked out with;
    // if the margins change, they fail first.
    QCOMPARE(e.X, 146);
    QCOMPARE(e.Right - R(0.5, 55), 2334);
    const std::vector<Op> ops = Draw(page, 55);
    const int y = e.Bottom - R(1.5, e.H);
    const std::string fileLine =
        head < 0 ? page.FileLine
                 : "File:   " + (name.left(head) + QChar(0x2026) + name.right(tail)).toStdString() + "   d   t";
    const std::string& printLine = page.PrintLines[size_t(drawn)];
    QCOMPARE(ToList(TextsAt(ops, y)),
             (QStringList{QString::fromStdString(printLine), QString::fromStdString(fileLine)}));
    // The optional can be read unchecked: the comparison before has shown that both texts stand on
    // this line.
    QCOMPARE(FindText(ops, printLine, y)->Args[0], e.X);
    QCOMPARE(FindText(ops, fileLine, y)->Args[0], fileX);
    // Three blanks or more between the two.
    QVERIFY(e.X + CharWidth * int(printLine.size()) + 3 * CharWidth <= fileX);
    QVERIFY(fileX + CharWidth * int(fileLine.size()) <= 2334);
}

void PrintLayoutTest::arcAngles_data()
{
    // In the order of the canvas's Arc: the box as left, top, right, bottom, then the start point
    // and the end point.
    QTest::addColumn<QList<int>>("args");
    // Degrees counter-clockwise from the right-hand side, as seen on the page. As y grows
    // downwards, the lowest point of the box is at 270 and the highest at 90.
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("span");
    // The four corners of a frame L=100, T=200, R=500, B=400, radius 20.
    QTest::newRow("top left") << QList<int>{100, 200, 140, 240, 120, 200, 100, 220} << 90.0 << 90.0;
    QTest::newRow("bottom left") << QList<int>{100, 360, 140, 400, 100, 380, 120, 400} << 180.0 << 90.0;
    QTest::newRow("bottom right") << QList<int>{460, 360, 500, 400, 480, 400, 500, 380} << 270.0 << 90.0;
    QTest::newRow("top right") << QList<int>{460, 200, 500, 240, 500, 220, 480, 200} << 0.0 << 90.0;
    // Counter-clockwise the long way round.
    QTest::newRow("three quarters") << QList<int>{0, 0, 40, 40, 40, 20, 20, 40} << 0.0 << 270.0;
    // On a flat ellipse (rx 20, ry 10) the radial line through the box's
    // corner (40, 0) meets it at the parameter 45 degrees, not at the
    // corner's geometric angle of 26.6 degrees.
    QTest::newRow("flat ellipse") << QList<int>{0, 0, 40, 20, 40, 0, 0, 10} << 45.0 << 135.0;
    // Equal end points mean a full turn, not an arc of zero length.
    QTest::newRow("same point: whole ellipse") << QList<int>{0, 0, 40, 40, 40, 20, 40, 20} << 0.0 << 360.0;
}

void PrintLayoutTest::arcAngles()
{
    QFETCH(QList<int>, args);
    QFETCH(double, start);
    QFETCH(double, span);
    const ArcAngles a = ArcAnglesOf(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
    // The angles may carry rounding errors, so they are compared with a tolerance; the message
    // shows the value found.
    QVERIFY2(std::abs(a.Start - start) < 1e-9, qPrintable(QString::number(a.Start)));
    QVERIFY2(std::abs(a.Span - span) < 1e-9, qPrintable(QString::number(a.Span)));
}

// No application object is created; the tests draw on the recorder and need no fonts or screen.
QTEST_APPLESS_MAIN(PrintLayoutTest)
#include "tst_printlayout.moc"

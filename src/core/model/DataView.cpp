/*
 * Formats the addresses and words of the hexadecimal view and sets its marks from the verify
 * flags.
 */
#include "core/model/DataView.h"

#include <algorithm>
#include <cstdio>

std::string DataAddressText(int row)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X:", unsigned(WordsPerRow * row));
    return text;
}

std::string DataWordText(uint16_t word)
{
    char text[8];
    std::snprintf(text, sizeof text, " %04X", unsigned(word));
    return text;
}

void RefreshDataMarks(DataMarks& marks, const std::array<uint8_t, ImageSize>& verifyErrors, int rows)
{
    // Row 15, column 8 is word 8 * 15 + 8 - 1 = 127, the last flag; further rows would read past
    // the array.
    rows = std::min(rows, DataViewRows);
    for (int r = 0; r < rows; ++r) {
        marks[0][r] = 0;
        for (int c = 1; c < DataViewColumns; ++c)
            marks[c][r] = verifyErrors[size_t(DataWordIndex(c, r))];
    }
}

void FillDataMarks(DataMarks& marks, uint8_t value)
{
    // Covers the spare column and row too, which a refresh leaves alone.
    for (auto& column : marks)
        std::fill(std::begin(column), std::end(column), value);
}

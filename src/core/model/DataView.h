// Texts and highlight marks of the hexadecimal data view. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/model/ImageWords.h"

inline constexpr int DataViewRows = 16;
inline constexpr int DataViewColumns = 9; // the address column and 8 words
inline constexpr int WordsPerRow = 8;
// The marks table is larger than the grid; only 9 x 16 cells are shown.
inline constexpr int MarkColumns = 10;
inline constexpr int MarkRows = 17;
using DataMarks = uint8_t[MarkColumns][MarkRows]; // [column][row]

// "0000:", "0008:", ... the index of the row's first word.
std::string DataAddressText(int row);
// " 0016", " FFFF": a blank and the word in four upper-case hex digits.
std::string DataWordText(uint16_t word);
// The word shown in a cell of a word column (1..8).
inline int DataWordIndex(int column, int row)
{
    return WordsPerRow * row + column - 1;
}
// The marks of the first `rows` rows: the address column never marked, a
// word marked when its verify flag is set.
void RefreshDataMarks(DataMarks& marks, const std::array<uint8_t, ImageSize>& verifyErrors, int rows);
void FillDataMarks(DataMarks& marks, uint8_t value);

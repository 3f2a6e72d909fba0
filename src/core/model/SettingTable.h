// Tables of settings as a spreadsheet keeps them: comma-separated values
// in UTF-8, a field in double quotes when it holds a comma, a quote or a
// line end, a quote inside doubled. No Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace SettingTable
{

using Row = std::vector<std::string>;

// One line of the table, ended by "\r\n".
std::string CsvLine(const Row& fields);

struct Parsed {
    std::vector<Row> Rows;
    // Empty when the text is a table; else what is wrong, and on which line
    // (1 from the start) the row with the fault begins.
    std::string Error;
    int ErrorLine = 0;
    // The first line of each row, for messages.
    std::vector<int> Lines;
};

// The rows of a table: a byte order mark at the start is skipped, rows end
// at "\r\n" or "\n" outside quotes, a last line end is optional and blank
// lines are no rows. Quotes count only around a whole field.
Parsed ParseCsv(std::string_view text);

} // namespace SettingTable

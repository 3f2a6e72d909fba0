// Tables of settings as a spreadsheet keeps them: values in UTF-8 split by
// a comma (a semicolon or a tab as spreadsheets of other countries write
// them), a field in double quotes when it holds a separator, a quote or a
// line end (a carriage return alone included), a quote inside doubled; a
// cell a spreadsheet would run as a formula kept as text. No Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace SettingTable
{

using Row = std::vector<std::string>;

// One line of the table, ended by "\r\n", the fields split by commas.
std::string CsvLine(const Row& fields);

// A cell that a spreadsheet would take for a formula (one that starts with
// "=", "+", "-", "@", a tab or a carriage return) with a "'" put before
// it, which makes it text; so is a cell that starts with "'" before such a
// cell, so that Plain() gives every cell back exactly.
std::string Neutralized(std::string_view cell);
// The cell as it was before Neutralized(): the one "'" it put first taken
// off again; any other cell as it is.
std::string Plain(std::string_view cell);

// The separator of a table: of comma, semicolon and tab the one that stands
// most often outside quotes in its first line that is not blank; a comma
// when none does.
char SeparatorOf(std::string_view text);

// The rows of a table one after the other: a byte order mark at the start
// is skipped, rows end at "\r\n" or "\n" outside quotes, a last line end is
// optional and blank lines are no rows. Quotes count only around a whole
// field.
class Reader
{
  public:
    Reader(std::string_view text, char separator = ',');
    // The next row into `row`, and the line (1 from the start) it begins
    // on; false at the end of the table or at a fault (Error).
    bool Next(Row& row, int& line);
    // Empty while the text is a table; else what is wrong, and on which
    // line the row with the fault begins.
    const std::string& Error() const { return Fault; }
    int ErrorLine() const { return FaultLine; }

  private:
    bool Fail(const char* what, int line);
    std::string_view Text;
    char Separator;
    size_t At = 0;
    int Line = 1;
    std::string Fault;
    int FaultLine = 0;
};

struct Parsed {
    std::vector<Row> Rows;
    // Empty when the text is a table; else what is wrong, and on which line
    // (1 from the start) the row with the fault begins.
    std::string Error;
    int ErrorLine = 0;
    // The first line of each row, for messages.
    std::vector<int> Lines;
};

// Every row of a table at once (Reader).
Parsed ParseCsv(std::string_view text, char separator = ',');

} // namespace SettingTable

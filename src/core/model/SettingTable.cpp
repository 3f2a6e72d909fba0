#include "core/model/SettingTable.h"

#include <array>

namespace SettingTable
{

namespace
{

bool RunAsFormula(std::string_view cell)
{
    return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

bool NeedsMark(std::string_view cell)
{
    // "'=1" must stay "'=1" after Plain(): it gets a mark of its own, and
    // so on for every "'" before a formula.
    size_t marks = 0;
    while (marks < cell.size() && cell[marks] == '\'')
        ++marks;
    return RunAsFormula(cell.substr(marks));
}

bool LineEndAt(std::string_view text, size_t i)
{
    return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'));
}

} // namespace

std::string CsvLine(const Row& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const std::string& field = fields[i];
        // A carriage return alone ends a line for most spreadsheets too.
        if (field.find_first_of(",;\t\"\r\n") == std::string::npos) {
            line += field;
            continue;
        }
        line += '"';
        for (char c : field) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\r\n";
}

std::string Neutralized(std::string_view cell)
{
    return NeedsMark(cell) ? "'" + std::string(cell) : std::string(cell);
}

std::string Plain(std::string_view cell)
{
    if (!cell.empty() && cell.front() == '\'' && NeedsMark(cell.substr(1)))
        cell.remove_prefix(1);
    return std::string(cell);
}

char SeparatorOf(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    constexpr std::array<char, 3> Separators = {',', ';', '\t'};
    std::array<size_t, 3> counts{};
    bool quoted = false;
    bool seen = false; // a character of the line other than blanks
    for (char c : text) {
        if (!quoted && (c == '\n' || c == '\r')) {
            if (seen)
                break;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c != ' ')
            seen = true;
        for (size_t s = 0; s < Separators.size(); ++s)
            if (!quoted && c == Separators[s])
                ++counts[s];
    }
    size_t best = 0;
    for (size_t s = 1; s < Separators.size(); ++s)
        if (counts[s] > counts[best])
            best = s;
    return Separators[best];
}

Reader::Reader(std::string_view text, char separator) : Text(text), Separator(separator)
{
    if (Text.substr(0, 3) == "\xEF\xBB\xBF")
        Text.remove_prefix(3);
}

bool Reader::Fail(const char* what, int line)
{
    Fault = what;
    FaultLine = line;
    At = Text.size();
    return false;
}

bool Reader::Next(Row& row, int& rowLine)
{
    row.clear();
    if (!Fault.empty())
        return false;
    std::string_view text = Text;
    size_t& i = At;
    // A blank line is no row.
    while (i < text.size() && (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))) {
        i += text[i] == '\r' ? 2 : 1;
        ++Line;
    }
    if (i >= text.size())
        return false;
    rowLine = Line;
    for (;;) {
        std::string field;
        if (i < text.size() && text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size())
                    return Fail("a quoted field has no closing quote", rowLine);
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (text[i] == '\n')
                    ++Line;
                field += text[i++];
            }
            if (i < text.size() && text[i] != Separator && !LineEndAt(text, i))
                return Fail("a quoted field is followed by more than a separator or a line end", Line);
        } else {
            while (i < text.size() && text[i] != Separator && !LineEndAt(text, i)) {
                if (text[i] == '"')
                    return Fail("a quote inside a field that does not start with one", Line);
                field += text[i++];
            }
        }
        row.push_back(std::move(field));
        if (i < text.size() && text[i] == Separator) {
            ++i;
            continue;
        }
        break;
    }
    if (i < text.size())
        i += text[i] == '\r' && i + 1 < text.size() ? 2 : 1;
    ++Line;
    return true;
}

Parsed ParseCsv(std::string_view text, char separator)
{
    Parsed parsed;
    Reader reader(text, separator);
    Row row;
    int line = 0;
    while (reader.Next(row, line)) {
        parsed.Rows.push_back(row);
        parsed.Lines.push_back(line);
    }
    parsed.Error = reader.Error();
    parsed.ErrorLine = reader.ErrorLine();
    if (!parsed.Error.empty()) {
        parsed.Rows.clear();
        parsed.Lines.clear();
    }
    return parsed;
}

} // namespace SettingTable

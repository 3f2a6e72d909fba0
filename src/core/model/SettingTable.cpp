#include "core/model/SettingTable.h"

namespace SettingTable
{

std::string CsvLine(const Row& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const std::string& field = fields[i];
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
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

Parsed ParseCsv(std::string_view text)
{
    Parsed parsed;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        // A blank line is no row.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        const int rowLine = line;
        Row row;
        for (;;) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= text.size()) {
                        parsed.Error = "a quoted field has no closing quote";
                        parsed.ErrorLine = rowLine;
                        return parsed;
                    }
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
                        ++line;
                    field += text[i++];
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                    !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') &&
                    !(text[i] == '\r' && i + 1 == text.size())) {
                    parsed.Error = "a quoted field is followed by more than a comma or a line end";
                    parsed.ErrorLine = line;
                    return parsed;
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                       !(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'))) {
                    if (text[i] == '"') {
                        parsed.Error = "a quote inside a field that does not start with one";
                        parsed.ErrorLine = line;
                        return parsed;
                    }
                    field += text[i++];
                }
            }
            row.push_back(std::move(field));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        if (i < text.size())
            i += text[i] == '\r' ? 2 : 1;
        ++line;
        parsed.Rows.push_back(std::move(row));
        parsed.Lines.push_back(rowLine);
    }
    return parsed;
}

} // namespace SettingTable

#include "core/profile/ProfileFile.h"

#include <cctype>
#include <cstdlib>
#include <limits>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "[name]" gives name; other lines give nullopt.
std::optional<std::string_view> SectionName(std::string_view line)
{
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    const size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

} // namespace

ProfileFile::ProfileFile(std::string_view content)
{
    size_t pos = 0;
    while (pos < content.size()) {
        size_t end = pos;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        Line line{std::string(content.substr(pos, end - pos)), {}};
        if (end < content.size()) {
            if (content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n')
                line.End = "\r\n";
            else
                line.End = std::string(1, content[end]);
        }
        pos = end + line.End.size();
        Lines.push_back(std::move(line));
    }
}

int ProfileFile::FindSection(std::string_view section) const
{
    for (size_t i = 0; i < Lines.size(); ++i) {
        const auto name = SectionName(Lines[i].Text);
        if (name && SameText(*name, section))
            return static_cast<int>(i);
    }
    return -1;
}

int ProfileFile::SectionEnd(int sectionLine) const
{
    size_t i = static_cast<size_t>(sectionLine) + 1;
    while (i < Lines.size() && !SectionName(Lines[i].Text))
        ++i;
    return static_cast<int>(i);
}

int ProfileFile::FindKey(int sectionLine, std::string_view key) const
{
    const int end = SectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        std::string_view text = Lines[static_cast<size_t>(i)].Text;
        const std::string_view trimmed = Trim(text);
        if (trimmed.empty() || trimmed.front() == ';')
            continue;
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (SameText(Trim(text.substr(0, eq)), key))
            return i;
    }
    return -1;
}

std::optional<std::string> ProfileFile::Get(std::string_view section, std::string_view key) const
{
    const int s = FindSection(section);
    if (s < 0)
        return std::nullopt;
    const int k = FindKey(s, key);
    if (k < 0)
        return std::nullopt;
    std::string_view text = Lines[static_cast<size_t>(k)].Text;
    std::string_view value = Trim(text.substr(text.find('=') + 1));
    // A value in matching quotes is given without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, 255));
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto value = Get(section, key);
    return value ? *value : std::string(fallback);
}

std::optional<long long> ProfileFile::ParseInteger(std::string_view text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // A number too large to hold is not taken either.
        if (value > (std::numeric_limits<long long>::max() - digit) / base)
            return std::nullopt;
        value = value * base + digit;
    }
    return negative ? -value : value;
}

long long ProfileFile::GetInteger(std::string_view section, std::string_view key, long long fallback) const
{
    const auto value = Get(section, key);
    if (!value)
        return fallback;
    return ParseInteger(*value).value_or(fallback);
}

bool ProfileFile::GetBool(std::string_view section, std::string_view key, bool fallback) const
{
    return GetInteger(section, key, fallback ? 1 : 0) != 0;
}

std::string ProfileFile::NewLineEnd() const
{
    for (const Line& line : Lines)
        if (!line.End.empty())
            return line.End;
    return "\r\n";
}

void ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string end = NewLineEnd();
    int s = FindSection(section);
    if (s >= 0) {
        const int k = FindKey(s, key);
        if (k >= 0) {
            std::string& text = Lines[static_cast<size_t>(k)].Text;
            text = text.substr(0, text.find('=') + 1) + std::string(value);
            return;
        }
        // After the last line of the section that is not blank.
        int at = SectionEnd(s);
        while (at > s + 1 && Trim(Lines[static_cast<size_t>(at - 1)].Text).empty())
            --at;
        if (Lines[static_cast<size_t>(at - 1)].End.empty())
            Lines[static_cast<size_t>(at - 1)].End = end;
        Lines.insert(Lines.begin() + at, Line{std::string(key) + "=" + std::string(value), end});
        return;
    }
    if (!Lines.empty() && Lines.back().End.empty())
        Lines.back().End = end;
    if (!Lines.empty() && !Trim(Lines.back().Text).empty())
        Lines.push_back(Line{"", end});
    Lines.push_back(Line{"[" + std::string(section) + "]", end});
    Lines.push_back(Line{std::string(key) + "=" + std::string(value), end});
}

std::string ProfileFile::Content() const
{
    std::string out;
    for (const Line& line : Lines)
        out += line.Text + line.End;
    return out;
}

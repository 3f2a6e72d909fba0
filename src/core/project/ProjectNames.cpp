#include "core/project/ProjectNames.h"

#include <algorithm>

namespace ProjectNames
{
namespace
{

char16_t UpperAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

} // namespace

bool SameDescription(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

std::u16string DescriptionKey(std::u16string_view description)
{
    std::u16string key(description);
    for (char16_t& c : key)
        c = UpperAscii(c);
    return key;
}

std::u16string CleanDescription(std::u16string_view text)
{
    while (!text.empty() && text.front() <= u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() <= u' ')
        text.remove_suffix(1);
    std::u16string clean;
    clean.reserve(text.size());
    for (char16_t c : text)
        if (!(c == u' ' && !clean.empty() && clean.back() == u' '))
            clean.push_back(c);
    return clean;
}

std::u16string FileNameOf(int64_t number)
{
    std::u16string digits;
    uint64_t n = number < 0 ? 0 : uint64_t(number);
    do {
        digits.insert(digits.begin(), char16_t(u'0' + n % 10));
        n /= 10;
    } while (n > 0);
    while (digits.size() < 4)
        digits.insert(digits.begin(), u'0');
    return digits + u".DHX";
}

int32_t FileNumberOf(std::u16string_view name)
{
    if (name.size() <= 4)
        return 0;
    const std::u16string_view digits = name.substr(0, name.size() - 4);
    int64_t number = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        number = number * 10 + (c - u'0');
        if (number > INT32_MAX)
            return 0;
    }
    return int32_t(number);
}

NewFile NewFileName(int32_t highest, const std::vector<std::u16string>& present)
{
    int64_t number = highest;
    std::u16string name;
    const auto isPresent = [&present](const std::u16string& candidate) {
        for (const std::u16string& entry : present)
            if (SameDescription(entry, candidate))
                return true;
        return false;
    };
    do {
        ++number;
        name = FileNameOf(number);
    } while (isPresent(name));
    return {name, int32_t(std::min<int64_t>(number, INT32_MAX))};
}

bool CouldBeNewFileName(std::string_view name, int32_t highest)
{
    constexpr std::string_view Suffix = ".DHX";
    if (name.size() <= Suffix.size())
        return false;
    for (size_t i = 0; i < Suffix.size(); ++i)
        if (UpperAscii(char16_t(uint8_t(name[name.size() - Suffix.size() + i]))) != char16_t(Suffix[i]))
            return false;
    int64_t number = 0;
    for (char c : name.substr(0, name.size() - Suffix.size())) {
        if (c < '0' || c > '9')
            return false;
        // Past 32 bits FileNumberOf counts the name as 0: it may still be
        // a name counted wide.
        number = std::min<int64_t>(number * 10 + (c - '0'), int64_t(INT32_MAX) + 1);
    }
    return number > highest;
}

SaveCheck CheckSave(std::u16string_view description, int taken, int edited, bool settingsInvalid)
{
    if (description.empty())
        return SaveCheck::NoDescription;
    if (taken >= 0 && taken != edited)
        return SaveCheck::DescriptionTaken;
    if (settingsInvalid)
        return SaveCheck::SettingsInvalid;
    return SaveCheck::Ready;
}

} // namespace ProjectNames

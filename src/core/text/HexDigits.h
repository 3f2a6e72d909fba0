// Hexadecimal digits as the device, its programmer unit and the project
// files write them: upper case out, either case in. No Qt.
#pragma once

#include <string>

namespace HexDigits
{

// The value of one digit, -1 for any other character.
constexpr int Value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Appends the value as exactly `digits` upper-case digits.
inline void Append(std::string& out, unsigned value, int digits)
{
    constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(Digits[(value >> shift) & 0xF]);
}

} // namespace HexDigits

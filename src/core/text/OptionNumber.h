// A number given to a command-line option: the whole text is a number
// (decimal, 0x hexadecimal or 0 octal, as strtol reads it) from low to
// high. Shared by the tools' option readers. No Qt.
#pragma once

#include <cerrno>
#include <cstdlib>

inline bool ParseNumber(const char* text, long low, long high, long& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 0);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

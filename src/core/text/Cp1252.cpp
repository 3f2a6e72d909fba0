#include "core/text/Cp1252.h"

namespace Cp1252
{
namespace
{

// 0x80..0x9F; the five bytes Windows leaves undefined map to the C1
// control of the same value, as Windows' own conversion does.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t Decode(uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return High[byte - 0x80];
    return byte;
}

bool Encode(char16_t codePoint, uint8_t& byte)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        byte = static_cast<uint8_t>(codePoint);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (High[i] == codePoint) {
            byte = static_cast<uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

bool CanEncode(char16_t codePoint)
{
    uint8_t unused = 0;
    return Encode(codePoint, unused);
}

std::u16string DecodeString(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes)
        text.push_back(Decode(static_cast<uint8_t>(c)));
    return text;
}

std::string EncodeString(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t c : text) {
        uint8_t b = '?';
        if (!Encode(c, b))
            b = '?';
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

} // namespace Cp1252

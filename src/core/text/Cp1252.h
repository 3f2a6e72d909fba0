// Windows-1252, the one-byte character set of the INI file and of the
// device's description field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Cp1252
{

// The Unicode code point of a byte.
char16_t Decode(uint8_t byte);
// The byte of a code point; false when Windows-1252 has none for it.
bool Encode(char16_t codePoint, uint8_t& byte);
bool CanEncode(char16_t codePoint);

std::u16string DecodeString(std::string_view bytes);
// Characters without a byte become '?'.
std::string EncodeString(std::u16string_view text);

} // namespace Cp1252

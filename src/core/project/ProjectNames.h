// Names and descriptions of saved projects. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ProjectNames
{

// Two descriptions are the same when they agree character by character,
// a lower-case letter a to z counting as its upper-case form; no other
// characters are folded.
bool SameDescription(std::u16string_view a, std::u16string_view b);
// The description with a to z made upper-case: two descriptions are the
// same exactly when their keys are equal.
std::u16string DescriptionKey(std::u16string_view description);

// A typed description made ready to save: characters up to the blank
// removed from both ends, runs of blanks inside made one blank. Control
// characters inside stay.
std::u16string CleanDescription(std::u16string_view text);

// The file name of project number n: decimal, at least four digits, ".DHX".
std::u16string FileNameOf(int64_t number);

// The number in a project file's name: the name without its last four
// characters, when that is all decimal digits, by its value (leading zeros
// and all); a value too large for a 32-bit signed number gives 0, as any
// other name does.
int32_t FileNumberOf(std::u16string_view name);

} // namespace ProjectNames

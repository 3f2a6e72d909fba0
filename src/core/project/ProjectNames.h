// Names and descriptions of saved projects. No Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// A new project's file: the first number above `highest` whose name is
// none of `present`, a to z counting as A to Z (the only letters such a
// name holds), and that number held to the largest 32-bit signed value,
// as the window keeps it. Counted wide, so that past that value a name is
// still found (one that FileNumberOf counts as 0).
struct NewFile {
    std::u16string Name;
    int32_t Number = 0;
};
NewFile NewFileName(int32_t highest, const std::vector<std::u16string>& present);
// Whether the name (bytes, as the file system has them) could be one that
// NewFileName(highest, ...) makes, letter case aside: digits and ".DHX",
// the number above highest (or too large to count). Any other name never
// is one, so only these need to be given to it as present.
bool CouldBeNewFileName(std::string_view name, int32_t highest);

// What keeps a project from being saved, checked in this order: an empty
// description, a description that another project has (`taken`: the index
// of the project with that description, -1 none; `edited`: the index of the
// project being changed, -1 for a new one), settings that are not valid.
enum class SaveCheck { Ready, NoDescription, DescriptionTaken, SettingsInvalid };
SaveCheck CheckSave(std::u16string_view description, int taken, int edited, bool settingsInvalid);

} // namespace ProjectNames

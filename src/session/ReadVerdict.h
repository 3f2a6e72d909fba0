// What a Read of the device found, decided from the words read: the one
// rule for the window and the command line. No Qt.
#pragma once

#include <cstdint>

#include "core/model/ImageWords.h"

namespace Session
{

enum class ReadVerdict {
    Blank,    // a header or list word (0 to 19) reads erased
    Invalid,  // not blank, but some setting holds a value out of range
    Readable, // every setting holds one of its values
};

// The words that must hold something for the device to count as set up:
// the header and the settings of the choice lists.
inline constexpr int SetUpWordCount = 20;

// Whether the word read at `address` makes the device blank: an erased
// word among the first SetUpWordCount.
bool MakesBlank(int address, uint16_t word);

// The verdict on the 128 words read; `settingsInvalid` says whether the
// settings they hold are out of range (as the setting rules find them).
// Blank comes first: an erased device holds nothing to judge.
ReadVerdict VerdictOf(const ImageWords& words, bool settingsInvalid);

} // namespace Session

// What a Read of the device found, decided from the words read: the one
// rule for the window and the command line. No Qt.
#pragma once

#include <cstdint>

#include "core/model/ImageWords.h"

namespace Session
{

enum class ReadVerdict {
    Blank,     // a header or list word (0 to 19) reads erased
    Invalid,   // not blank, but some setting holds a value out of range
    Same,      // every setting valid, and equal to the saved project of its description
    Different, // every setting valid, but not what the saved project of its description holds
    Unknown,   // every setting valid, and no project saved under its description
};

struct ReadFindings {
    ReadVerdict verdict = ReadVerdict::Unknown;
    // A saved project of the same description was given and its words
    // differ from those read; told under every verdict, Blank and Invalid
    // included (the window leaves that project then).
    bool differsFromProject = false;
};

// The words that must hold something for the device to count as set up:
// the header and the settings of the choice lists.
inline constexpr int SetUpWordCount = 20;

// Whether the word read at `address` makes the device blank: an erased
// word among the first SetUpWordCount.
bool MakesBlank(int address, uint16_t word);

// The verdict on the 128 words read. `settingsInvalid` says whether the
// settings they hold are out of range (as the setting rules find them);
// `savedProject` is the image of the project saved under the description
// read, or null when there is none. Blank comes first (an erased device
// holds nothing to judge), then Invalid, then the comparison.
ReadFindings JudgeRead(const ImageWords& words, bool settingsInvalid, const ImageWords* savedProject);

} // namespace Session

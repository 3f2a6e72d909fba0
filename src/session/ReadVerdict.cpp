/*
 * Sorts a finished read into one verdict by testing the conditions in order of precedence, and
 * reports separately whether the words differ from the saved project.
 */
#include "session/ReadVerdict.h"

#include <cstddef>

#include "core/model/ImageWords.h"

namespace Session
{

bool MakesBlank(int address, uint16_t word)
{
    // The range check comes with the value: an erased word at address 19 makes the device blank,
    // one at 20 does not.
    return address >= 0 && address < SetUpWordCount && word == ErasedWord;
}

ReadFindings JudgeRead(const ImageWords& words, bool settingsInvalid, const ImageWords* savedProject)
{
    ReadFindings findings;
    findings.differsFromProject = savedProject != nullptr && *savedProject != words;
    bool blank = false;
    for (int address = 0; address < SetUpWordCount; ++address)
        blank = blank || MakesBlank(address, words[std::size_t(address)]);
    if (blank)
        findings.verdict = ReadVerdict::Blank;
    else if (settingsInvalid)
        findings.verdict = ReadVerdict::Invalid;
    else if (savedProject == nullptr)
        findings.verdict = ReadVerdict::Unknown;
    else
        findings.verdict = findings.differsFromProject ? ReadVerdict::Different : ReadVerdict::Same;
    return findings;
}

} // namespace Session

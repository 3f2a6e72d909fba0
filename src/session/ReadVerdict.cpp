#include "session/ReadVerdict.h"

#include <cstddef>

#include "core/model/ImageWords.h"

namespace Session
{

bool MakesBlank(int address, uint16_t word)
{
    return address >= 0 && address < SetUpWordCount && word == ErasedWord;
}

ReadVerdict VerdictOf(const ImageWords& words, bool settingsInvalid)
{
    for (int address = 0; address < SetUpWordCount; ++address)
        if (MakesBlank(address, words[std::size_t(address)]))
            return ReadVerdict::Blank;
    return settingsInvalid ? ReadVerdict::Invalid : ReadVerdict::Readable;
}

} // namespace Session

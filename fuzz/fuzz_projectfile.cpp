// The project file reader fed arbitrary files in arbitrary pieces, and the
// writer checked against it:
// - the reader gives the same words and verdict whatever pieces the file
//   comes in (the window reads it in 4096-byte pieces, a pipe in others);
// - a file it accepts, written again, reads back as it was read;
// - a written file with one byte damaged is refused or reads back the same,
//   except where the damage is a Ctrl-Z, which ends a file;
// - a write stopped by a full disk leaves a file that reads back the words
//   the disk-full message counts, and defaults behind them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"

namespace
{

const ImageWords& Defaults()
{
    static const ImageWords image = DefaultImage();
    return image;
}

struct Reading {
    ImageWords Image = Defaults();
    bool Good = true;
};

Reading ReadWhole(std::string_view text)
{
    Reading r;
    r.Good = IntelHex::ApplyText(text, r.Image);
    return r;
}

Reading ReadInPieces(std::string_view text, Fuzz::Choices& choices)
{
    Reading r;
    IntelHex::LineSplitter splitter;
    std::vector<std::string> lines;
    for (const std::string_view piece : Fuzz::Pieces(text, choices, 300)) {
        const bool more = splitter.Feed(piece, lines);
        for (const std::string& line : lines) {
            if (line.size() > IntelHex::MaxLineLength)
                std::abort();
            r.Good = IntelHex::ApplyLine(line, r.Image) && r.Good;
        }
        lines.clear();
        if (!more)
            break;
    }
    splitter.Finish(lines);
    for (const std::string& line : lines)
        r.Good = IntelHex::ApplyLine(line, r.Image) && r.Good;
    return r;
}

// A disk of `capacity` bytes.
class MemorySink final : public IntelHex::RecordSink
{
  public:
    explicit MemorySink(int64_t capacity) : Capacity(capacity) {}
    int64_t FreeSpace() override { return Capacity - int64_t(Text.size()); }
    bool Write(std::string_view line) override
    {
        Text += line;
        return true;
    }
    std::string Text;

  private:
    int64_t Capacity;
};

// What reading the written image gives: a word that was erased is not
// written and takes its default.
ImageWords AsReadBack(const ImageWords& image, int words = ImageSize)
{
    ImageWords expected = Defaults();
    for (int i = 0; i < words; ++i)
        if (image[size_t(i)] != ErasedWord)
            expected[size_t(i)] = image[size_t(i)];
    return expected;
}

// An image made of the input's bytes, so that every input also drives the
// writer: up to 32 words from a place the input chooses, erased elsewhere.
ImageWords ImageOf(std::string_view bytes, Fuzz::Choices& choices)
{
    ImageWords image;
    image.fill(ErasedWord);
    const size_t first = choices.Below(image.size());
    for (size_t i = 0; first + i < image.size() && i < 32 && 2 * i + 1 < bytes.size(); ++i)
        image[first + i] = uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    return image;
}

void CheckOneByteDamage(const std::string& file, const ImageWords& sound, Fuzz::Choices& choices)
{
    std::string damaged = file;
    const size_t at = choices.Below(file.size());
    damaged[at] = char(uint8_t(file[at]) + 1 + choices.Below(255));
    const Reading r = ReadWhole(damaged);
    if (!r.Good || r.Image == sound)
        return;
    // A Ctrl-Z ends the file: what stands before it is read, as from a file
    // cut short there.
    if (damaged[at] == IntelHex::EndOfFileCharacter) {
        const Reading cut = ReadWhole(std::string_view(file).substr(0, at));
        if (cut.Good && cut.Image == r.Image)
            return;
    }
    std::abort();
}

void CheckDiskFull(const ImageWords& image, Fuzz::Choices& choices, size_t wholeSize)
{
    MemorySink disk(int64_t(choices.Below(wholeSize + 40)));
    const IntelHex::WriteOutcome outcome = IntelHex::WriteImage(image, disk);
    if (outcome.Status == IntelHex::WriteStatus::WriteFailed)
        std::abort();
    const Reading r = ReadWhole(disk.Text);
    if (!r.Good)
        std::abort();
    if (outcome.Status == IntelHex::WriteStatus::Written) {
        if (r.Image != AsReadBack(image) || disk.Text.size() != wholeSize)
            std::abort();
        return;
    }
    // The message says the first n words reached the disk (or were erased,
    // so not written): those read back, the rest take their defaults.
    const int n = outcome.WordsWritten;
    if (n < 0 || n > ImageSize || r.Image != AsReadBack(image, n))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Fuzz::Choices choices(Fuzz::Hash(text));

    const Reading whole = ReadWhole(text);
    const Reading pieces = ReadInPieces(text, choices);
    if (whole.Good != pieces.Good || whole.Image != pieces.Image)
        std::abort();

    const ImageWords image = whole.Good ? whole.Image : ImageOf(text, choices);
    MemorySink disk(1 << 20);
    if (IntelHex::WriteImage(image, disk).Status != IntelHex::WriteStatus::Written)
        std::abort();
    const Reading again = ReadWhole(disk.Text);
    if (!again.Good || again.Image != AsReadBack(image))
        std::abort();

    CheckOneByteDamage(disk.Text, again.Image, choices);
    CheckDiskFull(image, choices, disk.Text.size());
    return 0;
}

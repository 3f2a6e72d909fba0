#include "core/project/IntelHex.h"

#include "core/text/HexDigits.h"

namespace IntelHex
{
namespace
{

constexpr auto DigitValue = HexDigits::Value;
constexpr auto AppendHex = HexDigits::Append;

// The byte written as two digits at pos; the digits are known to be valid.
unsigned ByteAt(std::string_view line, size_t pos)
{
    return unsigned(DigitValue(line[pos]) * 16 + DigitValue(line[pos + 1]));
}

// Free bytes a line needs before it is written: the address and
// end-of-file records more than 20, a data record more than its length + 5.
constexpr int64_t FramingRoom = 20;
constexpr int64_t DataRoom = 5;

} // namespace

std::string RecordLine(uint8_t type, uint16_t address, std::string_view bytes)
{
    std::string line = ":";
    unsigned sum = unsigned(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
    AppendHex(line, unsigned(bytes.size()), 2);
    AppendHex(line, address, 4);
    AppendHex(line, type, 2);
    for (char c : bytes) {
        AppendHex(line, uint8_t(c), 2);
        sum += uint8_t(c);
    }
    AppendHex(line, (256 - sum % 256) % 256, 2);
    return line;
}

std::vector<DataRecord> DataRecords(const ImageWords& image)
{
    std::vector<DataRecord> records;
    int i = 0;
    while (i < ImageSize) {
        if (image[size_t(i)] == ErasedWord) {
            ++i;
            continue;
        }
        DataRecord record;
        record.FirstWord = i;
        std::string bytes;
        while (i < ImageSize && i - record.FirstWord < MaxRecordWords && image[size_t(i)] != ErasedWord) {
            bytes.push_back(char(image[size_t(i)] & 0xFF));
            bytes.push_back(char(image[size_t(i)] >> 8));
            ++i;
        }
        record.NextWord = i;
        record.Line = RecordLine(0, uint16_t(2 * record.FirstWord), bytes);
        records.push_back(std::move(record));
    }
    return records;
}

int64_t MemorySink::FreeSpace()
{
    const int64_t free = Free ? Free() : -1;
    if (free < 0)
        return INT64_MAX;
    return free - int64_t(Text.size());
}

bool MemorySink::Write(std::string_view line)
{
    Text += line;
    return true;
}

WriteOutcome WriteImage(const ImageWords& image, RecordSink& sink)
{
    WriteOutcome outcome;
    const auto writeLine = [&sink](std::string_view text) {
        std::string line(text);
        line += LineEnd;
        return sink.Write(line);
    };
    if (sink.FreeSpace() <= FramingRoom) {
        outcome.Status = WriteStatus::DiskFull;
        outcome.WordsWritten = 0;
        return outcome;
    }
    if (!writeLine(ExtendedAddressRecord))
        return {WriteStatus::WriteFailed, 0};
    for (const DataRecord& record : DataRecords(image)) {
        const bool fits = sink.FreeSpace() > int64_t(record.Line.size()) + DataRoom;
        if (fits && !writeLine(record.Line))
            return {WriteStatus::WriteFailed, record.FirstWord};
        sink.Yield();
        if (!fits) {
            outcome.Status = WriteStatus::DiskFull;
            outcome.WordsWritten = record.FirstWord;
            break;
        }
    }
    if (sink.FreeSpace() > FramingRoom) {
        if (!writeLine(EndOfFileRecord))
            return {WriteStatus::WriteFailed, ImageSize};
    } else if (outcome.Status == WriteStatus::Written) {
        outcome.Status = WriteStatus::DiskFull;
        outcome.WordsWritten = ImageSize;
    }
    return outcome;
}

void LineSplitter::EndLine(std::vector<std::string>& lines)
{
    lines.push_back(std::move(Current));
    Current.clear();
    Started = false;
}

bool LineSplitter::Feed(std::string_view bytes, std::vector<std::string>& lines)
{
    if (Ended)
        return false;
    for (char c : bytes) {
        if (AfterCr) {
            AfterCr = false;
            if (c == '\n')
                continue;
        }
        if (c == EndOfFileCharacter) {
            Ended = true;
            if (Started)
                EndLine(lines);
            return false;
        }
        if (c == '\r') {
            EndLine(lines);
            AfterCr = true;
            continue;
        }
        Started = true;
        if (Current.size() < MaxLineLength)
            Current.push_back(c);
    }
    return true;
}

void LineSplitter::Finish(std::vector<std::string>& lines)
{
    if (!Ended && Started)
        EndLine(lines);
    Ended = true;
}

bool ApplyLine(std::string_view line, ImageWords& image)
{
    if (line.empty())
        return true;
    if (line[0] != ':' || line.size() < 11)
        return false;
    // Every character after the start code is a hexadecimal digit, so that
    // a damaged digit can never pass as data.
    for (size_t k = 1; k < line.size(); ++k)
        if (DigitValue(line[k]) < 0)
            return false;
    const unsigned count = ByteAt(line, 1);
    const unsigned address = ByteAt(line, 3) * 256 + ByteAt(line, 5);
    const unsigned type = ByteAt(line, 7);
    if (count > 120 || address > 0xFE || address % 2 != 0)
        return false;
    if (type == 3 || type > 4)
        return false;
    if (line.size() != 2 * count + 11)
        return false;
    unsigned sum = 0;
    for (size_t k = 1; k + 1 < line.size(); k += 2)
        sum += ByteAt(line, k);
    if (sum % 256 != 0)
        return false;
    // The image has 128 words: a record reaching past the last one is
    // damaged, not data for another device.
    const unsigned first = address / 2;
    const unsigned words = count / 2;
    if (first + words > unsigned(ImageSize))
        return false;
    if (type == 0) {
        for (unsigned j = 0; j < words; ++j) {
            const unsigned low = ByteAt(line, 9 + 4 * j);
            const unsigned high = ByteAt(line, 11 + 4 * j);
            image[first + j] = uint16_t(low | (high << 8));
        }
    }
    return true;
}

bool ApplyText(std::string_view text, ImageWords& image)
{
    LineSplitter splitter;
    std::vector<std::string> lines;
    splitter.Feed(text, lines);
    splitter.Finish(lines);
    bool good = true;
    for (const std::string& line : lines)
        if (!ApplyLine(line, image))
            good = false;
    return good;
}

} // namespace IntelHex

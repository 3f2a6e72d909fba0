// Project files: the 128-word image as Intel HEX text records. No Qt.
//
// Writing: the extended linear address record, one data record for each
// run of up to 8 consecutive words that are not erased (low byte first),
// the end-of-file record; every line ends with CR LF, digits upper case.
// Reading: lines end at CR (an LF right after it is skipped), Ctrl-Z ends
// the file, a line holds at most 255 characters; record types 0, 1, 2 and
// 4 are accepted, a data record stores its words at its own address.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/ImageWords.h"

namespace IntelHex
{

inline constexpr std::string_view LineEnd = "\r\n";
inline constexpr std::string_view ExtendedAddressRecord = ":020000040000FA";
inline constexpr std::string_view EndOfFileRecord = ":00000001FF";
// Words in one data record at most.
inline constexpr int MaxRecordWords = 8;
// Longest line the reader takes; the rest of a longer line is skipped.
inline constexpr size_t MaxLineLength = 255;
inline constexpr char EndOfFileCharacter = 0x1A;

// One data record: the words first..next-1 of the image and its line
// (without the line end).
struct DataRecord {
    int FirstWord = 0;
    int NextWord = 0;
    std::string Line;
};

// Every data record of an image, in ascending address order.
std::vector<DataRecord> DataRecords(const ImageWords& image);
// The line of a record of the given type, address and data bytes.
std::string RecordLine(uint8_t type, uint16_t address, std::string_view bytes);

// Where the writer puts its lines and learns how much room is left.
class RecordSink
{
  public:
    virtual ~RecordSink() = default;
    // Free bytes where the file goes; negative when that cannot be asked.
    virtual int64_t FreeSpace() = 0;
    // Writes one line with its line end; false on a failure.
    virtual bool Write(std::string_view line) = 0;
    // Called between records, to keep the window alive.
    virtual void Yield() {}
};

// The lines kept in memory, for a file that is written whole once every
// line fitted. Before each line the room is that of the place the file goes
// (freeSpace) less the lines before it, as if they were there already; room
// that cannot be known (no function, or a negative answer) is not taken for
// none: the write's own errors decide.
class MemorySink : public RecordSink
{
  public:
    explicit MemorySink(std::function<int64_t()> freeSpace = {}) : Free(std::move(freeSpace)) {}
    int64_t FreeSpace() override;
    bool Write(std::string_view line) override;
    std::string Text;

  private:
    std::function<int64_t()> Free;
};

// What writing the records came to.
enum class WriteStatus { Written, DiskFull, WriteFailed };

struct WriteOutcome {
    WriteStatus Status = WriteStatus::Written;
    // For DiskFull: the leading words of the image that are in the file or
    // erased, that is the first word of the record that did not fit (0 when
    // not even the first record fitted, 128 when only the end-of-file record
    // did not).
    int WordsWritten = 0;
};

// Writes the image as a project file. Before each line the free space is
// asked: the address record and the end-of-file record need more than 20
// bytes, a data record more than its length plus 5. When a data record
// does not fit, no further data record is written, but the end-of-file
// record still is when its own check passes. A failed write ends at once.
WriteOutcome WriteImage(const ImageWords& image, RecordSink& sink);

// Cuts bytes into the reader's lines.
class LineSplitter
{
  public:
    // Takes more bytes; complete lines are appended to lines. Returns false
    // once the end-of-file character has come: later bytes are ignored.
    bool Feed(std::string_view bytes, std::vector<std::string>& lines);
    // The end of the data: a last line without line end is appended.
    void Finish(std::vector<std::string>& lines);

  private:
    void EndLine(std::vector<std::string>& lines);
    std::string Current;
    bool Started = false; // characters have come since the last line end
    bool AfterCr = false; // the previous byte was the CR of a line end
    bool Ended = false;   // the end-of-file character has come
};

// Checks one line that is not empty and stores a data record's words.
// Returns false when the line breaks a rule; nothing is stored then.
bool ApplyLine(std::string_view line, ImageWords& image);

// The whole reader on text held in memory: true when every line passed.
// Data of lines that passed is stored even when another line failed.
bool ApplyText(std::string_view text, ImageWords& image);

} // namespace IntelHex

// The line trace: every line sent and received and what happened to the
// port, with the time, for support.
//
// One record a line: the milliseconds since Open with 3 decimals, right-
// aligned in 10 columns; a blank; the direction ('>' sent, '<' received,
// '!' a note); a blank; the text, with each byte outside 0x20..0x7E and the
// backslash written as \xNN.
//     "     0.000 ! trace of mvq40-setup 1.20"
//     "    12.345 > s1A"
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <string>
#include <string_view>

namespace Session
{

// What opening the trace came to.
enum class TraceOpenStatus {
    Opened,     // records are appended from now on
    NotRegular, // a folder, pipe, device or socket (links followed): not opened
    Failed,     // the system refused the open
};

struct TraceOpenOutcome {
    TraceOpenStatus Status = TraceOpenStatus::Failed;
    // For NotRegular and Failed: the system's reason, as the user is told.
    QString Reason;
};

class Trace
{
  public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Appends to `path`, "-" being standard error; starts the clock and
    // writes the first note. A file that is not a regular one (links
    // followed) is refused: a pipe, a device, a socket or a folder, and the
    // open never waits for a pipe's reader.
    TraceOpenOutcome Open(const QString& path);
    bool IsOpen() const { return File != nullptr; }
    void Close();

    void Sent(std::string_view lineWithoutCr);
    void Received(std::string_view lineWithoutCr);
    // Open errors, connect results, the port closed or gone.
    void Note(std::string_view text);
    void Note(const QString& text);
    void Note(const char* text) { Note(std::string_view(text)); }

    // Empty while every record has been written; otherwise why one was not
    // (a full disk): later records are still tried.
    const QString& WriteError() const { return Error; }

    // One record as it is written, without its line end.
    static std::string Record(double milliseconds, char direction, std::string_view text);

    // Which bytes a text keeps as they are; each other byte is written as
    // \xNN (upper-case digits).
    enum class Kept {
        PrintableAscii, // the trace's own: 0x20..0x7E but the backslash
        AllButControls, // text for a terminal: all but 0x00..0x1F and 0x7F
    };
    static std::string Escaped(std::string_view text, Kept kept);

  private:
    void Write(char direction, std::string_view text);

    std::FILE* File = nullptr;
    bool OwnsFile = false;
    QElapsedTimer Clock;
    QString Error;
};

} // namespace Session

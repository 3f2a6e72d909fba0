// Reading history/history.jsonl without holding it in memory: the newest
// records from the end of the file, read backwards in chunks; every record
// as a stream, newest or oldest first; one record by its number, found by
// halving the file on the numbers its lines start with. Whatever the size
// of the log, a reader holds a few chunks and the longest line it meets,
// and never more than MaxLineBytes of one line. Qt Core.
//
// What the reader takes: a line ended by "\n" that is a record
// (RecordFromLine). A last line without its "\n" is a line still being
// written or cut off by a kill, never a record. A line that holds the end
// of a line cut off by a kill and then a whole record (the next program's
// append went on at that broken end) gives that record. Every other line
// is skipped and counted (Skipped()).
//
// Numbers: a record line starts with its number ("number"). A log begun by
// an older version starts with records without one; such a log is
// numbered by the place of each record (a record with a number keeping its
// own), and read from its start for everything. A record whose number is
// not above the one before it, or higher than a log of that size can
// hold, is no record of this log.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "history/History.h"
#include "history/LogFile.h"

namespace History
{

class LogReader : public RecordSource
{
  public:
    // The longest line that is read as a record; a longer one is skipped
    // without being held.
    static constexpr int64_t MaxLineBytes = int64_t(1) << 20;

    // The log of the history folder `folder` (History::FolderForIni).
    explicit LogReader(const QString& folder);
    // The log open as `file` (not taken over: the caller closes it), read
    // up to `size` bytes; for the writer, which holds the log locked.
    LogReader(FileHandle file, int64_t size, const QString& path);
    ~LogReader();
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // Opens the log as it is now: records appended afterwards are not
    // read. False with Reason() when it cannot be read; a missing log is
    // an empty one.
    bool Open();
    // Why the log could not be opened or read, for the user.
    const QString& Reason() const { return Why; }
    const QString& Path() const { return LogPath; }

    // The number of the newest record; 0 when there is none (or when the
    // file failed, Reason()).
    int Newest() override;
    // Gives each record to `take`, newest first, until `take` returns
    // false; with `before`, only the records older than record `before`
    // (none when there is no such record). False when the file failed to
    // read (Reason()).
    bool Backward(const std::function<bool(const Record&)>& take, int before = 0) override;
    // The same oldest first: with `after`, only the records newer than
    // record `after`, read from where that record is.
    bool Forward(const std::function<bool(const Record&)>& take, int after = 0) override;
    // Record `number`; none when the log holds no such record, or the file
    // failed (Reason() is then set).
    std::optional<Record> Find(int number) override;

    // The lines that were not whole records, among those read so far.
    int Skipped() const { return Damaged; }

  private:
    struct Line;
    using LineTake = std::function<bool(const Line&)>;
    bool WalkBackward(int64_t end, const LineTake& take);
    bool WalkForward(int64_t from, int64_t end, const LineTake& take);
    bool ReadAt(int64_t at, char* into, int64_t count);
    bool LegacyLog();
    // From `from`, the start of record `last`'s line (0: the file's start).
    bool ForwardNumbered(const std::function<bool(const Record&)>& take, int64_t from = 0, int last = 0);
    std::optional<Record> FindByHalving(int number, int64_t* at);

    QString LogPath;
    QString Why;
    FileHandle Fd = NoFile;
    bool OwnsFd = true;
    int64_t Size = 0;
    // Whether the log starts with a record without its number (-1: not
    // looked at yet).
    int Legacy = -1;
    int Damaged = 0;
};

} // namespace History

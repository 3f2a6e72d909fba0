#include "history/LogReader.h"

#include <QByteArray>

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "history/LogFile.h"
#include "io/FilePaths.h"
#include "io/SafeFile.h"

namespace History
{
namespace
{

// How much is read at a time.
constexpr int64_t Chunk = 64 * 1024;
// Fewer bytes than any record line has (one with every text empty has
// about 190): a log of N bytes holds fewer than N / 64 records, so a
// higher number is a damaged one.
constexpr int64_t ShortestRecordLine = 64;
constexpr char NumberStart[] = "{\"number\":";

// The number a line starts with; 0 when it starts with none.
int LeadingNumber(QByteArrayView line)
{
    const QByteArrayView start(NumberStart);
    if (!line.startsWith(start))
        return 0;
    int64_t number = 0;
    qsizetype at = start.size();
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        number = number * 10 + (line[at] - '0');
        if (number > INT_MAX)
            return 0;
    }
    return at < line.size() && line[at] == ',' ? int(number) : 0;
}

// The record a line gives, and whether any of the line was damaged.
struct Taken {
    std::optional<Record> Whole;
    bool Damaged = false;
};

Taken TakeLine(QByteArrayView line, bool ended, bool overlong)
{
    if (!ended || overlong)
        return {std::nullopt, true};
    if (std::optional<Record> record = RecordFromLine(line))
        return {std::move(record), false};
    // The end of a line cut off by a kill, then the next program's whole
    // record: a record starts only where its number does (inside a JSON
    // text a quote is escaped, so no text of a record holds that start).
    const qsizetype at = line.lastIndexOf(QByteArrayView(NumberStart));
    if (at > 0)
        if (std::optional<Record> record = RecordFromLine(line.sliced(at)); record && record->Number > 0)
            return {std::move(record), true};
    return {std::nullopt, true};
}

} // namespace

struct LogReader::Line {
    QByteArrayView Bytes;
    int64_t At = 0;        // where it starts in the file
    bool Ended = true;     // ended by "\n"
    bool Overlong = false; // longer than MaxLineBytes: Bytes is not all of it
};

LogReader::LogReader(const QString& folder)
{
    LogPath = folder;
    if (!LogPath.endsWith(u'/'))
        LogPath += u'/';
    LogPath += QLatin1String(LogFileName);
}

LogReader::LogReader(FileHandle file, int64_t size, const QString& path)
    : LogPath(path), Fd(file), OwnsFd(false), Size(size)
{
}

LogReader::~LogReader()
{
    if (OwnsFd && Fd != NoFile)
        CloseFile(Fd);
}

bool LogReader::Open()
{
    if (Fd != NoFile)
        return true;
    const LogReadOpenOutcome opened = OpenLogToRead(LogPath);
    if (opened.Status == FileReadStatus::Missing)
        return true;
    if (opened.Status != FileReadStatus::Read) {
        FileReadOutcome failure;
        failure.Status = opened.Status;
        failure.Reason = opened.Reason;
        Why = ReadErrorLine(LogPath, failure, Size);
        return false;
    }
    Fd = opened.File;
    Size = opened.Size;
    return true;
}

bool LogReader::ReadAt(int64_t at, char* into, int64_t count)
{
    while (count > 0) {
        const ChunkReadOutcome chunk = ReadChunkAt(Fd, at, into, count);
        const int64_t got = chunk.Count;
        if (chunk.Status != ChunkReadStatus::Read || got == 0) {
            FileReadOutcome failure;
            failure.Reason = chunk.Status != ChunkReadStatus::Read
                                 ? chunk.Reason
                                 : QStringLiteral("it became shorter while it was read");
            Why = ReadErrorLine(LogPath, failure, Size);
            return false;
        }
        into += got;
        at += got;
        count -= got;
    }
    return true;
}

bool LogReader::WalkBackward(int64_t end, const LineTake& take)
{
    if (end <= 0)
        return true;
    // The file's bytes [pos, pos + window.size()); the line to give next
    // ends at the window's end, with its "\n" unless `ended` is false.
    QByteArray window;
    int64_t pos = end;
    bool ended = true;
    bool first = true;
    bool overlong = false;
    for (;;) {
        const qsizetype contentEnd = window.size() - (ended ? 1 : 0);
        const char* newline = contentEnd > 0 ? LastByte(window.constData(), size_t(contentEnd), '\n') : nullptr;
        const qsizetype found = newline ? newline - window.constData() : -1;
        if (found < 0 && pos > 0) {
            // The line starts before the window: the chunk before it is read.
            if (contentEnd > MaxLineBytes) {
                // Too long to be a record: only where it starts is looked for.
                overlong = true;
                window.clear();
                ended = false;
            }
            const int64_t count = std::min(Chunk, pos);
            window.prepend(QByteArray(qsizetype(count), '\0'));
            if (!ReadAt(pos - count, window.data(), count))
                return false;
            pos -= count;
            if (std::exchange(first, false))
                ended = window.endsWith('\n');
            continue;
        }
        if (window.isEmpty())
            return true;
        const qsizetype start = found + 1;
        const Line line{QByteArrayView(window.constData() + start, contentEnd - start), pos + start, ended,
                        overlong || contentEnd - start > MaxLineBytes};
        if (!take(line))
            return true;
        if (start == 0)
            return true; // the file's first line
        overlong = false;
        ended = true;
        window.truncate(start);
    }
}

bool LogReader::WalkForward(int64_t from, int64_t end, const LineTake& take)
{
    // The file's bytes [at, at + buffer.size()); lines are given from
    // `start` on.
    QByteArray buffer;
    int64_t at = from;
    int64_t pos = from;
    qsizetype start = 0;
    qsizetype searched = 0;
    bool overlong = false;
    for (;;) {
        const qsizetype found = buffer.indexOf('\n', searched);
        if (found >= 0) {
            const Line line{QByteArrayView(buffer.constData() + start, found - start), at + start, true,
                            overlong || found - start > MaxLineBytes};
            if (!take(line))
                return true;
            overlong = false;
            start = searched = found + 1;
            continue;
        }
        if (pos >= end) {
            if (start < buffer.size())
                take(Line{QByteArrayView(buffer.constData() + start, buffer.size() - start), at + start, false,
                          overlong});
            return true;
        }
        buffer.remove(0, start);
        at += start;
        start = 0;
        if (buffer.size() > MaxLineBytes) {
            // Too long to be a record: only where it ends is looked for.
            overlong = true;
            at += buffer.size();
            buffer.clear();
        }
        searched = buffer.size();
        const int64_t count = std::min(Chunk, end - pos);
        buffer.resize(buffer.size() + qsizetype(count));
        if (!ReadAt(pos, buffer.data() + searched, count))
            return false;
        pos += count;
    }
}

bool LogReader::LegacyLog()
{
    if (Legacy >= 0)
        return Legacy == 1;
    Legacy = 0;
    // The oldest whole record tells.
    WalkForward(0, Size, [this](const Line& line) {
        const Taken taken = TakeLine(line.Bytes, line.Ended, line.Overlong);
        if (!taken.Whole)
            return true;
        Legacy = taken.Whole->Number == 0 ? 1 : 0;
        return false;
    });
    return Legacy == 1;
}

bool LogReader::ForwardNumbered(const std::function<bool(const Record&)>& take, int64_t from, int last)
{
    const bool legacy = LegacyLog();
    if (!Why.isEmpty())
        return false;
    bool going = true;
    const bool read = WalkForward(from, Size, [&](const Line& line) {
        // Record `last` itself, where the walk starts.
        if (from > 0 && line.At == from)
            return true;
        Taken taken = TakeLine(line.Bytes, line.Ended, line.Overlong);
        if (taken.Damaged)
            ++Damaged;
        if (!taken.Whole)
            return true;
        Record& record = *taken.Whole;
        if (record.Number == 0 && legacy)
            record.Number = last + 1;
        if (record.Number <= last || record.Number > Size / ShortestRecordLine + 1) {
            Damaged += taken.Damaged ? 0 : 1;
            return true;
        }
        last = record.Number;
        going = take(record);
        return going;
    });
    return read;
}

int LogReader::Newest()
{
    // A log begun by an older version is counted from its start; another
    // one's newest record says it.
    int newest = 0;
    const bool legacy = LegacyLog();
    const auto take = [&newest, legacy](const Record& record) {
        newest = record.Number;
        return legacy;
    };
    if (legacy)
        ForwardNumbered(take);
    else
        Backward(take);
    return newest;
}

bool LogReader::Backward(const std::function<bool(const Record&)>& take, int before)
{
    if (LegacyLog()) {
        // A log begun by an older version is numbered from its start.
        std::vector<Record> all;
        if (!ForwardNumbered([&all, before](const Record& record) {
                if (before > 0 && record.Number >= before)
                    return false;
                all.push_back(record);
                return true;
            }))
            return false;
        for (auto record = all.rbegin(); record != all.rend(); ++record)
            if (!take(*record))
                break;
        return true;
    }
    if (!Why.isEmpty())
        return false;
    int64_t end = Size;
    if (before > 0 && !FindByHalving(before, &end))
        return Why.isEmpty();
    int last = before > 0 ? before : INT_MAX;
    return WalkBackward(end, [&](const Line& line) {
        const Taken taken = TakeLine(line.Bytes, line.Ended, line.Overlong);
        if (taken.Damaged)
            ++Damaged;
        if (!taken.Whole)
            return true;
        const int number = taken.Whole->Number;
        if (number <= 0 || number >= last || number > Size / ShortestRecordLine + 1) {
            Damaged += taken.Damaged ? 0 : 1;
            return true;
        }
        last = number;
        return take(*taken.Whole);
    });
}

bool LogReader::Forward(const std::function<bool(const Record&)>& take, int after)
{
    int64_t from = 0;
    if (after > 0 && !LegacyLog() && Why.isEmpty() && FindByHalving(after, &from) && from > 0)
        return ForwardNumbered(take, from, after);
    if (!Why.isEmpty())
        return false;
    // From the start: a log begun by an older version, or no line of
    // record `after` to start from.
    return ForwardNumbered([&](const Record& record) { return record.Number <= after || take(record); });
}

std::optional<Record> LogReader::Find(int number)
{
    if (number < 1)
        return std::nullopt;
    if (LegacyLog() || !Why.isEmpty()) {
        std::optional<Record> found;
        ForwardNumbered([&](const Record& record) {
            if (record.Number == number)
                found = record;
            return record.Number < number;
        });
        return found;
    }
    return FindByHalving(number, nullptr);
}

std::optional<Record> LogReader::FindByHalving(int number, int64_t* at)
{
    // Record `number` starts in [low, high): halved on the number of the
    // first numbered line after the middle while that is more than a few
    // chunks, then read line by line.
    int64_t low = 0;
    int64_t high = Size;
    while (high - low > 4 * Chunk) {
        const int64_t middle = low + (high - low) / 2;
        int64_t start = -1;
        int64_t next = -1;
        int found = 0;
        bool first = true;
        if (!WalkForward(middle, Size, [&](const Line& line) {
                // The first piece is the end of the line the middle falls in.
                if (std::exchange(first, false))
                    return true;
                if (line.At >= high)
                    return false;
                const int leading = line.Ended && !line.Overlong ? LeadingNumber(line.Bytes) : 0;
                if (leading == 0)
                    return true;
                start = line.At;
                next = line.At + line.Bytes.size() + 1;
                found = leading;
                return false;
            }))
            return std::nullopt;
        if (found == 0)
            high = middle;
        else if (found == number) {
            low = start;
            break;
        } else if (found < number)
            low = next;
        else
            high = start;
    }
    std::optional<Record> result;
    if (!WalkForward(low, Size, [&](const Line& line) {
            if (line.At >= high)
                return false;
            Taken taken = TakeLine(line.Bytes, line.Ended, line.Overlong);
            if (taken.Whole && taken.Whole->Number == number) {
                result = std::move(taken.Whole);
                if (at)
                    *at = line.At;
                return false;
            }
            return true;
        }))
        return std::nullopt;
    return result;
}

} // namespace History

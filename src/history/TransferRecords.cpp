#include "history/TransferRecords.h"

#include <algorithm>
#include <functional>

#include "history/LogFile.h"
#include "history/RecordChoice.h"

#include "session/DeviceSession.h"
#include "session/Messages.h"
#include "session/ReadVerdict.h"

namespace History
{

ImageNames NamesFor(const Catalogue& lists, bool calibrateOption, const ImageWords& first, const ImageWords& second)
{
    return ImageNames(lists, CalibrationShown(calibrateOption, first) || CalibrationShown(calibrateOption, second));
}

Transfer ReadRecord(const Session::ReadResult& read)
{
    Transfer transfer;
    transfer.Operation = QStringLiteral("read");
    transfer.UnitVersion = read.connect.version;
    if (read.complete) {
        transfer.Image = read.words;
        transfer.Outcome = QStringLiteral("read");
    } else {
        transfer.Outcome = FailedOutcome(read.message.isEmpty() ? read.connect.message : read.message);
    }
    return transfer;
}

Transfer VerifyRecord(const Session::ReadResult& read, const ImageWords& file, const QString& projectFile,
                      const Naming& naming, const QString& blankText)
{
    Transfer transfer = ReadRecord(read);
    transfer.Operation = QStringLiteral("verify");
    transfer.ProjectFile = projectFile;
    if (!read.complete)
        return transfer;
    if (Session::JudgeRead(read.words, false, nullptr).verdict == Session::ReadVerdict::Blank) {
        transfer.Outcome = FailedOutcome(blankText);
        return transfer;
    }
    int wrong = 0;
    for (size_t word = 0; word < ImageSize; ++word)
        wrong += file[word] != read.words[word];
    const qsizetype slash = projectFile.lastIndexOf(u'/');
    transfer.Outcome =
        wrong == 0
            ? QStringLiteral("verified")
            : VerifyErrorsOutcome(
                  wrong, NamesFor(naming.Lists, naming.CalibrateOption, file, read.words).Differences(file, read.words),
                  projectFile.isEmpty() ? QStringLiteral("file") : projectFile.mid(slash + 1));
    return transfer;
}

Transfer WriteStartedRecord(const ImageWords& image, const QString& projectFile, const QString& id,
                            const QString& asFound)
{
    Transfer transfer;
    transfer.Operation = QStringLiteral("write");
    // A write starts only on a unit of the supported version.
    transfer.UnitVersion = Session::SupportedVersion;
    transfer.ProjectFile = projectFile;
    transfer.Image = image;
    transfer.Id = id;
    transfer.AsFound = asFound;
    transfer.Outcome = QLatin1String(StartedOutcome);
    return transfer;
}

Transfer WriteRecord(const Session::WriteResult& written, const ImageWords& image, const QString& projectFile,
                     const QString& id, const QString& asFound, const Naming& naming)
{
    Transfer transfer = WriteStartedRecord(image, projectFile, id, asFound);
    transfer.UnitVersion = written.connect.version;
    const bool completed = written.written && written.failure == Session::Failure::None;
    const QString message = written.message.isEmpty() ? written.connect.message : written.message;
    transfer.Outcome = WriteOutcome(
        completed, written.verified, written.verifyErrors,
        NamesFor(naming.Lists, naming.CalibrateOption, image, written.readBack).Differences(image, written.readBack),
        message.isEmpty() ? Session::Messages::NoResponseReleased : message);
    // A verify that fell silent after it had found wrong words: both.
    if (written.written && !completed && written.verifyErrors > 0)
        transfer.Outcome += QStringLiteral("; ") + OneLine(Session::Messages::VerifyErrors(written.verifyErrors));
    if (written.written && written.verifiedWords == int(ImageSize))
        transfer.ReadBack = written.readBack;
    return transfer;
}

namespace
{

// The whole lines of the log, newest first, to `take` until it returns
// false: read in pieces from the file's end, so that what is read is what
// is needed and the memory taken is one piece and one line. A last line
// without its "\n" is no record and is passed over.
void NewestLinesFirst(const QString& path, const std::function<bool(const QByteArray& line)>& take)
{
    const LogReadOpenOutcome log = OpenLogToRead(path);
    if (log.Status != FileReadStatus::Read)
        return;
    constexpr int64_t Piece = 64 * 1024;
    int64_t start = log.Size;
    // The bytes from `start` on not yet taken: whole lines, and before
    // them the end of a line whose start is still to be read.
    QByteArray data;
    bool brokenEnd = true; // the bytes after the file's last "\n" are no line
    bool done = false;
    while (!done) {
        if (brokenEnd) {
            const qsizetype last = data.lastIndexOf('\n');
            if (last >= 0 || start == 0) {
                data.truncate(last + 1);
                brokenEnd = false;
            }
        }
        // Take every whole line at the end of `data`.
        while (!brokenEnd && !done && !data.isEmpty()) {
            const qsizetype before = data.size() < 2 ? -1 : data.lastIndexOf('\n', data.size() - 2);
            if (before < 0 && start > 0)
                break;
            done = !take(data.mid(before + 1, data.size() - before - 2));
            data.truncate(before + 1);
        }
        if (done || start == 0)
            break;
        const int64_t from = std::max<int64_t>(0, start - Piece);
        QByteArray piece(qsizetype(start - from), Qt::Uninitialized);
        QString why;
        if (ReadChunkAt(log.File, from, piece.data(), piece.size(), &why) != piece.size())
            break;
        data.prepend(piece);
        start = from;
    }
    CloseFile(log.File);
}

} // namespace

QString UnfinishedWriteNoteFor(const AppendOutcome& read)
{
    if (read.Status != AppendStatus::Appended)
        return {};
    UnfinishedScan scan(DeviceOf(read.Written), read.Written.Id);
    std::optional<Record> started;
    NewestLinesFirst(read.LogPath, [&](const QByteArray& line) {
        const std::optional<Record> record = ParseRecordLine(line);
        if (!record || scan.Take(*record) == UnfinishedScan::Step::Going)
            return true;
        if (scan.Found())
            started = record;
        return false;
    });
    return started ? UnfinishedWriteNote(*started) : QString();
}

} // namespace History

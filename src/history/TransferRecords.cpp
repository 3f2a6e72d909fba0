/*
 * Turns the results of a device session into Transfer values for the history, outcome text
 * included. A verify builds on the read's record and a write's outcome on its started record, so
 * the fields they share are filled in one place. The last function goes the other way: it takes a
 * record already appended and scans the log backward for an unfinished write.
 */
#include "history/TransferRecords.h"

#include "history/LogReader.h"
#include "history/RecordChoice.h"

#include "session/DeviceSession.h"
#include "session/Messages.h"
#include "session/ReadVerdict.h"

namespace History
{

ImageNames NamesFor(const Catalogue& settings, bool calibrateOption, const ImageWords& first, const ImageWords& second)
{
    // One image that shows calibration is enough, so both sides of a comparison get the same
    // names.
    return ImageNames(settings, CalibrationShown(calibrateOption, first) || CalibrationShown(calibrateOption, second));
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
    // An incomplete read already has its failed outcome from ReadRecord, and its words are not fit
    // to compare.
    if (!read.complete)
        return transfer;
    // Judged before the comparison, so that a blank device is not reported as a long list of wrong
    // words. The image stays in the record.
    if (Session::JudgeRead(read.words, false, nullptr).verdict == Session::ReadVerdict::Blank) {
        transfer.Outcome = FailedOutcome(blankText);
        return transfer;
    }
    int wrong = 0;
    for (size_t word = 0; word < ImageSize; ++word)
        wrong += file[word] != read.words[word];
    // Without a slash this is -1 and mid(0) keeps the whole name; "a/b" gives "b".
    const qsizetype slash = projectFile.lastIndexOf(u'/');
    transfer.Outcome =
        wrong == 0
            ? QStringLiteral("verified")
            : VerifyErrorsOutcome(
                  wrong,
                  NamesFor(naming.Settings, naming.CalibrateOption, file, read.words).Differences(file, read.words),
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
    // Both are needed: a write can be done and its verify still fail, the case that adds the error
    // count below.
    const bool completed = written.written && written.failure == Session::Failure::None;
    const QString message = written.message.isEmpty() ? written.connect.message : written.message;
    transfer.Outcome = WriteOutcome(
        completed, written.verified, written.verifyErrors,
        NamesFor(naming.Settings, naming.CalibrateOption, image, written.readBack).Differences(image, written.readBack),
        message.isEmpty() ? Session::Messages::NoResponseReleased : message);
    // A verify that fell silent after it had found wrong words: both.
    if (written.written && !completed && written.verifyErrors > 0)
        transfer.Outcome += QStringLiteral("; ") + OneLine(Session::Messages::VerifyErrors(written.verifyErrors));
    // A partial read-back is left out, since it would pass for the device's whole content.
    if (written.written && written.verifiedWords == int(ImageSize))
        transfer.ReadBack = written.readBack;
    return transfer;
}

QString UnfinishedWriteNoteFor(const AppendOutcome& read)
{
    if (read.Status != AppendStatus::Appended)
        return {};
    // The read is itself in the log by now; without its id left out it would settle the scan at
    // once.
    UnfinishedScan scan(DeviceOf(read.Written), read.Written.Id);
    std::optional<Record> started;
    LogReader log(read.LogPath.left(read.LogPath.lastIndexOf(u'/') + 1));
    if (!log.Open())
        return {};
    // Returning true goes on to the next older record, false ends the reading.
    log.Backward([&](const Record& record) {
        if (scan.Take(record) == UnfinishedScan::Step::Going)
            return true;
        if (scan.Found())
            started = record;
        return false;
    });
    return started ? UnfinishedWriteNote(*started) : QString();
}

} // namespace History

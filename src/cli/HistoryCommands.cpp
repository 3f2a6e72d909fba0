// The transfer history of the command line: the records of its reads,
// writes and verifies.
#include "cli/Cli.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <climits>

#include "cli/SettingsOutput.h"
#include "core/model/SettingNames.h"
#include "history/LogReader.h"
#include "history/RecordChoice.h"
#include "io/FilePaths.h"
#include "session/DeviceSession.h"
#include "session/Messages.h"

QString Cli::HistoryFolder() const
{
    // An INI file named without a folder is in the current one.
    if (IniPath.isEmpty())
        return {};
    return History::FolderForIni(IniPath.contains(u'/') ? IniPath : QStringLiteral("./") + IniPath);
}

History::Log& Cli::RecordLog()
{
    if (!Records)
        Records = std::make_unique<History::Log>(HistoryFolder());
    return *Records;
}

History::Naming Cli::RecordNaming() const
{
    return {Settings, Ini.GetBool("Setup", "Calibrate", false)};
}

namespace
{

// How many records `history` lists without "all".
constexpr int NewestListed = 20;

QJsonObject RecordJson(const History::Record& record)
{
    QJsonObject object = QJsonDocument::fromJson(History::RecordLine(record)).object();
    object.insert(QStringLiteral("number"), record.Number);
    return object;
}

// "12  2026-12-25T18:16:45+01:00  write  COM3 (/dev/ttyUSB0)  written and verified  "Feeder 2"  0007.DHX"
// (`outcome`: as History::ShownOutcome gives it).
QString RecordSummary(const History::Record& record, const QString& outcome)
{
    QString line = QStringLiteral("%1  %2  %3  %4 (%5)  %6  \"%7\"")
                       .arg(record.Number)
                       .arg(record.Local, record.Operation, record.Port, record.Device, outcome, record.Description);
    if (!record.ProjectFile.isEmpty())
        line += QStringLiteral("  ") + record.ProjectFile;
    return line;
}

// A record number as the user gave it; 0 when it is none.
int RecordNumber(const QString& text, int count)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number >= 1 && number <= count ? number : 0;
}

} // namespace

std::unique_ptr<History::LogReader> Cli::OpenHistory()
{
    if (HistoryFolder().isEmpty()) {
        Fail(CliBadInput, QStringLiteral("The history cannot be read: the program folder is not known"));
        return nullptr;
    }
    auto log = std::make_unique<History::LogReader>(HistoryFolder());
    if (!log->Open()) {
        Fail(CliBadInput, log->Reason());
        return nullptr;
    }
    return log;
}

bool Cli::LogReadThrough(const History::LogReader& log)
{
    if (log.Reason().isEmpty())
        return true;
    Fail(CliBadInput, log.Reason());
    return false;
}

bool Cli::FindRecord(History::LogReader& log, const QString& text, History::Record& found)
{
    // Found by its number, read where it is: a line that a damaged record
    // left in its place is no record.
    const int count = log.Newest();
    const int number = RecordNumber(text, count);
    std::optional<History::Record> record = number > 0 ? log.Find(number) : std::nullopt;
    if (!LogReadThrough(log))
        return false;
    if (!record) {
        Fail(CliBadInput,
             count == 0
                 ? QStringLiteral("There is no record %1: the history holds no records").arg(text)
                 : QStringLiteral("There is no record %1: the records are numbered 1 to %2").arg(text).arg(count));
        return false;
    }
    found = std::move(*record);
    return true;
}

std::optional<History::Record> Cli::PreviousOfDevice(History::RecordSource& records, const History::Record& record)
{
    std::optional<History::Record> previous;
    records.Backward(
        [&](const History::Record& earlier) {
            // A write's started record keeps the image meant, not what the
            // device held.
            if (History::DeviceOf(earlier) == History::DeviceOf(record) && !earlier.Image.isEmpty() &&
                !History::IsStarted(earlier))
                previous = earlier;
            return !previous;
        },
        record.Number);
    return previous;
}

bool Cli::RecordImage(const History::Record& record, ImageWords& image)
{
    const History::ImageLoadOutcome loaded = History::LoadImage(HistoryFolder(), record);
    if (loaded.Status == History::ImageLoadStatus::Loaded) {
        image = loaded.Image;
        return true;
    }
    Fail(CliBadInput, loaded.Reason);
    return false;
}

int Cli::ShowHistory()
{
    const QString which = Options.Operands.value(0);
    if (which.isEmpty() || which == QLatin1String("all")) {
        // Newest first, read from the end of the log as they are listed.
        const std::unique_ptr<History::LogReader> opened = OpenHistory();
        if (!opened)
            return CliBadInput;
        History::LogReader& log = *opened;
        const int wanted = which.isEmpty() ? NewestListed : INT_MAX;
        int listed = 0;
        int newest = 0;
        History::NewestFirstOutcomes outcomes;
        const bool read = log.Backward([&](const History::Record& record) {
            if (listed == 0)
                newest = record.Number;
            // Every record passes through, so that a started write's
            // outcome, newer than it, is known when it is met.
            const QString shown = outcomes.Shown(record);
            if (Options.Json) {
                // The records go out as they are read, so that a list of
                // every record needs no more memory than one: the
                // document's members before them (the count, the newest
                // number) are known from the first.
                if (!DocumentStream.IsOpen()) {
                    Document.insert(QStringLiteral("count"), record.Number);
                    WriteOut(DocumentStream.Open(Document, QStringLiteral("records")));
                }
                WriteOut(DocumentStream.Element(RecordJson(record)));
            } else {
                Line(RecordSummary(record, shown));
            }
            // Nobody reads the rest once standard output has failed.
            return ++listed < wanted && StdoutFailure.isEmpty();
        });
        if (!read)
            return Fail(CliBadInput, log.Reason());
        if (listed == 0)
            Line(QStringLiteral("No transfers are recorded in %1").arg(DisplayPath(log.Path())));
        if (log.Skipped() > 0)
            WriteText(stderr, QStringLiteral("mvq40-cli: ") +
                                  TerminalLine(QStringLiteral("%1 line(s) of %2 that are not whole records were "
                                                              "skipped")
                                                   .arg(log.Skipped())
                                                   .arg(DisplayPath(log.Path()))) +
                                  u'\n');
        if (Options.Json) {
            if (!DocumentStream.IsOpen())
                Document.insert(QStringLiteral("records"), QJsonArray());
            Document.insert(QStringLiteral("count"), newest);
            Document.insert(QStringLiteral("skipped"), log.Skipped());
        }
        return CliOk;
    }
    const std::unique_ptr<History::LogReader> log = OpenHistory();
    History::Record found;
    if (!log || !FindRecord(*log, which, found))
        return CliBadInput;
    const History::Record* record = &found;
    // The record whole, then its differences from the previous record of
    // the same device that keeps an image.
    QJsonObject fields = RecordJson(*record);
    fields.insert(QStringLiteral("outcome"), History::ShownOutcome(*log, *record));
    Line(QStringLiteral("record %1").arg(record->Number));
    for (const QString& name : History::RecordKeys()) {
        const QJsonValue value = fields.value(name);
        Line(QStringLiteral("%1: %2").arg(name, value.isDouble() ? QString::number(value.toInt()) : value.toString()));
    }
    if (Options.Json)
        Document.insert(QStringLiteral("record"), fields);
    // A write whose verify read back other words than it wrote: both.
    if (!record->ReadBackSha256.isEmpty() && record->ReadBackSha256 != record->Sha256) {
        ImageWords meant{}, readBack{};
        if (!RecordImage(*record, meant))
            return CliBadInput;
        const History::ImageLoadOutcome loaded = History::LoadReadBack(HistoryFolder(), *record);
        if (loaded.Status != History::ImageLoadStatus::Loaded)
            return Fail(CliBadInput, loaded.Reason);
        readBack = loaded.Image;
        const std::vector<SettingDifference> wrong =
            History::NamesFor(Settings, RecordNaming().CalibrateOption, meant, readBack).Differences(meant, readBack);
        Line(QStringLiteral("The device holds other settings than were written: the image read back (%1) differs "
                            "from the image written (%2):")
                 .arg(record->ReadBack, record->Image));
        for (const QString& line : DifferenceLines(wrong, QStringLiteral("written"), QStringLiteral("read back")))
            Line(line);
        if (Options.Json)
            Document.insert(QStringLiteral("readBackDifferences"),
                            DifferencesJson(wrong, QStringLiteral("written"), QStringLiteral("read back")));
    }
    const std::optional<History::Record> previous =
        record->Image.isEmpty() ? std::nullopt : PreviousOfDevice(*log, *record);
    if (!LogReadThrough(*log))
        return CliBadInput;
    if (record->Image.isEmpty() || !previous) {
        Line(record->Image.isEmpty() ? QStringLiteral("This record keeps no image.")
                                     : QStringLiteral("No earlier record of this device keeps an image."));
        return CliOk;
    }
    ImageWords before{}, after{};
    if (!RecordImage(*previous, before) || !RecordImage(*record, after))
        return CliBadInput;
    const QString from = QStringLiteral("record %1").arg(previous->Number);
    const QString to = QStringLiteral("record %1").arg(record->Number);
    const std::vector<SettingDifference> differences =
        History::NamesFor(Settings, RecordNaming().CalibrateOption, before, after).Differences(before, after);
    Line(differences.empty() ? QStringLiteral("The same settings as %1 (%2) of this device.").arg(from, previous->Local)
                             : QStringLiteral("Differences from %1 (%2) of this device:").arg(from, previous->Local));
    for (const QString& difference : DifferenceLines(differences, from, to))
        Line(difference);
    if (Options.Json) {
        Document.insert(QStringLiteral("previous"), previous->Number);
        Document.insert(QStringLiteral("differences"), DifferencesJson(differences, from, to));
    }
    return CliOk;
}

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
#include "workbench/HistoryView.h"

// An empty result means the INI path is not known; LoadRecords turns that into an error before it
// reads anything.
QString Cli::HistoryFolder() const
{
    // An INI file named without a folder is in the current one.
    if (IniPath.isEmpty())
        return {};
    // A bare name such as "unit.ini" goes in as "./unit.ini", so the path always has a folder
    // part; a path with a slash is passed as it is.
    return History::FolderForIni(IniPath.contains(u'/') ? IniPath : QStringLiteral("./") + IniPath);
}

// Made on first use and then kept, so that the Prepare call in ReadDevice and the later Append in
// KeepRecord reach the same log object. The folder is taken at that first call; a later change of
// IniPath would not move the log.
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

// A record number as the user gave it; 0 when it is none.
int RecordNumber(const QString& text, int count)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    // With 12 records "12" gives 12, while "0", "13" and "abc" give 0.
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
                WriteOut(DocumentStream.Element(Workbench::RecordFields(record)));
            } else {
                Line(Workbench::RecordSummary(record, shown));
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
    // The record whole, then its differences from the previous record of
    // the same device that keeps an image.
    const Workbench::DetailsOutcome details =
        Workbench::RecordDetails(*log, HistoryFolder(), found, {Settings, RecordNaming().CalibrateOption});
    for (const QString& line : details.Lines)
        Line(line);
    if (details.Status != Workbench::DetailsStatus::Shown)
        return Fail(CliBadInput, details.Reason);
    if (Options.Json) {
        Document.insert(QStringLiteral("record"), details.Fields);
        if (details.ReadBackDiffers)
            Document.insert(
                QStringLiteral("readBackDifferences"),
                DifferencesJson(details.ReadBackDifferences, QStringLiteral("written"), QStringLiteral("read back")));
        if (details.Previous > 0) {
            Document.insert(QStringLiteral("previous"), details.Previous);
            Document.insert(QStringLiteral("differences"),
                            DifferencesJson(details.Differences, details.PreviousSource, details.RecordSource));
        }
    }
    return CliOk;
}

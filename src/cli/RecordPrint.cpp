// record: the commissioning record of a write as PDF (its pages as
// Workbench::CommissioningRecord makes them, the same as the window's).
#include "cli/Cli.h"

#include <QJsonObject>

#include "cli/ImagePrint.h"
#include "cli/OutputTargets.h"
#include "cli/SettingsOutput.h"
#include "io/FilePaths.h"
#include "workbench/RecordPages.h"

int Cli::PrintRecord()
{
    const QString refusal =
        ProjectOutputRefusal(Options.Output, {HistoryFolder() + QLatin1String(History::LogFileName)});
    if (!refusal.isEmpty())
        return Fail(CliBadInput, QStringLiteral("%1 is not written: %2").arg(DisplayPath(Options.Output), refusal));
    // Read from the log's end as far back as the choices need.
    const std::unique_ptr<History::LogReader> log = OpenHistory();
    if (!log)
        return CliBadInput;
    // The records named, each told when there is none such.
    int named[2] = {0, 0};
    const QString* numbers[2] = {&Options.AsLeft, &Options.AsFound};
    for (int at = 0; at < 2; ++at) {
        History::Record record;
        if (!numbers[at]->isEmpty() && !FindRecord(*log, *numbers[at], record))
            return CliBadInput;
        named[at] = record.Number;
    }
    const Workbench::CommissioningOutcome made =
        Workbench::CommissioningRecord(*log, HistoryFolder(), Settings, RecordNaming().CalibrateOption,
                                       {named[0], named[1], Options.By, Options.Note});
    if (made.Status != Workbench::CommissioningStatus::Made)
        return Fail(CliBadInput, made.Reason);
    QString error;
    if (!PrintRecordToPdf(Settings, made.Image, made.Footer, made.Lines, Options.Output, &error))
        return Fail(CliBadInput, error);
    const History::Record& asLeft = *made.AsLeft;
    if (Options.Json) {
        Document.insert(QStringLiteral("pdf"), DisplayPath(Options.Output));
        Document.insert(QStringLiteral("asLeft"), asLeft.Number);
        Document.insert(QStringLiteral("asFound"), made.AsFound ? QJsonValue(made.AsFound->Number) : QJsonValue());
        Document.insert(QStringLiteral("differences"),
                        made.AsFound
                            ? DifferencesJson(made.Differences, QStringLiteral("as found"), QStringLiteral("as left"))
                            : QJsonArray());
    }
    OutcomeLine(QStringLiteral("The record of %1 %2 (record %3) is in %4")
                    .arg(asLeft.Operation, asLeft.Local)
                    .arg(asLeft.Number)
                    .arg(DisplayPath(Options.Output)));
    return CliOk;
}

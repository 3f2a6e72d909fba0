/*
 * Turns records of the transfer history into text and JSON fields. RecordDetails ties the helpers
 * together: it lists the fields, compares the written image with the one read back where their
 * hashes differ, then looks up the device's previous image and compares that with the record's
 * own. Its outcome is filled step by step, so a failure on the way still returns the lines
 * gathered before it.
 */
#include "workbench/HistoryView.h"

#include <QJsonDocument>

#include "history/RecordChoice.h"
#include "history/TransferRecords.h"

namespace Workbench
{

QString RecordSummary(const History::Record& record, const QString& outcome)
{
    // The number goes in first and the six texts in one call, which fills their places in a single
    // pass: a description holding "%2" is shown as it stands.
    QString line = QStringLiteral("%1  %2  %3  %4 (%5)  %6  \"%7\"")
                       .arg(record.Number)
                       .arg(record.Local, record.Operation, record.Port, record.Device, outcome, record.Description);
    if (!record.ProjectFile.isEmpty())
        line += QStringLiteral("  ") + record.ProjectFile;
    return line;
}

QJsonObject RecordFields(const History::Record& record)
{
    QJsonObject object = QJsonDocument::fromJson(History::RecordLine(record)).object();
    object.insert(QStringLiteral("number"), record.Number);
    return object;
}

QStringList FieldLines(const QJsonObject& fields)
{
    QStringList lines;
    // QJsonObject keeps its keys sorted by name, so the order has to come from RecordKeys. A key
    // of `fields` that is not in that list gets no line.
    for (const QString& name : History::RecordKeys()) {
        const QJsonValue value = fields.value(name);
        // toInt gives 0 for a number that is not whole: 12 shows as "12", 1.5 as "0". A missing
        // key leaves nothing after the colon.
        lines << QStringLiteral("%1: %2").arg(name,
                                              value.isDouble() ? QString::number(value.toInt()) : value.toString());
    }
    return lines;
}

std::optional<History::Record> PreviousOfDevice(History::RecordSource& records, const History::Record& record)
{
    std::optional<History::Record> previous;
    records.Backward(
        [&](const History::Record& earlier) {
            if (History::DeviceOf(earlier) == History::DeviceOf(record) && !earlier.Image.isEmpty() &&
                !History::IsStarted(earlier))
                previous = earlier;
            // True keeps the walk going, false ends it at the first match. Going back from record
            // 9, with 8 of another device, 7 only started and 5 fitting, the result is 5.
            return !previous;
        },
        record.Number);
    return previous;
}

QStringList DifferenceTexts(const std::vector<SettingDifference>& differences, const QString& firstSource,
                            const QString& secondSource)
{
    QStringList lines;
    for (const SettingDifference& difference : differences)
        lines << QString::fromStdU16String(
            DifferenceLine(difference, firstSource.toStdU16String(), secondSource.toStdU16String()));
    return lines;
}

DetailsOutcome RecordDetails(History::LogReader& log, const QString& folder, const History::Record& record,
                             const DetailsNaming& naming)
{
    DetailsOutcome out;
    // Returns a copy of `out`, with the fields and lines so far. Callers may pass out.Reason
    // itself, which then stays as it is.
    const auto fail = [&](const QString& reason) {
        out.Status = DetailsStatus::Failed;
        out.Reason = reason;
        return out;
    };
    // On failure only out.Reason is set and `words` keeps its zeros, so each caller must leave
    // through `fail`.
    const auto image = [&](const History::Record& of, ImageWords& words) {
        const History::ImageLoadOutcome loaded = History::LoadImage(folder, of);
        if (loaded.Status != History::ImageLoadStatus::Loaded) {
            out.Reason = loaded.Reason;
            return false;
        }
        words = loaded.Image;
        return true;
    };
    out.Fields = RecordFields(record);
    // Must come before FieldLines, which takes its values from out.Fields.
    out.Fields.insert(QStringLiteral("outcome"), History::ShownOutcome(log, record));
    out.Lines << QStringLiteral("record %1").arg(record.Number) << FieldLines(out.Fields);
    // A write whose verify read back other words than it wrote: both.
    if (!record.ReadBackSha256.isEmpty() && record.ReadBackSha256 != record.Sha256) {
        ImageWords meant{}, readBack{};
        if (!image(record, meant))
            return fail(out.Reason);
        const History::ImageLoadOutcome loaded = History::LoadReadBack(folder, record);
        if (loaded.Status != History::ImageLoadStatus::Loaded)
            return fail(loaded.Reason);
        readBack = loaded.Image;
        // Set only after both images have loaded: if either fails, the flag stays false although
        // the hashes differ.
        out.ReadBackDiffers = true;
        out.ReadBackDifferences =
            History::NamesFor(naming.Settings, naming.CalibrateOption, meant, readBack).Differences(meant, readBack);
        out.Lines << QStringLiteral("The device holds other settings than were written: the image read back (%1) "
                                    "differs from the image written (%2):")
                         .arg(record.ReadBack, record.Image);
        out.Lines << DifferenceTexts(out.ReadBackDifferences, QStringLiteral("written"), QStringLiteral("read back"));
    }
    const std::optional<History::Record> previous =
        record.Image.isEmpty() ? std::nullopt : PreviousOfDevice(log, record);
    // An empty `previous` can also mean that the log could not be read. Without this check first,
    // such a failure would be shown as "No earlier record".
    if (!log.Reason().isEmpty())
        return fail(log.Reason());
    if (record.Image.isEmpty() || !previous) {
        out.Lines << (record.Image.isEmpty() ? QStringLiteral("This record keeps no image.")
                                             : QStringLiteral("No earlier record of this device keeps an image."));
        // Having nothing to compare with is a complete answer, not a failure; Previous stays 0.
        out.Status = DetailsStatus::Shown;
        return out;
    }
    ImageWords before{}, after{};
    if (!image(*previous, before) || !image(record, after))
        return fail(out.Reason);
    // Filled in only once both images are there, so a failed load leaves Previous at 0.
    out.Previous = previous->Number;
    out.PreviousSource = QStringLiteral("record %1").arg(previous->Number);
    out.RecordSource = QStringLiteral("record %1").arg(record.Number);
    out.Differences =
        History::NamesFor(naming.Settings, naming.CalibrateOption, before, after).Differences(before, after);
    out.Lines
        << (out.Differences.empty()
                ? QStringLiteral("The same settings as %1 (%2) of this device.")
                      .arg(out.PreviousSource, previous->Local)
                : QStringLiteral("Differences from %1 (%2) of this device:").arg(out.PreviousSource, previous->Local));
    out.Lines << DifferenceTexts(out.Differences, out.PreviousSource, out.RecordSource);
    out.Status = DetailsStatus::Shown;
    return out;
}

} // namespace Workbench

/*
 * Picks records out of a history by walking it through a RecordSource: the write a report can rest
 * on, the read made before it, and a write that began without a recorded outcome. A write may
 * appear as two records, a started one and a later one sharing its Id, so most walks here must
 * pair them and depend on the order in which records arrive. Same-device tests compare DeviceOf of
 * both records. The choosers answer with a status, and with either the record or a sentence saying
 * why there is none.
 */
#include "history/RecordChoice.h"

#include <QSet>

namespace History
{
namespace
{

bool IsWrite(const Record& record)
{
    return record.Operation == QLatin1String("write");
}

// A read or a verify that keeps the device's image.
bool ReadsDevice(const Record& record)
{
    return (record.Operation == QLatin1String("read") || record.Operation == QLatin1String("verify")) &&
           !record.Image.isEmpty();
}

// The newest record older than record `before` that `wanted` accepts.
std::optional<Record> NewestBefore(RecordSource& records, int before, const std::function<bool(const Record&)>& wanted)
{
    std::optional<Record> found;
    records.Backward(
        [&](const Record& record) {
            if (wanted(record))
                found = record;
            // The walk runs newest first, so stopping at the first match is what makes it the
            // newest one.
            return !found;
        },
        before);
    return found;
}

QString StartedShown(int outcome)
{
    return QStringLiteral("started; its outcome is record %1").arg(outcome);
}

ChoiceOutcome Chosen(const Record& record)
{
    return {ChoiceStatus::Chosen, record, {}};
}

ChoiceOutcome Refused(const QString& reason)
{
    return {ChoiceStatus::Refused, std::nullopt, reason};
}

} // namespace

// ById wins over Device whenever it is set. The two are not mixed: a record with a ById is matched
// on that string alone, even if its Device equals another record's.
QString DeviceOf(const Record& record)
{
    return record.ById.isEmpty() ? record.Device : record.ById;
}

bool IsStarted(const Record& record)
{
    return IsWrite(record) && record.Outcome == QLatin1String(StartedOutcome);
}

// Walks forward from just after the started record and stops at the first record with its Id that
// is not itself a started write. With record 7 started and record 9 carrying the same Id and a
// final outcome, the answer is 9.
std::optional<Record> OutcomeOf(RecordSource& records, const Record& started)
{
    // Without an Id there is nothing to pair on: an empty Id would match the next record that also
    // has none.
    if (started.Id.isEmpty())
        return std::nullopt;
    std::optional<Record> outcome;
    records.Forward(
        [&](const Record& record) {
            if (record.Id == started.Id && !IsStarted(record))
                outcome = record;
            return !outcome;
        },
        started.Number);
    return outcome;
}

bool Finished(RecordSource& records, const Record& started)
{
    return OutcomeOf(records, started).has_value();
}

QString ShownOutcome(RecordSource& records, const Record& record)
{
    if (!IsStarted(record))
        return record.Outcome;
    if (const std::optional<Record> outcome = OutcomeOf(records, record))
        return StartedShown(outcome->Number);
    return QLatin1String(UnfinishedOutcome);
}

// The read-back hash counts only when there is one: an empty one passes, one that differs from
// Sha256 does not.
bool Certifies(const Record& record)
{
    return IsWrite(record) && record.Outcome == QLatin1String(VerifiedOutcome) && !record.Image.isEmpty() &&
           (record.ReadBackSha256.isEmpty() || record.ReadBackSha256 == record.Sha256);
}

// A `named` above 0 asks for that record; otherwise the write is searched for. Either way it must
// then pass Certifies. An unsuitable latest write is refused with its reason rather than replaced
// by an older, verified one.
ChoiceOutcome ChooseAsLeft(RecordSource& records, int named)
{
    std::optional<Record> write;
    if (named > 0) {
        write = records.Find(named);
        if (!write)
            return {ChoiceStatus::None, std::nullopt, QStringLiteral("There is no record %1").arg(named)};
        if (!IsWrite(*write))
            return Refused(QStringLiteral("Record %1 is a %2, not a write: a record is made of a write")
                               .arg(write->Number)
                               .arg(write->Operation));
    } else {
        // The latest write on the device of the latest record, finished or
        // not. Newest first, a write's outcome comes before its started
        // record: the ids of the outcomes met tell a started write that
        // finished.
        std::optional<Record> latest;
        // Ids of finished writes on any device, kept until a started record on the latest record's
        // device claims them.
        QSet<QString> outcomes;
        records.Backward([&](const Record& record) {
            if (!latest)
                latest = record;
            if (!IsWrite(record))
                return true;
            const bool started = IsStarted(record);
            if (!started && !record.Id.isEmpty())
                outcomes.insert(record.Id);
            // The device test comes first, so remove() runs only for a started write on the right
            // device. It returns true when the outcome was already met, which means this write
            // finished and is passed over.
            if (DeviceOf(record) != DeviceOf(*latest) || (started && outcomes.remove(record.Id)))
                return true;
            write = record;
            return false;
        });
        if (!latest)
            return {ChoiceStatus::None, std::nullopt,
                    QStringLiteral("No transfers are recorded: there is no write to make a record of")};
        if (!write)
            return {ChoiceStatus::None, std::nullopt,
                    QStringLiteral("No write is recorded on %1 (%2), the port of the latest record")
                        .arg(latest->Port, latest->Device)};
    }
    // What follows only decides which refusal to give.
    if (Certifies(*write))
        return Chosen(*write);
    const QString latest =
        named > 0 ? QString() : QStringLiteral(", the latest write on %1 (%2),").arg(write->Port, write->Device);
    if (IsStarted(*write)) {
        if (const std::optional<Record> outcome = OutcomeOf(records, *write))
            return Refused(QStringLiteral("Record %1 is the start of a write whose outcome is record %2: name "
                                          "that record")
                               .arg(write->Number)
                               .arg(outcome->Number));
        return Refused(QStringLiteral("Record %1%2 is a write that %3; it is not an as-left record")
                           .arg(write->Number)
                           .arg(latest, QLatin1String(UnfinishedOutcome)));
    }
    if (write->Outcome == QLatin1String(VerifiedOutcome))
        return Refused(QStringLiteral("Record %1%2 was verified, yet what its verify read back is not the image "
                                      "meant; it is not an as-left record")
                           .arg(write->Number)
                           .arg(latest));
    return Refused(QStringLiteral("Record %1%2 is a write that was not verified (%3); it is not an as-left record")
                       .arg(write->Number)
                       .arg(latest, write->Outcome));
}

ChoiceOutcome ChooseAsFound(RecordSource& records, const Record& asLeft, int named)
{
    // A write on the same device that is not `asLeft` itself. The Id test matters because the
    // started record of `asLeft` lies between the read and the outcome: with read 4, start 5 and
    // outcome 6, record 5 must not count as another write. When `asLeft` has no Id, any write on
    // the device counts.
    const auto otherWrite = [&asLeft](const Record& record) {
        return IsWrite(record) && DeviceOf(record) == DeviceOf(asLeft) &&
               (asLeft.Id.isEmpty() || record.Id != asLeft.Id);
    };
    if (named == 0) {
        // The write's own as-found: the read it names, made just before
        // it; an earlier write to the device ends the look.
        const std::optional<Record> read =
            asLeft.AsFound.isEmpty() ? std::nullopt : NewestBefore(records, asLeft.Number, [&](const Record& record) {
                return record.Id == asLeft.AsFound || otherWrite(record);
            });
        // The walk stops at either the read or another write, so the Id is tested again to tell
        // which it was. The read must also keep an image and be from the same device.
        if (read && read->Id == asLeft.AsFound && ReadsDevice(*read) && DeviceOf(*read) == DeviceOf(asLeft))
            return Chosen(*read);
        return {ChoiceStatus::None, std::nullopt, QStringLiteral("No as-found was read before this write")};
    }
    const std::optional<Record> namedRecord = records.Find(named);
    if (!namedRecord)
        return {ChoiceStatus::None, std::nullopt, QStringLiteral("There is no record %1").arg(named)};
    const Record& found = *namedRecord;
    const QString cannot =
        QStringLiteral("Record %1 cannot be the as-found of record %2: ").arg(found.Number).arg(asLeft.Number);
    if (!ReadsDevice(found))
        return Refused(cannot + (found.Image.isEmpty()
                                     ? QStringLiteral("it keeps no image (%1)").arg(found.Outcome)
                                     : QStringLiteral("it is a %1, not a read or a verify").arg(found.Operation)));
    if (DeviceOf(found) != DeviceOf(asLeft))
        return Refused(cannot +
                       QStringLiteral("it was made on %1, the write on %2").arg(DeviceOf(found), DeviceOf(asLeft)));
    // This also gives the walk below its bounds: it begins after `found` and ends at `asLeft`.
    if (found.Number >= asLeft.Number)
        return Refused(cannot + QStringLiteral("it was made after the write"));
    // The records between, oldest first: the first write to the device
    // among them is named.
    std::optional<Record> between;
    records.Forward(
        [&](const Record& record) {
            if (record.Number >= asLeft.Number)
                return false;
            if (otherWrite(record))
                between = record;
            return !between;
        },
        found.Number);
    if (between)
        return Refused(cannot + QStringLiteral("record %1, a write to that device, came between").arg(between->Number));
    return Chosen(found);
}

// Gives the nearest earlier write on the same device, either a final record or a start with no
// outcome. For record 6, with a start at 4 and its outcome at 9, record 4 is passed over and the
// search goes on below 4. `before` drops on each turn, so the loop ends.
std::optional<Record> WriteBefore(RecordSource& records, const Record& record)
{
    // A started write that finished is passed over; its outcome may be
    // newer than `record`, so it is looked for from the started record.
    for (int before = record.Number;;) {
        const std::optional<Record> earlier = NewestBefore(records, before, [&record](const Record& candidate) {
            return IsWrite(candidate) && DeviceOf(candidate) == DeviceOf(record);
        });
        if (!earlier || !(IsStarted(*earlier) && Finished(records, *earlier)))
            return earlier;
        before = earlier->Number;
    }
}

UnfinishedScan::UnfinishedScan(QString device, QString exceptId)
    : Device(std::move(device)), ExceptId(std::move(exceptId))
{
}

// Must be fed newest first, and no further once it answers Decided. A read or verify that keeps an
// image settles the matter as much as a write does, so a started write older than it is not
// reported. Records with ExceptId are ignored, but an empty ExceptId excludes nothing.
UnfinishedScan::Step UnfinishedScan::Take(const Record& record)
{
    if (DeviceOf(record) != Device || (!ExceptId.isEmpty() && record.Id == ExceptId))
        return Step::Going;
    if (ReadsDevice(record))
        return Step::Decided;
    if (!IsWrite(record))
        return Step::Going;
    // Newest first, the outcome of a write comes before its started
    // record: a started record met first is a write that did not finish.
    Unfinished = IsStarted(record);
    return Step::Decided;
}

// `records` is oldest first, hence the walk from its end. `at` is one past the record looked at,
// so the unsigned index never drops below zero. The result points into `records` and lasts only as
// long as its elements stay in place.
const Record* UnfinishedWriteOn(const std::vector<Record>& records, const QString& device, const QString& exceptId)
{
    UnfinishedScan scan(device, exceptId);
    for (size_t at = records.size(); at > 0; --at)
        if (scan.Take(records[at - 1]) == UnfinishedScan::Step::Decided)
            return scan.Found() ? &records[at - 1] : nullptr;
    return nullptr;
}

// Gives the same texts as ShownOutcome without walking the log for each record. Calls must go
// newest first and include the outcome records: given 9 and then 7 with the same Id, 7 is shown as
// started with its outcome in record 9, but given 7 alone it is shown as unfinished.
QString NewestFirstOutcomes::Shown(const Record& record)
{
    if (!IsStarted(record)) {
        if (IsWrite(record) && !record.Id.isEmpty())
            Outcomes.insert(record.Id, record.Number);
        return record.Outcome;
    }
    const auto outcome = Outcomes.constFind(record.Id);
    if (record.Id.isEmpty() || outcome == Outcomes.cend())
        return QLatin1String(UnfinishedOutcome);
    // Copied out first, since erasing the entry invalidates the iterator.
    const int number = *outcome;
    Outcomes.erase(outcome);
    return StartedShown(number);
}

// The project file's brackets carry their own leading space, so an empty name leaves no gap in the
// sentence.
QString UnfinishedWriteNote(const Record& started)
{
    return QStringLiteral("A write to this device started %1%2 %3.")
        .arg(started.Local,
             started.ProjectFile.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(started.ProjectFile),
             QLatin1String(UnfinishedOutcome));
}

} // namespace History

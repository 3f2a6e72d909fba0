#include "history/RecordChoice.h"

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

const Record* ById(const std::vector<Record>& records, const QString& id, size_t before)
{
    if (id.isEmpty())
        return nullptr;
    for (size_t at = std::min(before, records.size()); at > 0; --at)
        if (records[at - 1].Id == id)
            return &records[at - 1];
    return nullptr;
}

QString StartedShown(int outcome)
{
    return QStringLiteral("started; its outcome is record %1").arg(outcome);
}

ChoiceOutcome Chosen(const Record& record)
{
    return {ChoiceStatus::Chosen, &record, {}};
}

ChoiceOutcome Refused(const QString& reason)
{
    return {ChoiceStatus::Refused, nullptr, reason};
}

} // namespace

QString DeviceOf(const Record& record)
{
    return record.ById.isEmpty() ? record.Device : record.ById;
}

bool IsStarted(const Record& record)
{
    return IsWrite(record) && record.Outcome == QLatin1String(StartedOutcome);
}

const Record* OutcomeOf(const std::vector<Record>& records, const Record& started)
{
    if (started.Id.isEmpty())
        return nullptr;
    for (size_t at = size_t(std::max(started.Number, 0)); at < records.size(); ++at)
        if (records[at].Id == started.Id && !IsStarted(records[at]))
            return &records[at];
    return nullptr;
}

bool Finished(const std::vector<Record>& records, const Record& started)
{
    return OutcomeOf(records, started) != nullptr;
}

QString ShownOutcome(const std::vector<Record>& records, const Record& record)
{
    if (!IsStarted(record))
        return record.Outcome;
    if (const Record* outcome = OutcomeOf(records, record))
        return StartedShown(outcome->Number);
    return QLatin1String(UnfinishedOutcome);
}

bool Certifies(const Record& record)
{
    return IsWrite(record) && record.Outcome == QLatin1String(VerifiedOutcome) && !record.Image.isEmpty() &&
           (record.ReadBackSha256.isEmpty() || record.ReadBackSha256 == record.Sha256);
}

ChoiceOutcome ChooseAsLeft(const std::vector<Record>& records, int named)
{
    const Record* write = nullptr;
    if (named > 0) {
        write = &records[size_t(named - 1)];
        if (!IsWrite(*write))
            return Refused(QStringLiteral("Record %1 is a %2, not a write: a record is made of a write")
                               .arg(write->Number)
                               .arg(write->Operation));
    } else {
        if (records.empty())
            return {ChoiceStatus::None, nullptr,
                    QStringLiteral("No transfers are recorded: there is no write to make a record of")};
        // The latest write on the device of the latest record, finished or not.
        const QString device = DeviceOf(records.back());
        for (size_t at = records.size(); at > 0 && !write; --at) {
            const Record& record = records[at - 1];
            if (IsWrite(record) && DeviceOf(record) == device && !(IsStarted(record) && Finished(records, record)))
                write = &record;
        }
        if (!write)
            return {ChoiceStatus::None, nullptr,
                    QStringLiteral("No write is recorded on %1 (%2), the port of the latest record")
                        .arg(records.back().Port, records.back().Device)};
    }
    if (Certifies(*write))
        return Chosen(*write);
    const QString latest =
        named > 0 ? QString() : QStringLiteral(", the latest write on %1 (%2),").arg(write->Port, write->Device);
    if (IsStarted(*write)) {
        if (const Record* outcome = OutcomeOf(records, *write))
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

ChoiceOutcome ChooseAsFound(const std::vector<Record>& records, const Record& asLeft, int named)
{
    if (named == 0) {
        // The write's own as-found: the read it names, made just before it.
        const Record* read = ById(records, asLeft.AsFound, size_t(asLeft.Number - 1));
        if (read && ReadsDevice(*read) && DeviceOf(*read) == DeviceOf(asLeft))
            return Chosen(*read);
        return {ChoiceStatus::None, nullptr, QStringLiteral("No as-found was read before this write")};
    }
    const Record& found = records[size_t(named - 1)];
    const QString cannot =
        QStringLiteral("Record %1 cannot be the as-found of record %2: ").arg(found.Number).arg(asLeft.Number);
    if (!ReadsDevice(found))
        return Refused(cannot + (found.Image.isEmpty()
                                     ? QStringLiteral("it keeps no image (%1)").arg(found.Outcome)
                                     : QStringLiteral("it is a %1, not a read or a verify").arg(found.Operation)));
    if (DeviceOf(found) != DeviceOf(asLeft))
        return Refused(cannot +
                       QStringLiteral("it was made on %1, the write on %2").arg(DeviceOf(found), DeviceOf(asLeft)));
    if (found.Number >= asLeft.Number)
        return Refused(cannot + QStringLiteral("it was made after the write"));
    for (size_t at = size_t(found.Number); at + 1 < size_t(asLeft.Number); ++at) {
        const Record& between = records[at];
        if (IsWrite(between) && DeviceOf(between) == DeviceOf(asLeft) &&
            (asLeft.Id.isEmpty() || between.Id != asLeft.Id))
            return Refused(cannot +
                           QStringLiteral("record %1, a write to that device, came between").arg(between.Number));
    }
    return Chosen(found);
}

const Record* WriteBefore(const std::vector<Record>& records, const Record& record)
{
    for (size_t at = std::min(size_t(std::max(record.Number - 1, 0)), records.size()); at > 0; --at) {
        const Record& earlier = records[at - 1];
        if (IsWrite(earlier) && DeviceOf(earlier) == DeviceOf(record) &&
            !(IsStarted(earlier) && Finished(records, earlier)))
            return &earlier;
    }
    return nullptr;
}

UnfinishedScan::UnfinishedScan(QString device, QString exceptId)
    : Device(std::move(device)), ExceptId(std::move(exceptId))
{
}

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

const Record* UnfinishedWriteOn(const std::vector<Record>& records, const QString& device, const QString& exceptId)
{
    UnfinishedScan scan(device, exceptId);
    for (size_t at = records.size(); at > 0; --at)
        if (scan.Take(records[at - 1]) == UnfinishedScan::Step::Decided)
            return scan.Found() ? &records[at - 1] : nullptr;
    return nullptr;
}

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
    const int number = *outcome;
    Outcomes.erase(outcome);
    return StartedShown(number);
}

QString UnfinishedWriteNote(const Record& started)
{
    return QStringLiteral("A write to this device started %1%2 %3.")
        .arg(started.Local,
             started.ProjectFile.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(started.ProjectFile),
             QLatin1String(UnfinishedOutcome));
}

} // namespace History

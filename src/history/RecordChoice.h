// Which records a commissioning record may name, and what the journal of
// the writes says, as pure functions over the records of a history (a
// RecordSource, read only as far as each needs): the as-left write, its
// as-found read, the writes that did not finish. The unit tells no serial
// number, so "the device" of a record is the serial adapter it was made
// through: its /dev/serial/by-id/ name, else its device path. Qt Core.
#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

#include "history/History.h"

namespace History
{

// What a started write that no outcome record follows is shown as.
inline constexpr char UnfinishedOutcome[] = "did not finish: the device may hold part of it";

// The device a record was made on: its stable name where it has one.
QString DeviceOf(const Record& record);

// Whether `record` is a write's started record.
bool IsStarted(const Record& record);
// The record of a started write's outcome (after it, of its id), looked
// for from the started record on; none when none follows: the write did
// not finish.
std::optional<Record> OutcomeOf(RecordSource& records, const Record& started);
bool Finished(RecordSource& records, const Record& started);
// The outcome as `history` and `record` show it: a started write that did
// not finish as UnfinishedOutcome, one that did as "started; its outcome
// is record N", any other as recorded.
QString ShownOutcome(RecordSource& records, const Record& record);

// Whether a write's record certifies the write: written and verified, and
// what its verify read back is the image meant.
bool Certifies(const Record& record);

enum class ChoiceStatus {
    Chosen, // Chosen names the record
    None,   // there is no such record; Reason says so in words
    Refused // the record named may not be taken; Reason says why
};

struct ChoiceOutcome {
    ChoiceStatus Status = ChoiceStatus::None;
    std::optional<Record> Chosen;
    QString Reason;
};

// The as-left write of a commissioning record: `named` (a record number,
// 0 for none) when it is a write that certifies itself; without one the
// latest write on the device of the latest record, when that write
// certifies itself. Refused otherwise, with the write's outcome. Read from
// the newest record back to that write.
ChoiceOutcome ChooseAsLeft(RecordSource& records, int named);

// The as-found of the as-left write `asLeft`: `named` (0 for none) when it
// is a read or a verify of the same device, keeping an image, made before
// the write with no write to that device between; without one the write's
// own as-found read (the read that was made just before it, looked for
// back to the device's write before), else none.
ChoiceOutcome ChooseAsFound(RecordSource& records, const Record& asLeft, int named);

// The latest write on the device of `record` before it (a write's outcome,
// or a started write that did not finish); none when there is none.
std::optional<Record> WriteBefore(RecordSource& records, const Record& record);

// The latest started write on `device` that did not finish, when no read
// or verify of that device has come after it (leaving out the record of
// id `exceptId`, the read being told about it); null otherwise.
const Record* UnfinishedWriteOn(const std::vector<Record>& records, const QString& device, const QString& exceptId);

// The same choice made on the records newest first, one at a time, so
// that a reader of the log's end stops as soon as it is made: Take()
// returns Decided once a record settles it, Found() then tells whether
// that record is a started write that did not finish.
class UnfinishedScan
{
  public:
    enum class Step { Going, Decided };
    UnfinishedScan(QString device, QString exceptId);
    Step Take(const Record& record);
    bool Found() const { return Unfinished; }

  private:
    QString Device;
    QString ExceptId;
    bool Unfinished = false;
};

// ShownOutcome for records given newest first, one at a time, as a
// reader of the log's end lists them: the outcome of a write comes before
// its started record, so the ids of the outcomes met are kept until their
// started record is met, and no more of the log is held.
class NewestFirstOutcomes
{
  public:
    QString Shown(const Record& record);

  private:
    QHash<QString, int> Outcomes; // id -> the number of its outcome record
};

// What a read's details say of such a write.
QString UnfinishedWriteNote(const Record& started);

} // namespace History

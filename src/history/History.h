// The transfer history: one record for each Read, Write and verify of the
// window and of the command line, kept in the folder `history/` beside the
// INI file the program uses (so per-user or portable exactly as the INI
// file is). Qt Core.
//
// history/history.jsonl holds one record a line: a JSON object in UTF-8,
// its number first ("number", 1 for the oldest), then its keys in the
// order of Record below, no new line inside, the line ended by "\n".
// Records are never rewritten. A record is appended with one write() of
// the whole line on a descriptor opened with O_APPEND while the program
// holds the log locked (flock), then fdatasync(); the lock lets the
// appending program take the number after the newest record's, and lets
// it cut the file back to its length before (ftruncate) when the write
// came short or failed, or the data did not reach the disk: the log holds
// whole records only, and a record told as not kept is never read back.
// What a program killed while it wrote leaves is read as LogReader.h
// says: whole records only, the rest skipped and counted.
//
// The image of a transfer is kept first, as a project file of its own,
// history/<UTC yyyyMMddTHHmmssZ>-<pid>-<n>.DHX (the program's project
// records, io/SafeFile's temporary file and rename, never replacing an
// entry); only then is the record line that names it appended. The first
// append of a run removes the temporary files of image writes that a
// killed program left (<image name>.XXXXXX, of a process that is gone or
// older than an hour).
//
// A write is journalled: a record of outcome "started" is appended before
// its first block, and the record of its outcome after its verify, both
// with the same "id"; a started write that no record of its id follows
// did not finish (the program was killed, the power failed), and the
// device may hold part of it. A write's record keeps the image meant and,
// when its verify read every word back, the digest of what was read back
// ("readBackSha256"), and that image itself where it differs
// ("readBack").
//
// The SHA-256 of an image is taken over its 256 bytes as the project
// file's data records store them: word 0 to word 127, each word low byte
// first, erased words (0xFFFF) included as FF FF. It is written as 64
// lower-case hexadecimal digits.
//
// Keeping a record never decides a transfer: a failure comes back in the
// outcome, for the program to tell once.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "core/model/ImageWords.h"
#include "core/model/SettingNames.h"

namespace History
{

inline constexpr char FolderName[] = "history";
inline constexpr char LogFileName[] = "history.jsonl";
inline constexpr char ByIdFolder[] = "/dev/serial/by-id";

// One record, in the order its keys are written (the JSON key in front).
struct Record {
    QString Local;       // "local": local time, ISO 8601 with its offset ("2026-12-25T18:16:45+01:00")
    QString Utc;         // "utc": the same instant in UTC ("2026-12-25T17:16:45Z")
    QString User;        // "user": the login name of the process's user
    QString Host;        // "host": the host name
    QString Program;     // "program": "mvq40-setup" or "mvq40-cli"
    QString Version;     // "version": the program's version
    QString Port;        // "port": the COM name, or the device path named directly
    QString Device;      // "device": the device path the port stood for
    QString ById;        // "byId": the /dev/serial/by-id/ link to that device; empty when none
    int UnitVersion = 0; // "unitVersion": the unit's software version; 0 when not identified
    QString Operation;   // "operation": "read", "write" or "verify"
    QString ProjectFile; // "projectFile": the project file involved; empty when none
    QString Description; // "description": the description of the image (or of the project)
    QString Outcome;     // "outcome": "read", "written and verified", "verified", "n verify errors: ...", "failed: ..."
    QString Sha256;      // "sha256": of the image (see above); empty when there is none
    QString Image;       // "image": the image's file name in the history folder; empty when none
    QString Id;          // "id": the transfer's own name, the same in a write's started and outcome records
    QString AsFound;     // "asFound": of a write, the id of the read of the device just before it; empty when none
    QString ReadBackSha256; // "readBackSha256": of a write, the digest of the image its verify read back
    QString ReadBack;       // "readBack": that image's file name, when it differs from the image meant

    // "number": the record's place in the log, 1 for the oldest; given by
    // Log::Append, written first in the line when it is above 0.
    int Number = 0;
};

// What the program knows of a transfer when it ends.
struct Transfer {
    QString Program;
    QString Version;
    QString Port;
    QString Device;
    int UnitVersion = 0;
    QString Operation;
    QString ProjectFile;
    // Empty: the description of the image, when there is one.
    QString Description;
    QString Outcome;
    // The image read, written or compared; none for a read that failed.
    std::optional<ImageWords> Image;
    // Empty: the Log names the transfer itself (AppendOutcome's Written.Id).
    QString Id;
    QString AsFound;
    // Of a write whose verify read every word back: what it read.
    std::optional<ImageWords> ReadBack;
};

// The outcome words of a write's first record, appended before its first
// block.
inline constexpr char StartedOutcome[] = "started";
// The outcome words of a write whose every word was read back equal.
inline constexpr char VerifiedOutcome[] = "written and verified";

// A message of the window on one line: its line ends and padding dropped.
QString OneLine(const QString& message);
// The outcome words of a failed transfer: "failed: " and the message on
// one line.
QString FailedOutcome(const QString& message);

// The outcome words of a write whose verify found errors: "n verify
// errors: " and the settings of the wrong words by name, with the value
// meant (from `meant`: "written", or the project file a verify compared)
// and the value read back (from "device"), separated by "; ".
QString VerifyErrorsOutcome(int errors, const std::vector<SettingDifference>& wrong,
                            const QString& meant = QStringLiteral("written"));

// The outcome words of a write: "written and verified"; the verify errors
// (VerifyErrorsOutcome) when every block was written and read back
// (`completed`) but some differed; else failed with `message`.
QString WriteOutcome(bool completed, bool verified, int verifyErrors, const std::vector<SettingDifference>& wrong,
                     const QString& message);

// The 256 bytes of the image the SHA-256 is taken over, and the digest.
QByteArray ImageBytes(const ImageWords& image);
QString Sha256Of(const ImageWords& image);

// The history folder for an INI file's path: its folder's "history/";
// empty when the path names no folder (a Log on it keeps nothing).
QString FolderForIni(const QString& iniPath);

// The record line for a record (without its "\n").
QByteArray RecordLine(const Record& record);
// The keys of a record line in the order they are written, the record's
// number (which leads the line) left out.
QStringList RecordKeys();

// The record one line holds (without its "\n"); none when the line is not
// a JSON object. Every reader of the log takes its records through this.
std::optional<Record> RecordFromLine(QByteArrayView line);

enum class AppendStatus {
    Appended, // the image file and the line are on the disk
    Failed,   // Reason says why; nothing half is left behind
};

struct AppendOutcome {
    AppendStatus Status = AppendStatus::Failed;
    Record Written;    // the record as appended (or as it would have been)
    QString LogPath;   // history/history.jsonl
    QString ImagePath; // the image file; empty when the transfer had none
    QString Reason;    // for Failed: what went wrong, for the user
    // For Failed: this is the first failure of the Log, the one to tell.
    bool FirstFailure = false;
};

// The history of one program run.
class Log
{
  public:
    // `folder`: the history folder, ending with "/" (FolderForIni);
    // `byIdFolder`: where the stable names of serial devices are.
    explicit Log(QString folder, QString byIdFolder = QString::fromLatin1(ByIdFolder));

    // Keeps the image (when there is one) and appends the record. The
    // folder is made (0700) when it is missing; a `history` that is not a
    // folder of its own (a file, a FIFO, a link) is refused.
    AppendOutcome Append(const Transfer& transfer);
    // A new id for a transfer, unique across programs and hosts: the UTC
    // time, the process, a count of the process's ids and the host.
    QString NewId();
    const QString& Folder() const { return Directory; }
    // Looks up beforehand what a record of a transfer on `device` names of
    // the user, the host and the device, and the local time's rules: done
    // while a transfer waits anyway, they are no part of its end.
    void Prepare(const QString& device);

  private:
    QString Directory;
    QString ById;
    struct Prepared {
        QString Device, User, Host, ById;
    };
    std::optional<Prepared> Known;
    // Writes an image as a new file of the folder.
    struct ImageKeepOutcome;
    ImageKeepOutcome KeepImage(const ImageWords& image, const QString& stem);
    int Images = 0;
    bool Failed = false;
    bool Tidied = false; // the stale temporaries are removed
};

// For a box's details and the command line: where the record went
// ("The record of this read is in PATH,\nits image in PATH.": a line for each
// path, so that the details of a box stay narrow) or why none
// was kept ("No record of this read was kept: REASON.").
QString RecordNote(const AppendOutcome& outcome);
// The one line a program run gives about a history it cannot keep.
QString FailureLine(const AppendOutcome& outcome);

// The /dev/serial/by-id/ link (in `byIdFolder`) that leads to the same
// device as `device`; `device` itself when it is such a link; empty when
// none does.
QString ByIdNameOf(const QString& device, const QString& byIdFolder = QString::fromLatin1(ByIdFolder));

// The records of a history as a reader of them asks for them, so that it
// reads what it needs and no more (LogReader reads them from the log;
// RecordList holds a few in memory). Each call gives records of one
// number once, in the order it says; false when the records could not be
// read.
class RecordSource
{
  public:
    virtual ~RecordSource() = default;
    // The number of the newest record; 0 when there is none.
    virtual int Newest() = 0;
    // Record `number`; none when there is no such record.
    virtual std::optional<Record> Find(int number) = 0;
    // The records older than record `before` (every record for 0), newest
    // first, to `take` until it returns false.
    virtual bool Backward(const std::function<bool(const Record&)>& take, int before = 0) = 0;
    // The records newer than record `after` (every record for 0), oldest
    // first, to `take` until it returns false.
    virtual bool Forward(const std::function<bool(const Record&)>& take, int after = 0) = 0;
};

// Records held in memory, oldest first, each with its number.
class RecordList : public RecordSource
{
  public:
    explicit RecordList(std::vector<Record> records) : Records(std::move(records)) {}
    int Newest() override;
    std::optional<Record> Find(int number) override;
    bool Backward(const std::function<bool(const Record&)>& take, int before = 0) override;
    bool Forward(const std::function<bool(const Record&)>& take, int after = 0) override;

  private:
    std::vector<Record> Records;
};

struct ReadOutcome {
    bool Read = false;       // false: Reason says why (a missing log is read: no records)
    std::vector<Record> All; // oldest first, numbered from 1
    int Skipped = 0;         // lines that were not whole records
    QString Reason;
};

// Every record of the history folder, read as a stream (LogReader). Its
// memory grows with the log: a reader of a few records takes them from a
// LogReader instead.
ReadOutcome ReadRecords(const QString& folder);

// What loading a record's image came to.
enum class ImageLoadStatus {
    Loaded,     // Image holds it
    NoImage,    // the record names none (or no name of the history folder)
    Unreadable, // its file is missing, damaged or no project file (Reason)
    Differs,    // its file is not the image the record's SHA-256 gives
};

struct ImageLoadOutcome {
    ImageLoadStatus Status = ImageLoadStatus::NoImage;
    ImageWords Image{};
    // For all but Loaded: what went wrong, for the user.
    QString Reason;
};

// The image a record names, from the history folder.
ImageLoadOutcome LoadImage(const QString& folder, const Record& record);
// The image a write's verify read back (the image meant when the record
// says they are the same), with the same checks.
ImageLoadOutcome LoadReadBack(const QString& folder, const Record& record);

} // namespace History

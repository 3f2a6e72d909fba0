// The transfers of both programs, each one function: a Read of the device
// judged against the saved project of its description, a Write with its
// verify, a Verify of the device against an image, and a read of the device
// for a comparison. Each calls the device session, judges what came back,
// keeps the transfer's records in the history and returns a report: what
// the window shows (its boxes' texts and details, the marks, the screen
// state it takes next) and what the command line words from it. Qt Core, no
// widgets: the caller draws the report.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/model/ImageWords.h"
#include "core/model/SettingNames.h"
#include "core/screen/ScreenStates.h"
#include "history/History.h"
#include "history/TransferRecords.h"
#include "session/DeviceSession.h"
#include "session/ReadVerdict.h"

namespace Workbench
{

// The port of a transfer: its COM name (or the device path, when the user
// named one) for the messages and the records, and the device it opens.
struct Port {
    QString Name;
    QString Device;
};

// A project saved under a description: its image and its file's name.
struct SavedProject {
    ImageWords Image{};
    QString FileName;
};

// How a program keeps the records of its transfers.
struct RecordKeeping {
    // The history, made on first use.
    std::function<History::Log&()> Log;
    // The program and its version, named in each record.
    QString Program;
    QString Version;
    // After each record appended or refused: a history that cannot be kept
    // is told by the program (once, when the outcome says it is the first
    // failure); it never changes the transfer.
    std::function<void(const History::AppendOutcome& kept)> Told;
};

// The kind of message box the window shows for a report.
enum class Box { None, Error, Info };

// The window's boxes after a Read.
namespace ReadTexts
{
extern const QString Blank;              // "The Target setup data is blank   \r\n"
extern const QString Read;               // "All data is read from Target   \r\n"
extern const QString OutOfRange;         // out of range, as the saved project holds it or none
extern const QString OutOfRangeAndOther; // out of range, and not the saved project of its description
extern const QString Different;          // not the saved project of its description
} // namespace ReadTexts

// The window's box after a Write whose every block was read back equal.
extern const QString WrittenText; // "All data is written to target   \r\n"

// The parts of a box's details that hold something, a blank line between
// each two.
QString JoinDetails(const QStringList& parts);

// When a Read's record is kept.
enum class ReadRecording {
    // Once the read is judged: the record names the saved project the
    // device holds.
    AfterVerdict,
    // In the pause that ends a complete read, after the caller's
    // finishing: it adds nothing to the read's time. A read that failed is
    // kept once it is over.
    InFinalPause,
    // A complete read's record is left to the caller (ReadReport::Unkept),
    // who completes it and keeps it (Transfers::Keep); a read that failed
    // is kept once it is over.
    ByCaller,
};

struct ReadInputs {
    ReadRecording Recording = ReadRecording::AfterVerdict;
    // The read as the session returned it, the port closed: the caller
    // takes its words in and says whether the settings they hold are out
    // of range, as its setting rules find them. Runs for every read.
    std::function<bool(const Session::ReadResult& read)> Taken;
    // The project saved under the description read, when there is one.
    // Runs once, for a read that got every word.
    std::function<std::optional<SavedProject>(const QString& description)> SavedProjectOf;
};

struct ReadReport {
    Session::ReadResult Read;
    // Every word read and the port held to the last block: the read is
    // judged. Otherwise its failure's box was shown at its moment
    // (Callbacks::failed) and nothing else is shown.
    bool Judged = false;
    Session::ReadFindings Findings;
    // The description read (decoded), and the saved project under it.
    QString Description;
    std::optional<SavedProject> Saved;
    // The box, and the details that follow the marks (the settings that
    // differ from the saved project or are out of range, which the window
    // words as it marks them): what the device holds of the saved
    // projects, the note about an unfinished write, the record's note.
    Box Shown = Box::None;
    QString Text;
    QString Details;
    // The marks are made (every judged read but a blank one); `Same`: the
    // device holds the saved project unchanged, so only values out of range
    // are marked.
    bool Marks = false;
    bool Same = false;
    // The screen state the window takes at once, and the one it takes once
    // the box is closed (settings out of range or not the saved project:
    // a new project); `LeavesProject`: the description read stays, as a
    // new project's, the saved project is left. `Restore` (blank): what the
    // window showed before the read is put back, when it has projects to
    // show.
    std::optional<::ScreenState> Screen;
    std::optional<::ScreenState> ScreenAfterBox;
    bool LeavesProject = false;
    bool Restore = false;
    History::AppendOutcome Kept;
    // The record of a complete read left to the caller (ByCaller).
    std::optional<History::Transfer> Unkept;
    // What the details say of the device's latest write when it did not
    // finish (History::UnfinishedWriteNoteFor); empty otherwise.
    QString UnfinishedWrite;
};

struct WriteInputs {
    ImageWords Image{};
    // The project file the image is from; empty when it is no saved file.
    QString ProjectFile;
    // How the outcome's record names the wrong settings.
    History::Naming Naming;
};

struct WriteReport {
    Session::WriteResult Written;
    // The connect failed (no port, the open, no answer, an unknown unit):
    // its box was shown at its moment; the status line shows no unit.
    bool ConnectFailed = false;
    // The words read back mark the data view (Written.verifiedWords of
    // them, from word 0) and, with verify errors, the pages (the window
    // words the wrong settings as it marks them).
    bool Marks = false;
    Box Shown = Box::None;
    QString Text;
    // After the marks' words: the record's note, when it was not kept.
    QString Details;
    History::AppendOutcome Kept;
};

// A write that failed after it was connected, as the command line words
// it: the session's message and, when the verify had found errors before
// it fell silent, their count.
QString WriteFailureText(const Session::WriteResult& written);

struct VerifyReport {
    Session::ReadResult Read;
    // Every word read, and the device is not blank.
    bool Compared = false;
    bool Blank = false;
    // The words in which the device differs from the image.
    int WrongWords = 0;
    History::AppendOutcome Kept;
};

// The settings a write of `image` changes on a device that holds
// `asFound`, each with the device's value first and the image's second, in
// the order of the settings; the calibration boxes are named when either
// image shows them.
std::vector<SettingDifference> WriteChanges(const History::Naming& naming, const ImageWords& asFound,
                                            const ImageWords& image);
// "Master / Voltage / Min. limit: -5 % (device) -> -7 % (<imageName>)" for
// each change.
QStringList WriteChangeLines(const std::vector<SettingDifference>& changes, const QString& imageName);

// What a read of the device just before a Write found.
enum class BeforeWriteStatus {
    // Nothing to ask: the device is blank, holds the saved project of the
    // description being written, or holds the image itself.
    Write,
    // The device holds settings that are neither: the user is asked, with
    // the device's description and the settings that will change.
    Ask,
    // The read did not get every word (its failure's box was shown at its
    // moment by Callbacks::failed): nothing is written.
    ReadFailed,
};

struct BeforeWriteInputs {
    ImageWords Image{};
    // The saved project of the description being written, when there is
    // one: a device that holds it loses nothing the folder does not keep.
    std::optional<SavedProject> Saved;
    // How the changes name the settings, and the image's side of them.
    History::Naming Naming;
    QString ImageName;
};

struct BeforeWriteOutcome {
    BeforeWriteStatus Status = BeforeWriteStatus::Write;
    // ReadFailed: the read's message.
    QString Reason;
    // The read, kept in the history (its record names the saved project
    // when the device holds it) and the as-found of the Write that follows.
    ReadReport Found;
    // The device's description (decoded) and the settings the write
    // changes, from the device's value to the image's; none for a blank
    // device.
    QString Description;
    std::vector<SettingDifference> Changes;
    QStringList ChangeLines;
};

class Transfers
{
  public:
    Transfers(Session::DeviceSession& session, RecordKeeping records);

    // Connects, reads the 128 words, closes; then the verdict, the read's
    // record and the report. A judged read is the as-found of a Write on
    // the same device that follows with no other transfer between.
    ReadReport Read(const Port& port, const ReadInputs& inputs, const Session::Callbacks& callbacks);
    // Connects, writes the image, verifies it, closes. The write is
    // journalled: its started record goes in the pause before the first
    // block (before the caller's prepare), its outcome once the verify is
    // over.
    WriteReport Write(const Port& port, const WriteInputs& inputs, const Session::Callbacks& callbacks);
    // Reads the device as a Read does (connects, reads, closes) and keeps
    // its record; then whether a Write of `inputs.Image` that follows needs
    // the user's word first. The read is the as-found of that Write when it
    // follows with no other transfer between.
    BeforeWriteOutcome ReadBeforeWrite(const Port& port, const BeforeWriteInputs& inputs,
                                       const Session::Callbacks& callbacks);
    // Reads the device and compares it, word 0 to word 127, with `file`
    // from `projectFile`; the verify's record. `blankText`: the program's
    // words for a blank device in the record.
    VerifyReport Verify(const Port& port, const ImageWords& file, const QString& projectFile,
                        const History::Naming& naming, const QString& blankText, const Session::Callbacks& callbacks);

    // Appends the record of a transfer on `port`.
    History::AppendOutcome Keep(History::Transfer transfer, const Port& port);
    // The history's next write id.
    QString NewId();
    // The read just before, on `device`, with no other transfer between:
    // its record's id; empty when there is none. Taken once.
    QString TakeAsFound(const QString& device);
    // A read of `device` kept with `id`: the as-found of what follows.
    void SetAsFound(const QString& device, const QString& id);

  private:
    Session::DeviceSession& Session;
    RecordKeeping Records;
    QString AsFoundDevice;
    QString AsFoundId;
};

} // namespace Workbench

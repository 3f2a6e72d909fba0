// The commands of mvq40-cli on the project files, the printout and the
// device session. Runs under a QCoreApplication (a QGuiApplication on the
// offscreen platform for print).
#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "cli/CliOptions.h"
#include "cli/SettingsOutput.h"
#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "core/model/SettingNames.h"
#include "core/profile/ProfileFile.h"
#include "history/History.h"
#include "history/LogReader.h"
#include "history/TransferRecords.h"
#include "workbench/Transfers.h"

// The exit statuses.
enum CliStatus : int {
    CliOk = 0,
    CliBadInput = 1,   // bad usage or a bad file
    CliLinkFailed = 2, // port, no unit, unsupported version, silence
    CliDifferent = 3,  // differences found or verify errors
    CliBlank = 4,      // the device is blank: nothing read to show or save
};

// What the steps of the device commands come to. The steps word nothing
// themselves: the command formats an outcome that is no success at its
// edge (Cli::Failed), which gives the exit status.
enum class PortChoiceStatus { Chosen, NoneSelected };
struct PortChoiceOutcome {
    PortChoiceStatus Status = PortChoiceStatus::Chosen;
    Workbench::Port Port;
    QString Reason;
};

enum class LinkStatus { Open, NoPortSelected, TraceRefused };
struct LinkOutcome {
    LinkStatus Status = LinkStatus::Open;
    QString Reason;
};

enum class DeviceReadStatus { Read, BadInput, LinkFailed, Blank };
struct DeviceReadOutcome {
    DeviceReadStatus Status = DeviceReadStatus::Read;
    ImageWords Image{};
    QString Reason;
    // LinkFailed: the help for a port that cannot be opened or a unit that
    // did not answer, as the window's box gives it under "Show Details...".
    QString Details;
};

enum class ExpectStatus { Expected, BadInput, NotExpected };
struct ExpectOutcome {
    ExpectStatus Status = ExpectStatus::Expected;
    // What --expect names, as loaded: a project file's image, or a
    // description (IsFile false).
    ImageWords Image{};
    bool IsFile = false;
    QString Reason;
};

class Cli
{
  public:
    explicit Cli(CliOptions options);
    ~Cli();
    // Runs the command; the exit status.
    int Run();

  private:
    int Ports();
    int Identify();
    int Read();
    int Write();
    int Verify();
    int Show();
    int Diff();
    int Print();

    // Settings as data (SettingsData.cpp).
    int Set();
    int Export();
    int Import();
    // The settings changed by "NAME=VALUE" texts, as the window's pages
    // change them, on `image` as the window opens it; false with the
    // message given (`where` leads it: the file or the table's row). With
    // `calibration` the calibration boxes are named whatever the image.
    bool EditSettings(ImageWords& image, const QStringList& assignments, const QString& where,
                      bool calibration = false);
    // Why a change by name was refused, for the message; with --json the
    // names or values it takes go into the document as "valid".
    QString EditRefusal(const struct NamedEdit& edit);
    // The as-found check of write: what --expect names (a project file
    // when there is a file of that name, else a description), loaded
    // before the device is asked.
    ExpectOutcome LoadExpected() const;
    // Whether the device's image is the expected project (every setting
    // the same) or has the expected description; else the refusal, with
    // the settings by which they differ.
    ExpectOutcome DeviceIsExpected(const ImageWords& device, const ExpectOutcome& expected, bool blank);

    // What keeps an image from being saved, as the window's Save refuses
    // it: empty when it may be.
    QString SaveRefusal(const ImageWords& image) const;
    // The names of every setting, the calibration boxes among them, made
    // once (for the checks that look at every setting of many images).
    const ImageNames& AllNames() const;
    mutable std::unique_ptr<ImageNames> NamesWithCalibration;
    // Why a table cannot carry the image: import would give back another
    // (the pages' rules or Save would change it); empty when it can.
    QString CarryRefusal(const ImageWords& image) const;
    // What keeps the image from being saved as `target` beside the other
    // projects of its folder: one of them (other than `target` by its name
    // in any letter case) has its description, as the window's Save
    // refuses it, or has `target`'s name in another letter case. Empty when
    // nothing does.
    QString SaveTargetRefusal(const QString& target, const ImageWords& image);

    // The INI file and what it says; false with the message given when a
    // named INI file cannot be read.
    bool OpenIni();
    // A project file into an image; false with the message given. (This,
    // CalibrationShownFor, ShowSettings and ShowDifferences are shared by
    // the commands: cli/CliOutput.cpp.)
    bool LoadFile(const QString& path, ImageWords& image);
    // "device" or a file, into an image.
    DeviceReadOutcome LoadSource(const QString& source);
    bool CalibrationShownFor(const ImageWords& image) const;
    // The settings of an image by name, as lines or in the document.
    void ShowSettings(const ImageWords& image);
    // The settings in which two images differ, as lines or in the
    // document; CliDifferent when there are any.
    int ShowDifferences(const ImageWords& first, const ImageWords& second, const QString& firstName,
                        const QString& secondName);

    // The device to open and the name to give it in messages.
    PortChoiceOutcome ChoosePort() const;
    // The device a COM name (as in Wire::PortNames) stands for.
    QString ComDevice(std::string_view portName) const;
    // Whether the INI file's [Ports] gives the COM name a device.
    bool MappedInIni(std::string_view portName) const;
    // The port chosen (DevicePath, PortName), the session on it and the trace
    // when asked for.
    LinkOutcome OpenLink();
    // The port of the connection as the transfers name and open it.
    Workbench::Port LinkPort() const;
    // Reads the whole device, its record kept as `recording` says.
    DeviceReadOutcome ReadDevice(Workbench::ReadRecording recording);
    // What a read of the whole device came to: its words, a blank device,
    // or the link's failure.
    DeviceReadOutcome TakeRead(const Session::ReadResult& read);
    // The link failed (`failure`: the connect's, or Silence): the window's
    // message (`message`, else the connect's), with the details its box
    // gives for a port that cannot be opened or a unit that did not answer.
    DeviceReadOutcome LinkFailed(Session::Failure failure, const Session::ConnectResult& connect,
                                 const QString& message) const;
    // An outcome that is no success, told: its message on standard error
    // (and in the JSON document), the details after it; the exit status.
    int Failed(const LinkOutcome& outcome);
    int Failed(const DeviceReadOutcome& outcome);
    int Failed(const ExpectOutcome& outcome);

    // ---- what every command shares (cli/CliOutput.cpp) ---------------------
    // The message for the user on standard error (and in the JSON
    // document), and its status.
    int Fail(int status, const QString& message);
    // Text for standard output; with --json the document is written at the
    // end instead.
    void Line(const QString& text);
    // Line() for the outcome of a command: it is given again on standard
    // error when standard output could not take it.
    void OutcomeLine(const QString& text);
    // Bytes for standard output; the first failure is kept (StdoutFailure).
    void WriteOut(const QByteArray& bytes);
    // The document (with --json), then the outputs that failed: a command
    // that did its work exits CliBadInput when its standard output or its
    // trace could not be written.
    int Finish(int status);

    // ---- the transfer history (cli/HistoryCommands.cpp) ---------------------
    // How the transfers of this run keep their records: a history that
    // cannot be kept is told once on standard error and never changes the
    // command's outcome.
    Workbench::RecordKeeping TransferRecordKeeping();
    // The history this run keeps its records in, made on first use.
    History::Log& RecordLog();
    // How the records of this run name the settings: the catalogue and
    // the INI file's Calibrate.
    History::Naming RecordNaming() const;
    // The record of the read of `read -o`, kept once the file is written
    // or refused (`notSaved`: why not).
    void RecordSavedRead(const QString& notSaved);
    // The note on standard error when the latest write on the device of
    // the read just kept did not finish (History::UnfinishedWriteNoteFor).
    void TellUnfinishedWrite(const QString& note);
    // history: the newest records, or one whole (HistoryCommands.cpp);
    // record: the commissioning record as PDF (RecordPrint.cpp).
    int ShowHistory();
    int PrintRecord();
    // The log of the history folder, opened; null with the message given.
    std::unique_ptr<History::LogReader> OpenHistory();
    // Record number `text` of the log; false with the message given.
    bool FindRecord(History::LogReader& log, const QString& text, History::Record& found);
    // False with the message given when reading the log failed on the way.
    bool LogReadThrough(const History::LogReader& log);
    // The history folder beside the INI file; empty when there is none.
    QString HistoryFolder() const;
    // The image a record keeps; false with the message given.
    bool RecordImage(const History::Record& record, ImageWords& image);
    // The read of `read -o` until the file is written or refused.
    std::optional<History::Transfer> SavedRead;
    std::unique_ptr<History::Log> Records;

    struct Connection;
    CliOptions Options;
    QString IniPath;
    ProfileFile Ini;
    // The port of the connection, as OpenLink chose it: the device's path
    // and the COM name it stands for.
    QString DevicePath;
    QString PortName;
    // The settings and their lists of values, numbers in the user's decimal
    // separator.
    Catalogue Settings;
    ImageWords Defaults{};
    QJsonObject Document;
    // With --json, the array of the document that a command writes out as
    // it makes it (export's projects); Finish() then writes the rest.
    JsonStream DocumentStream;
    // The link, the trace and the device session of a device command.
    std::unique_ptr<struct Connection> Connection;
    QString Outcome;
    QString StdoutFailure; // the system's reason, once a write failed
};

// The message as a terminal shows it: the window's line ends as new lines,
// the blanks that pad a box's lines dropped, control bytes (ESC, BEL, a
// carriage return inside a line) written as the trace writes them, \xNN.
// Its new lines are the message's own: the file names in it come through
// DisplayPath, which writes a name's own new lines as \x0A.
QString TerminalText(const QString& message);

// One line for a terminal: its control bytes, new lines included, as \xNN.
QString TerminalLine(const QString& line);

// The current folder; "." when it cannot be told.
QString CurrentFolder();

// The text in UTF-8 on the stream.
void WriteText(FILE* stream, const QString& text);

// The commands that talk to the device through the session, and the
// serial ports.
#include "cli/Cli.h"
#include "cli/CliConnection.h"

#include <QJsonArray>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "cli/CliSignals.h"

#include "cli/ProjectIo.h"
#include "cli/SettingsOutput.h"
#include "core/model/SettingNames.h"
#include "core/model/SetupImage.h"
#include "core/ports/PortHelp.h"
#include "core/project/ProjectNames.h"
#include "core/text/Cp1252.h"
#include "core/wire/LinkFormat.h"
#include "io/FilePaths.h"
#include "session/DeviceAccess.h"
#include "session/DeviceSession.h"
#include "session/Messages.h"
#include "session/PortNames.h"
#include "session/ReadVerdict.h"
#include "session/SerialLink.h"
#include "session/Trace.h"

using namespace Session;

namespace
{

void Progress(const QString& text)
{
    WriteText(stderr, text);
    std::fflush(stderr);
}

// Progress for a person watching: the target texts and the percentage of
// each pass, on standard error when it is a terminal; nothing otherwise.
Callbacks ProgressCallbacks()
{
    if (!::isatty(STDERR_FILENO))
        return {};
    Callbacks callbacks;
    callbacks.target = [](const QString& status) { Progress(QStringLiteral("\r\x1b[K%1").arg(status)); };
    callbacks.block = [](BlockPass pass, int address) {
        const char* what = pass == BlockPass::Reading   ? "Reading"
                           : pass == BlockPass::Writing ? "Writing"
                                                        : "Verifying";
        const int percent = (address + Wire::BlockWords{}.size()) * 100 / ImageSize;
        Progress(QStringLiteral("\r\x1b[K%1 %2 %").arg(QLatin1String(what)).arg(percent));
    };
    return callbacks;
}

// Ends the progress line, so that what follows starts a line of its own.
void EndProgress()
{
    if (::isatty(STDERR_FILENO))
        Progress(QStringLiteral("\r\x1b[K"));
}

QString Hex4(uint16_t word)
{
    return QString::fromStdString(Wire::HexWord(word));
}

QString FolderOfFile(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return CurrentFolder();
    if (slash == 0)
        return QStringLiteral("/");
    const QString folder = path.left(slash);
    return folder.startsWith(QLatin1Char('/')) ? folder : CurrentFolder() + QLatin1Char('/') + folder;
}

// A project file as a record names it: from the root, so that it can be
// found again from any folder.
QString RecordedPath(const QString& path)
{
    return DisplayPath(path.startsWith(u'/') ? path : CurrentFolder() + u'/' + path);
}

} // namespace

QString CurrentFolder()
{
    char* folder = ::getcwd(nullptr, 0);
    const QString path = folder ? PathFromBytes(QByteArray(folder)) : QStringLiteral(".");
    std::free(folder);
    return path;
}

PortChoiceOutcome Cli::ChoosePort() const
{
    QString port = Options.Port;
    if (port.isEmpty()) {
        // The port the window would select: the INI's CommPort, COM2 without one.
        port = QString::fromStdString(Ini.GetString("Setup", "CommPort", DefaultCommPort));
        if (PortNameIndex(port.toStdString()) < 0)
            return {PortChoiceStatus::NoneSelected, {}, Messages::NoPortSelected};
    }
    const std::string name = port.toStdString();
    if (PortNameIndex(name) >= 0) {
        const std::string_view com = Wire::PortNames[size_t(PortNameIndex(name))];
        return {PortChoiceStatus::Chosen, {QString::fromLatin1(com.data()), ComDevice(com)}, {}};
    }
    // A device path, named by itself in the messages; a relative one is
    // taken from the current folder.
    return {PortChoiceStatus::Chosen, {port, Session::DevicePathFrom(port, CurrentFolder())}, {}};
}

QString Cli::ComDevice(std::string_view portName) const
{
    // A [Ports] entry with a relative path is taken from the INI file's
    // folder.
    return PortDeviceOf(portName, &Ini, FolderOfFile(IniPath));
}

bool Cli::MappedInIni(std::string_view portName) const
{
    return !Session::MappedPortDevice(portName, &Ini, FolderOfFile(IniPath)).isEmpty();
}

LinkOutcome Cli::OpenLink()
{
    const PortChoiceOutcome chosen = ChoosePort();
    if (chosen.Status != PortChoiceStatus::Chosen)
        return {LinkStatus::NoPortSelected, chosen.Reason};
    PortName = chosen.Port.Name;
    DevicePath = chosen.Port.Device;
    Connection = std::make_unique<struct Connection>(TransferRecordKeeping());
    if (!Options.Trace.isEmpty()) {
        const Session::TraceOpenOutcome opened = Connection->LineTrace.Open(Options.Trace);
        if (opened.Status != Session::TraceOpenStatus::Opened)
            return {LinkStatus::TraceRefused,
                    QStringLiteral("Error opening the trace %1: %2").arg(DisplayPath(Options.Trace), opened.Reason)};
        Connection->LineTrace.Note(
            QStringLiteral("mvq40-cli %1 on %2 (%3)").arg(Options.Command, PortName, DevicePath));
        Connection->Link.SetTrace(&Connection->LineTrace);
    }
    if (Options.Json) {
        Document.insert(QStringLiteral("port"), PortName);
        Document.insert(QStringLiteral("device"), DisplayPath(DevicePath));
    }
    return {};
}

Workbench::Port Cli::LinkPort() const
{
    return {PortName, DevicePath};
}

Workbench::RecordKeeping Cli::TransferRecordKeeping()
{
    Workbench::RecordKeeping keeping;
    keeping.Log = [this]() -> History::Log& { return RecordLog(); };
    keeping.Program = QStringLiteral("mvq40-cli");
    keeping.Version = QStringLiteral(MVQ_VERSION);
    keeping.Told = [this](const History::AppendOutcome& kept) {
        if (Options.Json)
            Document.insert(QStringLiteral("history"), History::RecordNote(kept));
        if (kept.Status != History::AppendStatus::Appended && kept.FirstFailure)
            WriteText(stderr, QStringLiteral("mvq40-cli: ") + TerminalLine(History::FailureLine(kept)) + u'\n');
    };
    return keeping;
}

DeviceReadOutcome Cli::LinkFailed(Failure failure, const ConnectResult& connect, const QString& message) const
{
    DeviceReadOutcome outcome{DeviceReadStatus::LinkFailed, {}, message.isEmpty() ? connect.message : message, {}};
    // The help the window's box gives under "Show Details...": for a port
    // that cannot be opened the device, what the system said, and what to
    // do; for a unit that did not answer how it was asked, and what to check.
    const std::string portName = PortName.toStdString();
    const std::string device = PathToBytes(DevicePath).toStdString();
    if (failure == Failure::OpenFailed) {
        outcome.Details = QString::fromStdString(PortHelp::OpenDetails(
            portName, device, PortNameIndex(portName) >= 0 && MappedInIni(portName), PathToBytes(IniPath).toStdString(),
            connect.openFailure, connect.openErrorString.toStdString()));
    } else if (failure == Failure::NoResponse || failure == Failure::Silence) {
        const Session::Asking& asked = Connection->TargetSession.LastAsking();
        outcome.Details = QString::fromStdString(
            PortHelp::SilenceDetails(portName, device, asked.Requests, asked.Ms, failure == Failure::Silence));
    }
    return outcome;
}

int Cli::Failed(const LinkOutcome& outcome)
{
    return Fail(outcome.Status == LinkStatus::TraceRefused ? CliBadInput : CliLinkFailed, outcome.Reason);
}

int Cli::Failed(const DeviceReadOutcome& outcome)
{
    switch (outcome.Status) {
    case DeviceReadStatus::Read:
        return CliOk;
    case DeviceReadStatus::BadInput:
        return Fail(CliBadInput, outcome.Reason);
    case DeviceReadStatus::Blank:
        return Fail(CliBlank, outcome.Reason);
    case DeviceReadStatus::LinkFailed:
        break;
    }
    EndProgress();
    const int status = Fail(CliLinkFailed, outcome.Reason);
    if (outcome.Details.isEmpty())
        return status;
    if (Options.Json)
        Document.insert(QStringLiteral("details"), outcome.Details);
    else
        Progress(TerminalText(outcome.Details) + u'\n');
    return status;
}

int Cli::Failed(const ExpectOutcome& outcome)
{
    return Fail(outcome.Status == ExpectStatus::NotExpected ? CliDifferent : CliBadInput, outcome.Reason);
}

int Cli::Identify()
{
    const LinkOutcome link = OpenLink();
    if (link.Status != LinkStatus::Open)
        return Failed(link);
    const ConnectResult connect = Connection->TargetSession.Connect(DevicePath, PortName, ProgressCallbacks());
    Connection->Link.Close();
    EndProgress();
    if (connect.failure != Failure::None)
        return Failed(LinkFailed(connect.failure, connect, {}));
    if (Options.Json) {
        Document.insert(QStringLiteral("unit"), QStringLiteral("ZQT52"));
        Document.insert(QStringLiteral("version"), int(connect.version));
    }
    // A unit whose version cannot be read or written is a failed link.
    if (connect.version != SupportedVersion)
        return Fail(CliLinkFailed, Messages::VersionNotSupported);
    OutcomeLine(QStringLiteral("ZQT52 software version %1 on %2 (%3)")
                    .arg(connect.version)
                    .arg(PortName, DisplayPath(DevicePath)));
    return CliOk;
}

DeviceReadOutcome Cli::ReadDevice(Workbench::ReadRecording recording)
{
    const LinkOutcome link = OpenLink();
    if (link.Status != LinkStatus::Open)
        return {link.Status == LinkStatus::TraceRefused ? DeviceReadStatus::BadInput : DeviceReadStatus::LinkFailed,
                {},
                link.Reason,
                {}};
    Callbacks callbacks = ProgressCallbacks();
    // A read's record is kept in the pause that ends it, once every block
    // is in, on a line of its own: it adds nothing to the read's time.
    if (recording == Workbench::ReadRecording::InFinalPause)
        callbacks.finishing = [](const ReadResult&) { EndProgress(); };
    Workbench::ReadInputs inputs;
    inputs.Recording = recording;
    const Workbench::ReadReport report = Connection->Transfers.Read(LinkPort(), inputs, callbacks);
    EndProgress();
    // read -o names its file in the record once it is written.
    SavedRead = report.Unkept;
    TellUnfinishedWrite(report.UnfinishedWrite);
    return TakeRead(report.Read);
}

DeviceReadOutcome Cli::TakeRead(const ReadResult& read)
{
    if (!read.complete)
        return LinkFailed(read.failure, read.connect, read.message);
    // A device whose header or list words are erased holds no settings to
    // show, save or compare: the window's verdict, and its text.
    if (JudgeRead(read.words, false, nullptr).verdict == ReadVerdict::Blank) {
        RecordSavedRead(QStringLiteral("the device is blank"));
        return {DeviceReadStatus::Blank, {}, Workbench::ReadTexts::Blank, {}};
    }
    return {DeviceReadStatus::Read, read.words, {}, {}};
}

DeviceReadOutcome Cli::LoadSource(const QString& source)
{
    if (source == QLatin1String("device"))
        return ReadDevice(Workbench::ReadRecording::InFinalPause);
    const ProjectLoadOutcome loaded = LoadProjectFile(source, Settings);
    if (loaded.Status != ProjectLoadStatus::Loaded)
        return {DeviceReadStatus::BadInput, {}, loaded.Reason, {}};
    return {DeviceReadStatus::Read, loaded.Image, {}, {}};
}

void Cli::RecordSavedRead(const QString& notSaved)
{
    if (!SavedRead)
        return;
    History::Transfer transfer = *SavedRead;
    SavedRead.reset();
    if (notSaved.isEmpty())
        transfer.ProjectFile = RecordedPath(Options.Output);
    else
        transfer.Outcome =
            QStringLiteral("read; not saved as %1: %2").arg(DisplayPath(Options.Output), History::OneLine(notSaved));
    TellUnfinishedWrite(History::UnfinishedWriteNoteFor(Connection->Transfers.Keep(transfer, LinkPort())));
}

void Cli::TellUnfinishedWrite(const QString& note)
{
    if (note.isEmpty())
        return;
    if (Options.Json)
        Document.insert(QStringLiteral("unfinishedWrite"), note);
    WriteText(stderr, QStringLiteral("mvq40-cli: ") + TerminalLine(note) + u'\n');
}

int Cli::Read()
{
    // read -o keeps its record once the file is written or refused.
    const DeviceReadOutcome read = ReadDevice(Options.Output.isEmpty() ? Workbench::ReadRecording::InFinalPause
                                                                       : Workbench::ReadRecording::ByCaller);
    if (read.Status != DeviceReadStatus::Read)
        return Failed(read);
    const ImageWords& image = read.Image;
    const std::vector<SettingValue> invalid = ImageNames(Settings, CalibrationShownFor(image)).InvalidSettings(image);
    if (!Options.Output.isEmpty()) {
        ProjectSaveOutcome saved;
        {
            // A signal waits until the file is in place (or not), so that
            // no temporary file is left behind; then it ends the command.
            const SignalHold hold;
            saved = SaveProjectFile(Options.Output, image);
        }
        RecordSavedRead(saved.Status == ProjectSaveStatus::Saved ? QString() : saved.Reason);
        if (HeldSignal() != 0)
            EndByHeldSignal();
        if (saved.Status != ProjectSaveStatus::Saved)
            return Fail(CliBadInput, saved.Reason);
        // The file keeps what the device holds; the window would not save
        // such settings, and write refuses them.
        if (JudgeRead(image, !invalid.empty(), nullptr).verdict == ReadVerdict::Invalid)
            Progress(QStringLiteral("mvq40-cli: %1 holds settings that may not be written:\n%2\n")
                         .arg(DisplayPath(Options.Output), ValueLines(invalid).join(u'\n')));
    }
    if (Options.Json && !Options.Output.isEmpty())
        Document.insert(QStringLiteral("file"), DisplayPath(Options.Output));
    ShowSettings(image);
    return CliOk;
}

int Cli::Write()
{
    const QString& path = Options.Operands[0];
    ImageWords image{};
    if (!LoadFile(path, image))
        return CliBadInput;
    const ImageNames names(Settings, CalibrationShownFor(image));
    const std::vector<SettingValue> invalid = names.InvalidSettings(image);
    if (!invalid.empty()) {
        if (Options.Json)
            Document.insert(QStringLiteral("invalid"), ValuesJson(invalid));
        return Fail(CliBadInput, QStringLiteral("Error in settings of %1, nothing is written:\n%2")
                                     .arg(DisplayPath(path), ValueLines(invalid).join(u'\n')));
    }
    ExpectOutcome expected;
    if (!Options.Expect.isEmpty() && (expected = LoadExpected()).Status != ExpectStatus::Expected)
        return Failed(expected);
    // As found: what the device holds before anything is written. A signal
    // during this read ends the command at once; nothing is written yet.
    const DeviceReadOutcome found = ReadDevice(Workbench::ReadRecording::InFinalPause);
    // A blank device has nothing to lose: its settings are not listed.
    const bool blank = found.Status == DeviceReadStatus::Blank;
    if (found.Status != DeviceReadStatus::Read && !blank)
        return Failed(found);
    const ImageWords& asFound = found.Image;
    if (!Options.Expect.isEmpty()) {
        const ExpectOutcome check = DeviceIsExpected(asFound, expected, blank);
        if (check.Status != ExpectStatus::Expected)
            return Failed(check);
    }
    // The settings the write changes, from the device's values to the file's,
    // as the window's question before a Write names them.
    const std::vector<SettingDifference> changes =
        blank ? std::vector<SettingDifference>{} : Workbench::WriteChanges(RecordNaming(), asFound, image);
    const QString fileName = DisplayPath(path);
    if (Options.Json) {
        Document.insert(QStringLiteral("blank"), blank);
        Document.insert(QStringLiteral("changes"), DifferencesJson(changes, QStringLiteral("device"), fileName));
    }
    // A blank device holds no settings to compare: every setting of the
    // file is written.
    const QStringList settings = blank ? SettingLines(names, image, Defaults) : QStringList();
    if (blank) {
        Line(QStringLiteral("The device is blank: every setting of %1 %2:")
                 .arg(fileName, Options.DryRun ? QStringLiteral("would be written") : QStringLiteral("is written")));
        for (const QString& line : settings)
            Line(line);
        if (Options.Json)
            Document.insert(QStringLiteral("settings"), SettingsJson(names, image, Defaults));
    } else if (changes.empty()) {
        Line(QStringLiteral("The device holds the settings of %1 already").arg(fileName));
    }
    for (const QString& line : Workbench::WriteChangeLines(changes, fileName))
        Line(line);
    if (Options.DryRun) {
        if (Options.Json)
            Document.insert(QStringLiteral("written"), false);
        OutcomeLine(blank ? QStringLiteral("Dry run: the device is blank, %1 setting(s) to write, nothing is written")
                                .arg(settings.size())
                          : QStringLiteral("Dry run: %1 setting(s) to change, nothing is written").arg(changes.size()));
        return CliOk;
    }
    // From here on a close signal waits: a write cut between two blocks
    // leaves the device half old, half new. It is told once the result is.
    // The write goes over the link the read opened, and its trace.
    const SignalHold hold;
    // The write is journalled: its first record goes in the pause before
    // the first block, so that a write cut off (killed, the power gone)
    // is on record as one that did not finish.
    const Workbench::WriteReport report =
        Connection->Transfers.Write(LinkPort(), {image, RecordedPath(path), RecordNaming()}, ProgressCallbacks());
    const WriteResult& written = report.Written;
    EndProgress();
    if (Options.Json) {
        Document.insert(QStringLiteral("written"), written.written);
        Document.insert(QStringLiteral("verified"), written.verified);
    }
    // Written but the verify fell silent: the no-response message, with the
    // errors the blocks read back had found.
    if (!written.written || written.failure != Failure::None)
        return Failed(LinkFailed(written.failure, written.connect, Workbench::WriteFailureText(written)));
    if (written.verifyErrors > 0) {
        // The settings of the wrong words, with what was written and what
        // the device holds now.
        const std::vector<SettingDifference> wrong = names.Differences(image, written.readBack);
        if (Options.Json) {
            Document.insert(QStringLiteral("verifyErrors"), written.verifyErrors);
            Document.insert(QStringLiteral("differences"),
                            DifferencesJson(wrong, QStringLiteral("written"), QStringLiteral("device")));
            QJsonArray words;
            for (int word = 0; word < ImageSize; ++word)
                if (written.wrongWords[size_t(word)])
                    words.append(QJsonObject{{QStringLiteral("word"), word},
                                             {QStringLiteral("written"), Hex4(image[size_t(word)])},
                                             {QStringLiteral("readBack"), Hex4(written.readBack[size_t(word)])}});
            Document.insert(QStringLiteral("wrongWords"), words);
        }
        const QStringList lines = DifferenceLines(wrong, QStringLiteral("written"), QStringLiteral("device"));
        return Fail(CliDifferent, report.Text + lines.join(QStringLiteral("\r\n")));
    }
    // Only a write whose every block was read back equal is a success.
    if (!written.verified)
        return Failed(LinkFailed(written.failure, written.connect,
                                 written.message.isEmpty() ? Messages::NoResponseReleased : written.message));
    OutcomeLine(QStringLiteral("%1 is written to the device and verified").arg(DisplayPath(path)));
    return CliOk;
}

ExpectOutcome Cli::LoadExpected() const
{
    ExpectOutcome expected;
    // A name that stands for a file is a project file; anything else is a
    // description.
    expected.IsFile = InfoOf(Options.Expect).Exists;
    if (expected.IsFile) {
        const ProjectLoadOutcome loaded = LoadProjectFile(Options.Expect, Settings);
        if (loaded.Status == ProjectLoadStatus::Loaded) {
            expected.Image = loaded.Image;
        } else {
            expected.Status = ExpectStatus::BadInput;
            expected.Reason = loaded.Reason;
        }
    } else if (Options.Expect.endsWith(QLatin1String(".DHX"), Qt::CaseInsensitive)) {
        // A name of a project file is never a description.
        expected.Status = ExpectStatus::BadInput;
        expected.Reason =
            QStringLiteral("There is no file %1: --expect names a project file or a description; nothing is written")
                .arg(DisplayPath(Options.Expect));
    }
    return expected;
}

ExpectOutcome Cli::DeviceIsExpected(const ImageWords& device, const ExpectOutcome& expected, bool blank)
{
    const QString named = expected.IsFile ? DisplayPath(Options.Expect) : QStringLiteral("\"%1\"").arg(Options.Expect);
    const QString unit = QStringLiteral("The device on %1 (%2)").arg(PortName, DisplayPath(DevicePath));
    ExpectOutcome refused{ExpectStatus::NotExpected, {}, expected.IsFile, {}};
    if (blank) {
        refused.Reason = QStringLiteral("%1 is blank, it does not hold %2; nothing is written").arg(unit, named);
        return refused;
    }
    const QString description = Text(Cp1252::DecodeString(DescriptionOf(device)));
    if (!expected.IsFile) {
        if (ProjectNames::SameDescription(description.toStdU16String(), Options.Expect.toStdU16String()))
            return expected;
        refused.Reason = QStringLiteral("%1 holds \"%2\", not %3; nothing is written").arg(unit, description, named);
        return refused;
    }
    const ImageNames names(Settings, CalibrationShownFor(device) || CalibrationShownFor(expected.Image));
    const std::vector<SettingDifference> differences = names.Differences(expected.Image, device);
    if (differences.empty())
        return expected;
    if (Options.Json)
        Document.insert(QStringLiteral("differences"),
                        DifferencesJson(differences, DisplayPath(Options.Expect), QStringLiteral("device")));
    refused.Reason =
        QStringLiteral("%1 does not hold %2 (it holds \"%3\"); nothing is written:\n%4")
            .arg(unit, named, description,
                 DifferenceLines(differences, DisplayPath(Options.Expect), QStringLiteral("device")).join(u'\n'));
    return refused;
}

int Cli::Verify()
{
    const QString& path = Options.Operands[0];
    ImageWords file{};
    if (!LoadFile(path, file))
        return CliBadInput;
    const LinkOutcome link = OpenLink();
    if (link.Status != LinkStatus::Open)
        return Failed(link);
    const Workbench::VerifyReport report =
        Connection->Transfers.Verify(LinkPort(), file, RecordedPath(path), RecordNaming(),
                                     QStringLiteral("The Target setup data is blank"), ProgressCallbacks());
    EndProgress();
    const DeviceReadOutcome device = TakeRead(report.Read);
    if (device.Status != DeviceReadStatus::Read)
        return Failed(device);
    const int differences = ShowDifferences(file, device.Image, DisplayPath(path), QStringLiteral("device"));
    if (differences == CliOk)
        OutcomeLine(QStringLiteral("%1 and the device on %2 (%3) hold the same settings: verified")
                        .arg(DisplayPath(path), PortName, DisplayPath(DevicePath)));
    return differences;
}

int Cli::Ports()
{
    // The serial ports the system has now.
    QJsonArray present;
    for (const PortHelp::PresentPort& port : PortHelp::PresentPorts()) {
        const bool mayOpen = Session::MayOpenDevice(port.Device);
        const QString path = QString::fromStdString(port.Path);
        const QString device = QString::fromStdString(port.Device);
        const QString description = QString::fromStdString(port.Description);
        present.append(QJsonObject{{QStringLiteral("device"), device},
                                   {QStringLiteral("path"), path},
                                   {QStringLiteral("description"), description},
                                   {QStringLiteral("mayOpen"), mayOpen}});
        Line(QStringLiteral("%1  %2  %3  %4")
                 .arg(device, path == device ? QStringLiteral("-") : path,
                      description.isEmpty() ? QStringLiteral("-") : description,
                      mayOpen ? QStringLiteral("may be opened") : QStringLiteral("may not be opened by this user")));
    }
    if (present.isEmpty())
        Line(QStringLiteral("No serial ports found."));
    // The port names, as the window resolves them, and the one the INI
    // file's CommPort selects (COM2 without one).
    const int selected = PortNameIndex(Ini.GetString("Setup", "CommPort", DefaultCommPort));
    QJsonArray names;
    for (std::string_view name : Wire::PortNames) {
        const bool chosen = selected >= 0 && Wire::PortNames[size_t(selected)] == name;
        const QString device = ComDevice(name);
        const bool mapped = MappedInIni(name);
        const QString presence = QString::fromStdString(PortHelp::PresenceOf(PathToBytes(device).toStdString()));
        names.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name.data(), qsizetype(name.size()))},
                                 {QStringLiteral("device"), DisplayPath(device)},
                                 {QStringLiteral("mapped"), mapped},
                                 {QStringLiteral("presence"), presence},
                                 {QStringLiteral("selected"), chosen}});
        Line(QStringLiteral("%1  %2  (%3, %4)%5")
                 .arg(QString::fromLatin1(name.data(), qsizetype(name.size())), DisplayPath(device),
                      mapped ? QStringLiteral("[Ports] of the INI file") : QStringLiteral("default"), presence,
                      chosen ? QStringLiteral("  selected by CommPort") : QString()));
    }
    if (Options.Json) {
        Document.insert(QStringLiteral("present"), present);
        Document.insert(QStringLiteral("names"), names);
        Document.insert(QStringLiteral("ini"), DisplayPath(IniPath));
    }
    return CliOk;
}

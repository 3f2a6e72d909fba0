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

const QString BlankText = QStringLiteral("The Target setup data is blank   \r\n");

} // namespace

QString CurrentFolder()
{
    char* folder = ::getcwd(nullptr, 0);
    const QString path = folder ? PathFromBytes(QByteArray(folder)) : QStringLiteral(".");
    std::free(folder);
    return path;
}

bool Cli::ChoosePort(QString* device, QString* portName) const
{
    QString port = Options.Port;
    if (port.isEmpty()) {
        // The port the window would select: the INI's CommPort, COM2 without one.
        port = QString::fromStdString(Ini.GetString("Setup", "CommPort", DefaultCommPort));
        if (PortNameIndex(port.toStdString()) < 0)
            return false;
    }
    const std::string name = port.toStdString();
    if (PortNameIndex(name) >= 0) {
        *portName = QString::fromLatin1(Wire::PortNames[size_t(PortNameIndex(name))].data());
        *device = ComDevice(Wire::PortNames[size_t(PortNameIndex(name))]);
    } else {
        // A device path, named by itself in the messages; a relative one
        // is taken from the current folder.
        *portName = port;
        *device = Session::DevicePathFrom(port, CurrentFolder());
    }
    return true;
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

bool Cli::OpenLink(int* status)
{
    if (!ChoosePort(&DevicePath, &PortName)) {
        *status = Fail(CliLinkFailed, Messages::NoPortSelected);
        return false;
    }
    Connection = std::make_unique<struct Connection>();
    if (!Options.Trace.isEmpty()) {
        const Session::TraceOpenOutcome opened = Connection->LineTrace.Open(Options.Trace);
        if (opened.Status != Session::TraceOpenStatus::Opened) {
            *status =
                Fail(CliBadInput,
                     QStringLiteral("Error opening the trace %1: %2").arg(DisplayPath(Options.Trace), opened.Reason));
            return false;
        }
        Connection->LineTrace.Note(
            QStringLiteral("mvq40-cli %1 on %2 (%3)").arg(Options.Command, PortName, DevicePath));
        Connection->Link.SetTrace(&Connection->LineTrace);
    }
    if (Options.Json) {
        Document.insert(QStringLiteral("port"), PortName);
        Document.insert(QStringLiteral("device"), DisplayPath(DevicePath));
    }
    return true;
}

int Cli::LinkFailure(Failure failure, const ConnectResult& connect, const QString& message)
{
    EndProgress();
    const int status = Fail(CliLinkFailed, message.isEmpty() ? connect.message : message);
    // The help the window's box gives under "Show Details...": for a port
    // that cannot be opened the device, what the system said, and what to
    // do; for a unit that did not answer how it was asked, and what to check.
    const std::string portName = PortName.toStdString();
    const std::string device = PathToBytes(DevicePath).toStdString();
    QString details;
    if (failure == Failure::OpenFailed) {
        details = QString::fromStdString(PortHelp::OpenDetails(
            portName, device, PortNameIndex(portName) >= 0 && MappedInIni(portName), PathToBytes(IniPath).toStdString(),
            connect.openFailure, connect.openErrorString.toStdString()));
    } else if (failure == Failure::NoResponse || failure == Failure::Silence) {
        const Session::Asking& asked = Connection->Device.LastAsking();
        details = QString::fromStdString(
            PortHelp::SilenceDetails(portName, device, asked.Requests, asked.Ms, failure == Failure::Silence));
    } else {
        return status;
    }
    if (Options.Json)
        Document.insert(QStringLiteral("details"), details);
    else
        Progress(TerminalText(details) + u'\n');
    return status;
}

int Cli::Identify()
{
    int status = CliOk;
    if (!OpenLink(&status))
        return status;
    const ConnectResult connect = Connection->Device.Connect(DevicePath, PortName, ProgressCallbacks());
    Connection->Link.Close();
    EndProgress();
    if (connect.failure != Failure::None)
        return LinkFailure(connect.failure, connect, {});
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

bool Cli::ReadDevice(ImageWords& image, int* status)
{
    if (!OpenLink(status))
        return false;
    Callbacks callbacks = ProgressCallbacks();
    // What the records of this run name is looked up in the pause before
    // the first block, and a read's record is kept in the pause that ends
    // it, once every block is in: neither adds to the read's time.
    callbacks.prepare = [this] { RecordLog().Prepare(DevicePath); };
    bool recorded = false;
    callbacks.finishing = [&](const ReadResult& done) {
        // A verify's record waits for the comparison, read -o's for the file.
        if (VerifyFile || (Options.Command == QLatin1String("read") && !Options.Output.isEmpty()))
            return;
        EndProgress();
        RecordRead(done);
        recorded = true;
    };
    const ReadResult read = Connection->Device.Read(DevicePath, PortName, callbacks);
    EndProgress();
    if (!recorded)
        RecordRead(read);
    if (LastReadKept) {
        TellUnfinishedWrite(*LastReadKept);
        LastReadKept.reset();
    }
    if (!read.complete) {
        *status = LinkFailure(read.failure, read.connect, read.message);
        return false;
    }
    // A device whose header or list words are erased holds no settings to
    // show, save or compare: the window's verdict, and its text.
    if (JudgeRead(read.words, false, nullptr).verdict == ReadVerdict::Blank) {
        RecordSavedRead(QStringLiteral("the device is blank"));
        // A blank device is what write finds, not an error of it.
        *status = Options.Command == QLatin1String("write") ? CliBlank : Fail(CliBlank, BlankText);
        return false;
    }
    image = read.words;
    return true;
}

bool Cli::LoadSource(const QString& source, ImageWords& image, int* status)
{
    if (source == QLatin1String("device"))
        return ReadDevice(image, status);
    *status = CliBadInput;
    return LoadFile(source, image);
}

int Cli::Read()
{
    ImageWords image{};
    int status = CliOk;
    if (!ReadDevice(image, &status))
        return status;
    const std::vector<SettingValue> invalid = ImageNames(Lists, CalibrationShownFor(image)).InvalidSettings(image);
    if (!Options.Output.isEmpty()) {
        QString error;
        bool saved = false;
        {
            // A signal waits until the file is in place (or not), so that
            // no temporary file is left behind; then it ends the command.
            const SignalHold hold;
            saved = SaveProjectFile(Options.Output, image, &error);
        }
        RecordSavedRead(saved ? QString() : error);
        if (HeldSignal() != 0)
            EndByHeldSignal();
        if (!saved)
            return Fail(CliBadInput, error);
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
    const ImageNames names(Lists, CalibrationShownFor(image));
    const std::vector<SettingValue> invalid = names.InvalidSettings(image);
    if (!invalid.empty()) {
        if (Options.Json)
            Document.insert(QStringLiteral("invalid"), ValuesJson(invalid));
        return Fail(CliBadInput, QStringLiteral("Error in settings of %1, nothing is written:\n%2")
                                     .arg(DisplayPath(path), ValueLines(invalid).join(u'\n')));
    }
    ImageWords expected{};
    bool expectFile = false;
    if (!Options.Expect.isEmpty() && !LoadExpected(expected, &expectFile))
        return CliBadInput;
    // As found: what the device holds before anything is written. A signal
    // during this read ends the command at once; nothing is written yet.
    int status = CliOk;
    ImageWords asFound{};
    bool blank = false;
    if (!ReadDevice(asFound, &status)) {
        // A blank device has nothing to lose: its settings are not listed.
        if (status != CliBlank)
            return status;
        blank = true;
    }
    if (!Options.Expect.isEmpty() && !DeviceIsExpected(asFound, expected, expectFile, blank, &status))
        return status;
    // The settings the write changes, from the device's values to the file's.
    const ImageNames listed(Lists, CalibrationShownFor(image) || (!blank && CalibrationShownFor(asFound)));
    const std::vector<SettingDifference> changes =
        blank ? std::vector<SettingDifference>{} : listed.Differences(asFound, image);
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
    for (const QString& line : DifferenceLines(changes, QStringLiteral("device"), fileName))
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
    Callbacks callbacks = ProgressCallbacks();
    callbacks.prepare = [&] { RecordWriteStarted(image, path); };
    const WriteResult written = Connection->Device.Write(DevicePath, PortName, image, callbacks);
    EndProgress();
    RecordWrite(written, image, path);
    if (Options.Json) {
        Document.insert(QStringLiteral("written"), written.written);
        Document.insert(QStringLiteral("verified"), written.verified);
    }
    // Written but the verify fell silent: the no-response message, with the
    // errors the blocks read back had found.
    if (!written.written || written.failure != Failure::None)
        return LinkFailure(written.failure, written.connect,
                           written.verifyErrors > 0 ? written.message + Messages::VerifyErrors(written.verifyErrors)
                                                    : written.message);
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
        return Fail(CliDifferent, written.message + lines.join(QStringLiteral("\r\n")));
    }
    // Only a write whose every block was read back equal is a success.
    if (!written.verified)
        return LinkFailure(written.failure, written.connect,
                           written.message.isEmpty() ? Messages::NoResponseReleased : written.message);
    OutcomeLine(QStringLiteral("%1 is written to the device and verified").arg(DisplayPath(path)));
    return CliOk;
}

bool Cli::LoadExpected(ImageWords& expected, bool* isFile)
{
    // A name that stands for a file is a project file; anything else is a
    // description.
    *isFile = InfoOf(Options.Expect).Exists;
    if (!*isFile) {
        // A name of a project file is never a description.
        if (Options.Expect.endsWith(QLatin1String(".DHX"), Qt::CaseInsensitive)) {
            Fail(CliBadInput, QStringLiteral("There is no file %1: --expect names a project file or a description; "
                                             "nothing is written")
                                  .arg(DisplayPath(Options.Expect)));
            return false;
        }
        return true;
    }
    return LoadFile(Options.Expect, expected);
}

bool Cli::DeviceIsExpected(const ImageWords& device, const ImageWords& expected, bool isFile, bool blank, int* status)
{
    const QString named = isFile ? DisplayPath(Options.Expect) : QStringLiteral("\"%1\"").arg(Options.Expect);
    const QString unit = QStringLiteral("The device on %1 (%2)").arg(PortName, DisplayPath(DevicePath));
    if (blank) {
        *status =
            Fail(CliDifferent, QStringLiteral("%1 is blank, it does not hold %2; nothing is written").arg(unit, named));
        return false;
    }
    const QString description = Text(Cp1252::DecodeString(DescriptionOf(device)));
    if (!isFile) {
        if (ProjectNames::SameDescription(description.toStdU16String(), Options.Expect.toStdU16String()))
            return true;
        *status = Fail(CliDifferent,
                       QStringLiteral("%1 holds \"%2\", not %3; nothing is written").arg(unit, description, named));
        return false;
    }
    const ImageNames names(Lists, CalibrationShownFor(device) || CalibrationShownFor(expected));
    const std::vector<SettingDifference> differences = names.Differences(expected, device);
    if (differences.empty())
        return true;
    if (Options.Json)
        Document.insert(QStringLiteral("differences"),
                        DifferencesJson(differences, DisplayPath(Options.Expect), QStringLiteral("device")));
    *status =
        Fail(CliDifferent,
             QStringLiteral("%1 does not hold %2 (it holds \"%3\"); nothing is written:\n%4")
                 .arg(unit, named, description,
                      DifferenceLines(differences, DisplayPath(Options.Expect), QStringLiteral("device")).join(u'\n')));
    return false;
}

int Cli::Verify()
{
    const QString& path = Options.Operands[0];
    ImageWords file{};
    if (!LoadFile(path, file))
        return CliBadInput;
    ImageWords device{};
    int status = CliOk;
    VerifyFile = file;
    if (!ReadDevice(device, &status))
        return status;
    const int differences = ShowDifferences(file, device, DisplayPath(path), QStringLiteral("device"));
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

#include "Transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <utility>

#include "DhxFile.h"
#include "Simulator.h"
#include "core/model/SettingNames.h"
#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"
#include "history/History.h"
#include "session/DeviceSession.h"
#include "session/SerialLink.h"
#include "support/WindowProbe.h"
#include "window/CloseSignals.h"
#include "window/MVQ40a.h"
#include "workbench/Transfers.h"

namespace Soak
{

// A message box a transfer showed, with the image the window held (or
// would hold) when it came up.
struct Box {
    IDialogs::Kind Kind;
    QString Text;
    ImageWords Image;
};

namespace
{

const QString ReadDone = QStringLiteral("All data is read from ");
const QString WrittenOk = QStringLiteral("All data is written to target   \r\n");
const QString FoundErrors = QStringLiteral("Found ");
const QString ErrorsVerifying = QStringLiteral(" errors verifying data in target   \r\n");
const QByteArray IniContent = "[Setup]\r\nCommPort=COM3\r\n";

// Message boxes answered at once, each with the image the window held.
class SoakDialogs final : public IDialogs
{
  public:
    void ErrorBox(const QString& text, const QString&) override { Boxes.append({Kind::Error, text, Image()}); }
    void InfoBox(const QString& text, const QString&) override { Boxes.append({Kind::Information, text, Image()}); }
    TMVQ40Setup* Window = nullptr;
    QList<Box> Boxes;

  private:
    ImageWords Image() const { return Window ? WindowProbe::SetupImage(*Window) : ImageWords{}; }
};

QMap<QString, QByteArray> FilesOf(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    return files;
}

std::string Quote(const QString& text)
{
    QString shown = text.simplified();
    shown.replace(QLatin1Char('|'), QLatin1Char('/'));
    return shown.toStdString();
}

// Bytes outside printable ASCII as \xNN.
std::string Visible(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            text += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(uint8_t(c)));
            text += hex;
        }
    }
    return text;
}

int Differences(const ImageWords& a, const ImageWords& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// Whether the settings of an image are out of range, as the command line
// finds them.
bool SettingsInvalid(const ImageWords& image)
{
    return !ImageNames(BuiltInCatalogue(), CalibrationShown(false, image)).InvalidSettings(image).empty();
}

// The saved project of the program folder under `description`, if any.
std::optional<Workbench::SavedProject> SavedProjectOf(const QString& description)
{
    for (int k = 0; k < SavedProjectCount; ++k) {
        const ImageWords image = SavedProject(k);
        if (QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(image))) == description)
            return Workbench::SavedProject{image, QStringLiteral("%1.DHX").arg(k + 1, 4, 10, QLatin1Char('0'))};
    }
    return std::nullopt;
}

} // namespace

struct Bench::Parts {
    QTemporaryDir Folder;
    std::shared_ptr<SoakDialogs> Dialogs = std::make_shared<SoakDialogs>();
    QString Device;
    Environment Env;
    // The program's own handling of SIGTERM, SIGHUP and SIGINT.
    CloseSignals Signals;
    std::unique_ptr<TMVQ40Setup> Window;

    // The transfers of both programs on a serial link of their own, with
    // the history beside the INI file, as the window keeps it.
    Session::SerialLink Link;
    Session::DeviceSession TargetSession{Link};
    std::unique_ptr<History::Log> Log;
    Workbench::Transfers Transfers{TargetSession, Keeping()};
    Workbench::RecordKeeping Keeping()
    {
        Workbench::RecordKeeping keeping;
        keeping.Log = [this]() -> History::Log& {
            if (!Log)
                Log = std::make_unique<History::Log>(History::FolderForIni(Env.IniPath));
            return *Log;
        };
        keeping.Program = QStringLiteral("fault-soak");
        keeping.Version = QStringLiteral("1");
        return keeping;
    }
};

namespace
{

// The boxes a window would show for a report, with the image it would
// hold then.
void AddBox(QList<Box>& boxes, Workbench::Box box, const QString& text, const ImageWords& image)
{
    if (box != Workbench::Box::None)
        boxes.append({box == Workbench::Box::Error ? IDialogs::Kind::Error : IDialogs::Kind::Information, text, image});
}

} // namespace

// A new window (after the last one closed), with the INI file as at the
// start.
void Bench::OpenWindow()
{
    QFile ini(P->Env.IniPath);
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(IniContent) < 0)
        qFatal("cannot write %s", qPrintable(ini.fileName()));
    ini.close();
    P->Dialogs->Window = nullptr;
    P->Window.reset();
    P->Window = std::make_unique<TMVQ40Setup>(P->Env);
    P->Dialogs->Window = P->Window.get();
    QObject::connect(&P->Signals, &CloseSignals::Received, P->Window.get(), &TMVQ40Setup::CloseBySignal);
    P->Signals.Listen();
}

Bench::Bench(uint64_t seed, bool trace) : P(std::make_unique<Parts>()), Seed(seed), Trace(trace)
{
    const QString dir = P->Folder.path() + QLatin1Char('/');
    for (int k = 0; k < SavedProjectCount; ++k) {
        QFile file(dir + QStringLiteral("%1.DHX").arg(k + 1, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray::fromStdString(Zqt52::DhxText(SavedProject(k)))) < 0)
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    Environment& env = P->Env;
    env.ProgramDirectory = dir;
    env.IniPath = dir + QStringLiteral("MVQ40SETUP.INI");
    env.Dialogs = P->Dialogs;
    env.DecimalSeparator = QLatin1Char('.');
    env.LongDateFormat = QStringLiteral("dddd, d MMMM yyyy");
    env.LongTimeFormat = QStringLiteral("HH:mm:ss");
    // COM3 is the simulated unit of the transfer that runs.
    env.DefaultPortDevice = [this](const QString& port) {
        return port == QStringLiteral("COM3") ? P->Device : QString();
    };
    OpenWindow();
}

Bench::~Bench()
{
    if (P->Window)
        WindowProbe::ClosePort(*P->Window);
    P->Dialogs->Window = nullptr;
}

void Bench::RunCliWrite(const Plan& plan, Zqt52::Simulator& unit, Result& result)
{
    // The command line's own folder: the image to write and an INI file
    // that maps COM3 to the unit; the window's folder is not touched.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("image.DHX"));
    const QString ini = folder.filePath(QStringLiteral("mvq40-setup.INI"));
    for (const auto& [path, text] :
         {std::pair{file, Zqt52::DhxText(plan.Image)},
          std::pair{ini, "[Ports]\r\nCOM3=" + unit.DevicePath() + "\r\n[Setup]\r\nCommPort=COM3\r\n"}}) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) < 0)
            qFatal("cannot write %s", qPrintable(path));
    }
    QProcess cli;
    cli.start(QStringLiteral(MVQ40_CLI), {QStringLiteral("--ini"), ini, QStringLiteral("write"), file});
    QElapsedTimer clock;
    clock.start();
    if (!cli.waitForStarted())
        qFatal("cannot start %s", MVQ40_CLI);
    // The moment comes from the unit's own log of requests.
    bool sent = false;
    while (cli.state() != QProcess::NotRunning && clock.elapsed() < ProtocolBoundMs) {
        if (!sent && int(unit.Requests().size()) >= plan.CloseAtRequest) {
            ::kill(pid_t(cli.processId()), plan.CloseSignal);
            sent = true;
        }
        cli.waitForFinished(sent ? 100 : 1);
    }
    if (cli.state() != QProcess::NotRunning) {
        cli.kill();
        cli.waitForFinished();
    }
    result.ElapsedMs = int(clock.elapsed());
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    const bool exited = cli.exitStatus() == QProcess::NormalExit;
    // The settings it changes come first, then the outcome.
    result.Succeeded = exited && cli.exitCode() == 0 &&
                       out.endsWith(QStringLiteral("%1 is written to the device and verified\n").arg(file));
    int reads = 0;
    int writes = 0;
    for (const std::string& line : unit.Requests()) {
        reads += line.rfind('r', 0) == 0;
        writes += line.rfind('w', 0) == 0;
    }
    // Every block read as found, then written and verified.
    const bool whole = unit.Memory() == plan.Image && reads == 2 * Wire::BlockCount;
    // The signal waited for the write and its verify, and was told.
    const bool told =
        err.contains(QStringLiteral(" came during the write; the write and its verify were finished first"));
    // A signal during the as-found read ends the command at once, before
    // anything is written.
    const bool endedBeforeWrite = !exited && writes == 0 && unit.Memory() == plan.Device;
    result.HalfWritten = !endedBeforeWrite && (!exited || !whole || (sent && !told));
    result.FalseSuccess = result.Succeeded && !whole;
    result.Boxes = 0;
    result.Detail =
        plan.Detail + " | status " + std::to_string(exited ? cli.exitCode() : -1) + " | " + Quote(out + err);
}

void Bench::RunWindowClose(const Plan& plan, Zqt52::Simulator& unit, Result& result, QList<Box>& boxes, bool& usable,
                           bool& responds)
{
    TMVQ40Setup& w = *P->Window;
    // As a user would: back to the saved projects when the last Read left
    // new data on screen, the image to write set, then the button.
    if (WindowProbe::ScreenState(w) != ScreenState::ViewProject &&
        WindowProbe::Form(w)->ButtonProjectCancel->isEnabled())
        WindowProbe::Form(w)->ButtonProjectCancel->click();
    WindowProbe::SetupImage(w) = plan.Image;
    WindowProbe::DecodeSetupImage(w);
    WindowProbe::CheckSettings(w);
    P->Dialogs->Boxes.clear();
    QPushButton* button = WindowProbe::Form(w)->ButtonWrite;
    usable = button->isEnabled();
    QTimer::singleShot(plan.CloseAtMs, &w, [&w, &plan] {
        if (plan.CloseSignal != 0)
            ::raise(plan.CloseSignal);
        else
            w.close();
    });
    QElapsedTimer clock;
    clock.start();
    if (usable)
        button->click();
    result.ElapsedMs = int(clock.elapsed());
    // Held until the transfer has ended, then closed as Exit does. A close
    // that comes only after the transfer finds the window idle and closes
    // it at once, without the Exit button's state; either way the close
    // hides the window.
    const bool openAtEnd = w.isVisible();
    QElapsedTimer waited;
    waited.start();
    while (w.isVisible() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    responds = usable && !w.isVisible() && !WindowProbe::Link(w).IsOpen();
    int verified = 0;
    for (const std::string& line : unit.Requests())
        verified += line.rfind('r', 0) == 0;
    result.HalfWritten = !openAtEnd || unit.Memory() != plan.Image || verified < Wire::BlockCount;
    boxes = P->Dialogs->Boxes;
}

void Bench::RunTransfer(const Plan& plan, Result& result, QList<Box>& boxes, bool& responds)
{
    const Workbench::Port port{QStringLiteral("COM3"), P->Device};
    // What the window would hold when a box comes: the image to write, or
    // (a Read) what was read.
    ImageWords shown = plan.Write ? plan.Image : ImageWords{};
    Session::Callbacks callbacks;
    callbacks.failed = [&](Session::Failure, const QString& message, const Session::ConnectResult&) {
        boxes.append({IDialogs::Kind::Error, message, shown});
    };
    QElapsedTimer clock;
    clock.start();
    if (!plan.Write) {
        Workbench::ReadInputs inputs;
        inputs.Taken = [&shown](const Session::ReadResult& read) {
            if (read.complete)
                shown = read.words;
            return SettingsInvalid(read.words);
        };
        inputs.SavedProjectOf = SavedProjectOf;
        const Workbench::ReadReport report = P->Transfers.Read(port, inputs, callbacks);
        AddBox(boxes, report.Shown, report.Text, shown);
    } else if (SettingsInvalid(plan.Image)) {
        // Refused before the port is touched, as the window refuses it.
        boxes.append({IDialogs::Kind::Error, QStringLiteral("Error in settings"), shown});
    } else {
        const Workbench::WriteReport report =
            P->Transfers.Write(port, {plan.Image, {}, {BuiltInCatalogue(), false}}, callbacks);
        AddBox(boxes, report.Shown, report.Text, shown);
    }
    result.ElapsedMs = int(clock.elapsed());
    // The event loop takes an event posted now, and the port is closed.
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    QElapsedTimer waited;
    waited.start();
    while (!ran && waited.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    responds = ran && !P->Link.IsOpen();
}

Result Bench::Run(int number)
{
    const Plan plan = MakePlan(Seed, number);
    Result result;
    result.Number = number;
    result.Write = plan.Write;
    result.Kind = plan.Kind;
    std::string detail = plan.Detail;

    Zqt52::Simulator unit(plan.Unit);
    std::string error;
    if (!unit.Open(&error))
        qFatal("simulator: %s", error.c_str());
    unit.SetMemory(plan.Device);
    unit.Start();
    P->Device = QString::fromStdString(unit.DevicePath());

    const QMap<QString, QByteArray> filesBefore = FilesOf(P->Folder.path());
    if (plan.Kind == Fault::CliClose) {
        RunCliWrite(plan, unit, result);
        unit.Stop();
        result.Requests = int(unit.Requests().size());
        result.Damaged = unit.DamagedReplies();
        result.BoundMs = FixedBoundMs + result.Requests * RequestBoundMs;
        result.OverBound = result.ElapsedMs > result.BoundMs;
        result.FilesChanged = FilesOf(P->Folder.path()) != filesBefore;
        return result;
    }
    const bool close = plan.Kind == Fault::Close;
    bool usable = true;
    bool responds = false;
    QList<Box> boxes;
    if (close)
        RunWindowClose(plan, unit, result, boxes, usable, responds);
    else
        RunTransfer(plan, result, boxes, responds);
    unit.Stop();

    if (Trace) {
        for (const std::string& line : unit.Requests())
            std::fprintf(stderr, "%d <- %s\n", number, Visible(line).c_str());
        for (const std::string& line : unit.Replies())
            std::fprintf(stderr, "%d -> %s\n", number, Visible(line).c_str());
    }
    const ImageWords memory = unit.Memory();
    result.Requests = int(unit.Requests().size());
    result.Damaged = unit.DamagedReplies();
    // A unit that hung up hears no more; the program may still have tried
    // the rest of a block.
    const int heard = result.Requests + (plan.Kind == Fault::HangUp ? 8 : 0);
    result.BoundMs = FixedBoundMs + heard * RequestBoundMs;
    result.OverBound = result.ElapsedMs > result.BoundMs;
    result.Unresponsive = !responds;
    QMap<QString, QByteArray> filesAfter = FilesOf(P->Folder.path());
    if (close) {
        // The close wrote the INI file: the port in it, nothing else changed.
        const QString ini = QFileInfo(P->Env.IniPath).fileName();
        if (!filesAfter.value(ini).contains("CommPort=COM3\r\n"))
            result.FilesChanged = true;
        filesAfter[ini] = filesBefore.value(ini);
    }
    result.FilesChanged = result.FilesChanged || filesAfter != filesBefore;
    if (close)
        OpenWindow();

    result.Boxes = int(boxes.size());
    bool verifyCut = false;
    for (const Box& box : boxes) {
        detail += " | " + Quote(box.Text);
        if (box.Text.startsWith(QStringLiteral("No responce")))
            verifyCut = true;
        if (!plan.Write && box.Text.startsWith(ReadDone)) {
            // Whatever the message (in range or not, same as the saved
            // project or not), all data was read and what is shown is the
            // device's.
            result.Succeeded = true;
            if (box.Image != memory)
                result.WrongImage = true;
        }
        if (plan.Write && box.Text == WrittenOk) {
            result.Succeeded = true;
            if (box.Image != memory)
                result.FalseSuccess = true;
        }
        if (plan.Write && box.Text.startsWith(FoundErrors) && box.Text.endsWith(ErrorsVerifying)) {
            // A verify that ran through counts every word the device holds
            // differently; one cut short at most those.
            const int counted = box.Text.mid(FoundErrors.size()).chopped(ErrorsVerifying.size()).toInt();
            const int differing = Differences(box.Image, memory);
            if (verifyCut ? counted > differing : counted != differing)
                result.WrongImage = true;
        }
    }
    if (boxes.isEmpty())
        detail += usable ? " | no message" : " | button disabled";
    result.Detail = detail;
    return result;
}

std::string Format(const Result& r)
{
    std::ostringstream line;
    line << r.Number << ' ' << (r.Write ? "write" : "read") << ' ' << FaultName(r.Kind) << ' '
         << (r.Succeeded ? "ok" : "failed") << ' ' << r.Boxes << ' ' << r.ElapsedMs << ' ' << r.BoundMs << ' '
         << r.Requests << ' ' << r.Damaged << ' ' << r.OverBound << r.FalseSuccess << r.WrongImage << r.Unresponsive
         << r.FilesChanged << r.HalfWritten << ' ' << r.Detail;
    return line.str();
}

bool Parse(const std::string& text, Result& r)
{
    std::istringstream line(text);
    std::string op, kind, outcome, flags;
    if (!(line >> r.Number >> op >> kind >> outcome >> r.Boxes >> r.ElapsedMs >> r.BoundMs >> r.Requests >> r.Damaged >>
          flags) ||
        flags.size() != 6)
        return false;
    r.Write = op == "write";
    r.Kind = Fault::Count;
    for (int k = 0; k < FaultCount; ++k)
        if (FaultName(Fault(k)) == kind)
            r.Kind = Fault(k);
    r.Succeeded = outcome == "ok";
    r.OverBound = flags[0] == '1';
    r.FalseSuccess = flags[1] == '1';
    r.WrongImage = flags[2] == '1';
    r.Unresponsive = flags[3] == '1';
    r.FilesChanged = flags[4] == '1';
    r.HalfWritten = flags[5] == '1';
    std::getline(line >> std::ws, r.Detail);
    return r.Kind != Fault::Count;
}

} // namespace Soak

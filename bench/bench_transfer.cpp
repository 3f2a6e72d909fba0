// The device transfer against its floor: full Reads and full Writes with
// verify, through ButtonReadClick and ButtonWriteClick, against zqt52-sim
// running as a process of its own on a real pseudo-terminal, once with a
// prompt unit and once with the unit pacing the line at 19200 baud.
//
// The floor is what the protocol makes the program wait: the Pause and
// AwaitReply waits that the algorithm reaches with a prompt unit, plus,
// when the unit paces the line, the wire time of every character of every
// request and reply, counted from the unit's own trace of this run. CPU
// time is that of this process (the unit's is its own), and so is the peak
// resident memory, started afresh before the transfers.
//
// The same Reads and Writes through a latency relay (latency_relay) that
// holds each chunk the unit sends for 16 ms, for 0 to 16 ms at random and
// for 1 ms, as a USB serial adapter's latency timer does: their floor adds
// the latency the relay applied to every reply, from its trace, and the
// relay's own cost (its pseudo-terminal hop), measured in the same run as a
// relay that holds nothing against the direct prompt unit.
//
// A last case floods the line: a unit that streams text without carriage
// return as fast as the line takes it during whole Reads (which then fail
// to identify it); what it costs this process in CPU time and memory.
//
//   bench_transfer [runs [case]]   case: only the cases whose name holds it
//                                  (for a profile), e.g. read/paced,
//                                  write-verify/latency-16ms
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSerialPort>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "LatencyRelay.h"
#include "ProjectFolder.h"
#include "core/model/SetupImage.h"

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

// One character at 19200 baud, 8N1: ten bits.
constexpr double CharacterMs = 10.0 / 19200 * 1000;

// The waits of the algorithm with a unit that answers at once.
// ConnectTarget: the answer to the opening request is never evaluated, so
// the first attempt's AwaitReply (100 ms) runs out; the repeated request is
// answered at once and identifies the unit.
constexpr double IdentifyWaitMs = 100;
// A block: ExchangeBlock's pause after the accepted reply, then the block
// loop's own pause.
constexpr double BlockPausesMs = 25 + 25;
constexpr int Blocks = 16;
// Read: the 25 ms in which the image is blanked, then the block loop.
constexpr double ReadWaitsMs = IdentifyWaitMs + 25 + Blocks * BlockPausesMs;
// Write: a 25 ms pause before the write phase and one before the verify.
constexpr double WriteWaitsMs = IdentifyWaitMs + 25 + Blocks * BlockPausesMs + 25 + Blocks * BlockPausesMs;

// zqt52-sim as a child process, tracing every line on its standard error.
class SimProcess
{
  public:
    SimProcess(const std::string& exe, const std::vector<std::string>& args)
    {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        for (int fd : {out[0], out[1], err[0], err[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const bool spawned = posix_spawn(&Pid, exe.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        Trace = err[0];
        fcntl(Trace, F_SETFL, fcntl(Trace, F_GETFL) | O_NONBLOCK);
        if (!spawned) {
            Pid = -1;
            close(out[0]);
            return;
        }
        // The first line is the device to open.
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            Device += c;
        close(out[0]);
    }
    ~SimProcess()
    {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
        if (Trace >= 0)
            close(Trace);
    }
    // The lines traced since the last call: requests ("<- ") and replies
    // ("-> ") without their carriage returns.
    std::vector<std::string> TakeTrace()
    {
        char buffer[4096];
        ssize_t n;
        while ((n = read(Trace, buffer, sizeof buffer)) > 0)
            Pending.append(buffer, size_t(n));
        std::vector<std::string> lines;
        size_t end;
        while ((end = Pending.find('\n')) != std::string::npos) {
            lines.push_back(Pending.substr(0, end));
            Pending.erase(0, end + 1);
        }
        return lines;
    }

    pid_t Pid = -1;
    std::string Device;

  private:
    int Trace = -1;
    std::string Pending;
};

// What the unit's trace says about one transfer.
struct Traffic {
    std::vector<std::string> Requests;
    long long Characters = 0; // both ways, carriage returns included
};

Traffic TrafficOf(const std::vector<std::string>& trace)
{
    Traffic traffic;
    for (const std::string& line : trace) {
        const bool request = line.rfind("<- ", 0) == 0;
        if (!request && line.rfind("-> ", 0) != 0)
            continue;
        if (request)
            traffic.Requests.push_back(line.substr(3));
        traffic.Characters += (long long)(line.size() - 3 + 1);
    }
    return traffic;
}

// The requests a clean transfer makes: two identify requests (the answer
// to the first is never evaluated), then the block passes. Only their
// kind and address are compared.
std::vector<std::string> ExpectedRequests(bool write)
{
    std::vector<std::string> heads{"s", "s"};
    const char* passes = write ? "wr" : "r";
    for (const char* pass = passes; *pass; ++pass)
        for (int block = 0; block < Blocks; ++block) {
            char head[8];
            std::snprintf(head, sizeof head, "%c%02X08", *pass, block * 8);
            heads.emplace_back(head);
        }
    return heads;
}

bool IsClean(const Traffic& traffic, bool write)
{
    const std::vector<std::string> expected = ExpectedRequests(write);
    if (traffic.Requests.size() != expected.size())
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
        if (traffic.Requests[i].compare(0, expected[i].size(), expected[i]) != 0)
            return false;
    return true;
}

struct Sample {
    double WallMs;
    double FloorMs;
    double ProcessCpuMs;
    double ThreadCpuMs;
    double ExchangeMs; // request written to reply in, summed over exchanges
    double WireMs;     // the wire time of the paced unit's characters
    double RelayMs;    // the latency the relay applied to the replies
    double LateMs;     // the relay's own lateness in passing replies on
};

// When the port wrote a request and last took in bytes, seen from the
// port's own signals: where the time over the floor goes.
class PortTimeline
{
  public:
    explicit PortTimeline(QSerialPort& port)
    {
        QObject::connect(&port, &QSerialPort::bytesWritten, &Guard, [this, &port] {
            if (port.bytesToWrite() == 0)
                Events.push_back({Clock::now(), true});
        });
        QObject::connect(&port, &QSerialPort::readyRead, &Guard, [this] { Events.push_back({Clock::now(), false}); });
    }
    void Clear() { Events.clear(); }
    // Each exchange runs from its request written to the last bytes in
    // before the next request.
    double ExchangeMs() const
    {
        double total = 0;
        for (size_t i = 0; i < Events.size(); ++i) {
            if (!Events[i].Sent)
                continue;
            size_t last = i;
            for (size_t j = i + 1; j < Events.size() && !Events[j].Sent; ++j)
                last = j;
            total += std::chrono::duration<double, std::milli>(Events[last].At - Events[i].At).count();
        }
        return total;
    }

  private:
    struct Event {
        Clock::time_point At;
        bool Sent;
    };
    std::vector<Event> Events;
    QObject Guard;
};

std::string SelfDirectory()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

// The image in the unit and in the saved project: settings switched on and
// a description, so that a Read finds a project it must compare.
ImageWords BenchImage()
{
    ImageWords image = DefaultImage();
    image[4] = 5;  // voltage min -5 %
    image[5] = 5;  // voltage max +5 %
    image[8] = 20; // frequency min -2 Hz
    image[12] = uint16_t(image[12] | (1u << 6) | (1u << 7) | (1u << 8));
    SetDescription(image, "Bench substation, feeder 1");
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    Bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    const std::string sim = SelfDirectory() + "../tools/zqt52-sim/zqt52-sim";
    const std::string relayExe = SelfDirectory() + "latency_relay";
    const QString readDone = QStringLiteral("All data is read from Target   \r\n");
    const QString writeDone = QStringLiteral("All data is written to target   \r\n");

    long transferPeakKiB = 0;
    long rssBeforeKiB = 0;
    bool peakReset = false;
    // Per path (read, write-verify): the direct prompt unit's wall time, and
    // what the relay itself adds to it.
    std::map<std::string, double> directWallMs, relayHopMs;
    for (const Bench::UnitMode& current : Bench::UnitModes()) {
        const bool paced = current.Paced;
        const char* mode = current.Name.c_str();
        // The device's memory lives outside the program folder.
        TestFolder folder, device;
        const QByteArray text = QByteArray::fromStdString(Bench::ProjectFileText(BenchImage()));
        TestFolder::WriteFile(device.Dir() + QStringLiteral("device.DHX"), text);
        TestFolder::WriteFile(folder.Dir() + QStringLiteral("0001.DHX"), text);
        std::vector<std::string> args{"--verbose", "--load", device.Dir().toStdString() + "device.DHX"};
        if (paced)
            args.push_back("--pace");
        SimProcess unit(sim, args);
        if (unit.Device.empty()) {
            std::printf("NOTE transfer %s zqt52-sim did not start (%s)\n", mode, sim.c_str());
            return 1;
        }
        std::optional<SimProcess> relay;
        if (current.Relay) {
            relay.emplace(relayExe, std::vector<std::string>{unit.Device, std::to_string(current.Relay->MinUs),
                                                             std::to_string(current.Relay->MaxUs), Bench::RelaySeed});
            if (relay->Device.empty()) {
                std::printf("NOTE transfer %s latency_relay did not start (%s)\n", mode, relayExe.c_str());
                return 1;
            }
        }
        const std::string reachedAt = relay ? relay->Device : unit.Device;
        folder.WriteIni("[Ports]\r\nCOM3=" + QByteArray::fromStdString(reachedAt) +
                        "\r\n[Setup]\r\nCommPort=COM3\r\nDescription=Bench substation, feeder 1\r\n");
        auto w = folder.Open();
        if (!Bench::ReportBoxes("transfer", "start-up", *folder.Dialogs) ||
            WindowProbe::CurrentProjectFile(*w) != "0001.DHX")
            std::printf("NOTE transfer the window did not start with its project\n");
        unit.TakeTrace();
        if (relay)
            relay->TakeTrace();
        PortTimeline timeline(*WindowProbe::Link(*w).SerialPort());

        for (const bool write : {false, true}) {
            const char* path = write ? "write-verify" : "read";
            const QString& done = write ? writeDone : readDone;
            const double waitsMs = write ? WriteWaitsMs : ReadWaitsMs;
            const std::string caseName = std::string(path) + "/" + mode;
            if (caseName.find(only) == std::string::npos)
                continue;
            std::vector<Sample> samples;
            // The peak of the transfers alone, from the size before them.
            rssBeforeKiB = std::max(rssBeforeKiB, Bench::CurrentRssKiB());
            peakReset = Bench::ResetPeakRss();
            for (int i = -1; i < runs; ++i) {
                folder.Dialogs->Boxes.clear();
                timeline.Clear();
                const double cpu0 = Bench::ProcessCpuSeconds(), thread0 = Bench::ThreadCpuSeconds();
                const auto start = Clock::now();
                if (write)
                    WindowProbe::ButtonWriteClick(*w);
                else
                    WindowProbe::ButtonReadClick(*w);
                const auto end = Clock::now();
                const double cpu1 = Bench::ProcessCpuSeconds(), thread1 = Bench::ThreadCpuSeconds();
                // Let the unit's trace of the last reply arrive.
                QCoreApplication::processEvents();
                usleep(20000);
                const Traffic traffic = TrafficOf(unit.TakeTrace());
                const Bench::RelayHolds holds = relay ? Bench::HoldsOf(relay->TakeTrace()) : Bench::RelayHolds{};
                const bool ok = folder.Dialogs->Boxes.size() == 1 && folder.Dialogs->Boxes.front().Text == done &&
                                IsClean(traffic, write);
                if (!ok) {
                    std::printf("NOTE transfer %s/%s run %d not clean: %zu requests\n", path, mode, i,
                                traffic.Requests.size());
                    Bench::ReportBoxes("transfer", path, *folder.Dialogs);
                    continue;
                }
                transferPeakKiB = std::max(transferPeakKiB, Bench::PeakRssKiB());
                if (i < 0)
                    continue;
                const double wireMs = paced ? double(traffic.Characters) * CharacterMs : 0;
                const double hop = current.Relay && !current.Relay->OwnCost ? relayHopMs[path] : 0;
                samples.push_back({std::chrono::duration<double, std::milli>(end - start).count(),
                                   waitsMs + wireMs + holds.AppliedMs + hop, (cpu1 - cpu0) * 1000,
                                   (thread1 - thread0) * 1000, timeline.ExchangeMs(), wireMs, holds.AppliedMs,
                                   holds.LateMs});
            }
            if (samples.empty()) {
                std::printf("NOTE transfer %s/%s no clean run\n", path, mode);
                continue;
            }
            std::vector<double> wall, floor, ratio, cpu, cpuRatio, threadRatio, exchange, between, latency, late;
            for (const Sample& s : samples) {
                // The exchanges beyond their wire time and the relay's
                // latency, and everything else beyond the waits.
                exchange.push_back(s.ExchangeMs - s.WireMs - s.RelayMs);
                latency.push_back(s.RelayMs);
                late.push_back(s.LateMs);
                between.push_back(s.WallMs - s.ExchangeMs - waitsMs);
                wall.push_back(s.WallMs);
                floor.push_back(s.FloorMs);
                ratio.push_back(s.WallMs / s.FloorMs);
                cpu.push_back(s.ProcessCpuMs);
                cpuRatio.push_back(s.ProcessCpuMs / s.WallMs);
                threadRatio.push_back(s.ThreadCpuMs / s.WallMs);
            }
            Bench::Line line("transfer", caseName);
            line.Add("runs", (long long)samples.size())
                .Add("wall_ms", Bench::Median(wall), 1)
                .Add("floor_ms", Bench::Median(floor), 1)
                .Add("waits_ms", waitsMs, 1);
            if (relay)
                line.Add("latency_ms", Bench::Median(latency), 1).Add("relay_late_ms", Bench::Median(late), 1);
            if (!relay && !paced)
                directWallMs[path] = Bench::Median(wall);
            if (relay && current.Relay->OwnCost) {
                relayHopMs[path] = std::max(0.0, Bench::Median(wall) - directWallMs[path] - Bench::Median(latency));
                line.Add("relay_hop_ms", relayHopMs[path], 1);
            } else if (relay) {
                line.Add("relay_hop_ms", relayHopMs[path], 1);
            }
            line.Add("overhead_ms", Bench::Median(wall) - Bench::Median(floor), 1)
                .Add("exchanges_over_wire_ms", Bench::Median(exchange), 1)
                .Add("rest_over_waits_ms", Bench::Median(between), 1)
                .Add("cpu_ms", Bench::Median(cpu), 1);
            if (relay && current.Relay->OwnCost)
                line.Add("wall/floor", Bench::Median(ratio), 4);
            else
                line.Goal("wall/floor", Bench::Median(ratio), 1.03);
            line.Goal("cpu/wall", Bench::Median(cpuRatio), 0.05)
                .Add("main_thread_cpu/wall", Bench::Median(threadRatio), 4)
                .Print();
        }
        w->close();
    }
    const std::string floodCase = "read/flood-without-cr";
    if (floodCase.find(only) != std::string::npos) {
        TestFolder folder;
        SimProcess unit(sim, {"--stream-from=0"});
        folder.WriteIni("[Ports]\r\nCOM3=" + QByteArray::fromStdString(unit.Device) +
                        "\r\n[Setup]\r\nCommPort=COM3\r\n");
        auto w = folder.Open();
        folder.Dialogs->Boxes.clear();
        qint64 most = 0;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout,
                         [&] { most = std::max(most, WindowProbe::Link(*w).SerialPort()->bytesAvailable()); });
        const long before = Bench::CurrentRssKiB();
        const bool reset = Bench::ResetPeakRss();
        const int reads = std::max(1, runs / 2);
        std::vector<double> cpuRatio;
        double wallMs = 0;
        watch.start();
        for (int i = 0; i < reads; ++i) {
            const double cpu0 = Bench::ProcessCpuSeconds();
            const auto start = Clock::now();
            WindowProbe::ButtonReadClick(*w);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            wallMs += ms;
            cpuRatio.push_back((Bench::ProcessCpuSeconds() - cpu0) * 1000 / ms);
        }
        watch.stop();
        const long growth = Bench::PeakRssKiB() - before;
        Bench::Line("transfer", floodCase)
            .Add("reads", (long long)reads)
            .Add("wall_ms", wallMs, 1)
            .Add("queue_most_bytes", (long long)most)
            .Add("peak_rss_growth_kib", (long long)growth)
            .Add("peak_is_of_flood", std::string(reset ? "yes" : "no(since-start)"))
            .Goal("cpu/wall", Bench::Median(cpuRatio), 0.05)
            .Goal("peak_rss_growth_mib", double(growth) / 1024, 2.0, 2)
            .Print();
        w->close();
    }
    Bench::Line("memory", "transfer")
        .Add("rss_before_kib", (long long)rssBeforeKiB)
        .Add("peak_rss_kib", (long long)transferPeakKiB)
        .Add("peak_is_of_transfers", std::string(peakReset ? "yes" : "no(since-start)"))
        .Print();
    return 0;
}

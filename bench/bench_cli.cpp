// mvq40-cli as a whole process: read and write (with verify) against
// zqt52-sim on a real pseudo-terminal, prompt and pacing the line at 19200
// baud, against the floor of the protocol; and show of one project file.
//
// The floor is what the protocol makes the program wait: the pauses and
// reply waits a clean transfer reaches (as bench_transfer counts them for
// the window), plus, when the unit paces the line, the wire time of every
// character of every request and reply, counted from the command's own
// trace of the run. Wall and CPU time are the child's, from its start to
// its end, start-up included.
//
// The same read and write through a latency relay (latency_relay) that holds
// each chunk the unit sends for 16 ms, for 0 to 16 ms at random and for
// 1 ms, as a USB serial adapter's latency timer does: their floor adds the
// latency the relay applied to every reply, from its trace, and the relay's
// own cost (its pseudo-terminal hop), measured in the same run as a relay
// that holds nothing against the direct prompt unit.
//
//   bench_cli [runs]
#include <sys/resource.h>
#include <sys/time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "LatencyRelay.h"
#include "ProjectFolder.h"
#include "core/model/SetupImage.h"

namespace
{

constexpr double CharacterMs = 10.0 / 19200 * 1000;
// The waits of a clean transfer with a prompt unit: the identify request
// whose answer is not evaluated (100 ms), 25 ms before the blocks, and
// 25 + 25 ms for each of the 16 blocks of a pass; a Write has a second
// pass and 25 ms before it.
constexpr double ReadWaitsMs = 100 + 25 + 16 * 50;
constexpr double WriteWaitsMs = ReadWaitsMs + 25 + 16 * 50;

double ChildCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

struct Run {
    bool Ok = false;
    double WallMs = 0;
    double CpuMs = 0;
};

Run RunCli(const QString& cli, const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const double cpu0 = ChildCpuMs();
    QElapsedTimer clock;
    clock.start();
    process.start(cli, arguments);
    const bool finished = process.waitForStarted() && process.waitForFinished(60000);
    Run run;
    run.WallMs = double(clock.nsecsElapsed()) / 1e6;
    run.CpuMs = ChildCpuMs() - cpu0;
    run.Ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

// What the trace of one run says: the requests sent and the characters
// both ways, carriage returns included.
struct Traffic {
    int Requests = 0;
    long long Characters = 0;
};

Traffic TrafficOf(const QString& tracePath)
{
    QFile file(tracePath);
    Traffic traffic;
    if (!file.open(QIODevice::ReadOnly))
        return traffic;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.size() < 13 || (line[11] != '>' && line[11] != '<'))
            continue;
        if (line[11] == '>')
            ++traffic.Requests;
        traffic.Characters += line.size() - 13 + 1;
    }
    return traffic;
}

// The relay's trace lines since the last call.
std::vector<std::string> TakeRelayTrace(QProcess& relay)
{
    while (relay.waitForReadyRead(20)) {
    }
    std::vector<std::string> lines;
    for (const QByteArray& line : relay.readAllStandardError().split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return lines;
}

ImageWords BenchImage()
{
    ImageWords image = DefaultImage();
    image[4] = 5;
    image[5] = 5;
    image[8] = 20;
    image[12] = uint16_t(image[12] | (1u << 6) | (1u << 7) | (1u << 8));
    SetDescription(image, "Bench substation, feeder 1");
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString self = QCoreApplication::applicationDirPath();
    const QString cli = self + QStringLiteral("/../src/cli/mvq40-cli");
    const QString sim = self + QStringLiteral("/../tools/zqt52-sim/zqt52-sim");
    const QString relayExe = self + QStringLiteral("/latency_relay");
    QTemporaryDir dir;
    const QString project = dir.path() + QStringLiteral("/0001.DHX");
    {
        QFile file(project);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(Bench::ProjectFileText(BenchImage())));
    }
    const QString ini = dir.path() + QStringLiteral("/mvq40-setup.INI");
    QFile(ini).open(QIODevice::WriteOnly);

    // Per path (read, write-verify): the direct prompt unit's wall time, and
    // what the relay itself adds to it.
    std::map<std::string, double> directWallMs, relayHopMs;
    for (const Bench::UnitMode& current : Bench::UnitModes()) {
        const bool paced = current.Paced;
        const char* mode = current.Name.c_str();
        QProcess unit;
        QStringList simArguments{QStringLiteral("--load"), project};
        if (paced)
            simArguments << QStringLiteral("--pace");
        unit.start(sim, simArguments);
        if (!unit.waitForStarted() || !unit.waitForReadyRead(5000)) {
            std::printf("NOTE cli %s zqt52-sim did not start (%s)\n", mode, qPrintable(sim));
            return 1;
        }
        QString device = QString::fromUtf8(unit.readLine().trimmed());
        QProcess relay;
        if (current.Relay) {
            relay.start(relayExe, {device, QString::number(current.Relay->MinUs), QString::number(current.Relay->MaxUs),
                                   QString::fromLatin1(Bench::RelaySeed)});
            relay.setReadChannel(QProcess::StandardOutput);
            if (!relay.waitForStarted() || !relay.waitForReadyRead(5000)) {
                std::printf("NOTE cli %s latency_relay did not start (%s)\n", mode, qPrintable(relayExe));
                return 1;
            }
            device = QString::fromUtf8(relay.readLine().trimmed());
            relay.setReadChannel(QProcess::StandardError);
        }
        for (const bool write : {false, true}) {
            const std::string path = write ? "write-verify" : "read";
            const std::string caseName = path + "/" + mode;
            // write reads the device first (its as-found), then writes and verifies.
            const double waitsMs = write ? ReadWaitsMs + WriteWaitsMs : ReadWaitsMs;
            const int requests = write ? (2 + 16) + (2 + 16 * 2) : 2 + 16;
            std::vector<double> wall, floor, ratio, cpu, cpuRatio, latency, late;
            for (int i = -1; i < runs; ++i) {
                const QString trace = dir.path() + QStringLiteral("/trace-%1.txt").arg(i + 1);
                QFile::remove(trace);
                QStringList arguments{QStringLiteral("--ini"),   ini,  QStringLiteral("--port"), device,
                                      QStringLiteral("--trace"), trace};
                if (write)
                    arguments << QStringLiteral("write") << project;
                else
                    arguments << QStringLiteral("read");
                if (current.Relay)
                    TakeRelayTrace(relay);
                const Run run = RunCli(cli, arguments);
                const Traffic traffic = TrafficOf(trace);
                const Bench::RelayHolds holds =
                    current.Relay ? Bench::HoldsOf(TakeRelayTrace(relay)) : Bench::RelayHolds{};
                const double relayMs = holds.AppliedMs;
                if (!run.Ok || traffic.Requests != requests) {
                    std::printf("NOTE cli %s run %d not clean: %d requests\n", caseName.c_str(), i, traffic.Requests);
                    continue;
                }
                if (i < 0)
                    continue;
                const double hop = current.Relay && !current.Relay->OwnCost ? relayHopMs[path] : 0;
                const double floorMs = waitsMs + (paced ? double(traffic.Characters) * CharacterMs : 0) + relayMs + hop;
                latency.push_back(relayMs);
                late.push_back(holds.LateMs);
                wall.push_back(run.WallMs);
                floor.push_back(floorMs);
                ratio.push_back(run.WallMs / floorMs);
                cpu.push_back(run.CpuMs);
                cpuRatio.push_back(run.CpuMs / run.WallMs);
            }
            if (wall.empty()) {
                std::printf("NOTE cli %s no clean run\n", caseName.c_str());
                continue;
            }
            Bench::Line line("cli", caseName);
            line.Add("runs", (long long)wall.size())
                .Add("wall_ms", Bench::Median(wall), 1)
                .Add("floor_ms", Bench::Median(floor), 1);
            if (current.Relay)
                line.Add("latency_ms", Bench::Median(latency), 1).Add("relay_late_ms", Bench::Median(late), 1);
            if (!current.Relay && !paced)
                directWallMs[path] = Bench::Median(wall);
            if (current.Relay && current.Relay->OwnCost)
                relayHopMs[path] = std::max(0.0, Bench::Median(wall) - directWallMs[path] - Bench::Median(latency));
            if (current.Relay)
                line.Add("relay_hop_ms", relayHopMs[path], 1);
            line.Add("overhead_ms", Bench::Median(wall) - Bench::Median(floor), 1).Add("cpu_ms", Bench::Median(cpu), 1);
            if (current.Relay && current.Relay->OwnCost)
                line.Add("wall/floor", Bench::Median(ratio), 4);
            else
                line.Goal("wall/floor", Bench::Median(ratio), 1.03);
            line.Goal("cpu/wall", Bench::Median(cpuRatio), 0.05).Print();
        }
        if (current.Relay) {
            relay.terminate();
            relay.waitForFinished();
        }
        unit.terminate();
        unit.waitForFinished();
    }

    // show of one file, the whole process.
    std::vector<double> wall, cpu;
    for (int i = -1; i < runs * 4; ++i) {
        const Run run = RunCli(cli, {QStringLiteral("--ini"), ini, QStringLiteral("show"), project});
        if (!run.Ok) {
            std::printf("NOTE cli show failed\n");
            return 1;
        }
        if (i >= 0) {
            wall.push_back(run.WallMs);
            cpu.push_back(run.CpuMs);
        }
    }
    const Bench::Stats stats = Bench::Summarise(wall);
    Bench::Line("cli", "show/one-file")
        .Add("runs", (long long)wall.size())
        .Add("max_ms", stats.Max, 2)
        .Add("cpu_ms", Bench::Median(cpu), 2)
        .Goal("median_ms", stats.Median, 20, 2)
        .Print();
    return Bench::Line::AllGoalsMet() ? 0 : 2;
}

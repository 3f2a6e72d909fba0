// fault-soak: many Reads and Writes of the program's window against the
// simulated programmer unit, each with one seeded random fault, checked
// after each: within its time bound, the window still responding, success
// shown only over the right data, no file of the program folder changed.
//
// The transfers run in worker processes (this program again, --worker),
// each with one window on an offscreen display, fed transfer numbers on
// standard input; a worker that dies is a crash, one that overruns the
// protocol's longest transfer is killed as a hang, and a new one takes
// the rest.
#include <QApplication>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <getopt.h>
#include <iostream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Transfer.h"
#include "core/text/OptionNumber.h"

namespace
{

const char Usage[] = R"(Usage: fault-soak [OPTION]...
Runs Reads and Writes of MVQ40 Setup against the simulated ZQT52 unit,
each with one random fault drawn from the seed, and checks each: it ended
within its time bound, the window still responds, "All data is written to
target" came only when the device holds the image, a Read that reported
success holds exactly the device's memory, and no project file changed.
Prints one summary line; exits 1 when a transfer under a fault the line's
checksum always catches (all but heavy-damage) broke a check, or any
crashed or hung.

  -s, --seed=N       seed of the faults (default 1)
  -n, --count=N      transfers to run (default 100)
      --only=K       run transfer K of the seed alone (to look at it again)
  -j, --jobs=N       worker processes (default 4)
  -v, --verbose      print every transfer on standard error
  -t, --trace        also the lines the unit received and answered (before
                     any damage), for each transfer
  -h, --help         show this text

Fault kinds: clean, silence from a random block, one damaged byte in
replies, heavy damage (2 to 8 bytes), replies split into pieces, two
replies joined, noise, wrong or lower-case checksums, a word the device
stores differently (Write), hang-up, the target button pressed late, a
slow unit, a unit that echoes every request; behind replies, at a moment
in the pauses after them, a lone carriage return, noise with or without
one, a sound reply to another block, the reply before again; a unit that
streams text without carriage return; a close request (the window's or a
SIGTERM, SIGHUP or SIGINT) during a Write, after which the device must
hold the whole image, verified, before the window closes; a real signal
to mvq40-cli write at a seeded request, after which the same must hold
before the command exits.
)";

using Clock = std::chrono::steady_clock;

struct Worker {
    pid_t Pid = -1;
    int ToWorker = -1;
    int FromWorker = -1;
    std::string Input;       // bytes read, not yet a whole line
    bool Ready = false;      // set up and waiting for a transfer
    std::optional<int> Busy; // the transfer it runs
    Clock::time_point Started;
};

struct Tally {
    int Run = 0, Reads = 0, Writes = 0, Succeeded = 0, ReportedFailures = 0;
    std::array<int, Soak::FaultCount> Kinds{};
    int Hangs = 0, Crashes = 0, FalseSuccesses = 0, WrongImages = 0, Unresponsive = 0, FilesChanged = 0,
        HalfWritten = 0;
    int HeavyFalseSuccesses = 0, HeavyWrongImages = 0;
    int Damaged = 0, SlowestMs = 0;
    double WorstShare = 0; // elapsed / bound, the highest
    std::vector<std::string> Failures;
};

void Count(Tally& t, const Soak::Result& r)
{
    ++t.Run;
    ++(r.Write ? t.Writes : t.Reads);
    ++t.Kinds[size_t(r.Kind)];
    ++(r.Succeeded ? t.Succeeded : t.ReportedFailures);
    t.Damaged += r.Damaged;
    t.SlowestMs = std::max(t.SlowestMs, r.ElapsedMs);
    if (r.BoundMs > 0)
        t.WorstShare = std::max(t.WorstShare, double(r.ElapsedMs) / r.BoundMs);
    const bool heavy = !Soak::Guaranteed(r.Kind);
    t.Hangs += r.OverBound;
    t.Unresponsive += r.Unresponsive;
    t.FilesChanged += r.FilesChanged;
    t.HalfWritten += r.HalfWritten;
    (heavy ? t.HeavyFalseSuccesses : t.FalseSuccesses) += r.FalseSuccess;
    (heavy ? t.HeavyWrongImages : t.WrongImages) += r.WrongImage;
    if (r.OverBound || r.Unresponsive || r.FilesChanged || r.HalfWritten ||
        (!heavy && (r.FalseSuccess || r.WrongImage)))
        t.Failures.push_back(Soak::Format(r));
}

void WriteAll(int fd, const std::string& text)
{
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += size_t(n);
    }
}

// ---- worker ------------------------------------------------------------------

int RunWorker(int argc, char** argv, uint64_t seed, bool trace)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Where Qt would fall back to anyway, without saying so in every worker.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = "/tmp/runtime-" + QByteArray::number(::getuid());
        ::mkdir(runtime.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    QApplication app(argc, argv);
    Soak::Bench bench(seed, trace);
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("run ", 0) != 0)
            continue;
        const Soak::Result result = bench.Run(std::stoi(line.substr(4)));
        std::cout << "done " << Soak::Format(result) << std::endl;
    }
    return 0;
}

// ---- coordinator -------------------------------------------------------------

bool StartWorker(Worker& worker, const char* self, uint64_t seed, bool trace)
{
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return false;
    const std::string seedText = std::to_string(seed);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execl(self, self, "--worker", "--seed", seedText.c_str(), trace ? "--trace" : static_cast<char*>(nullptr),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    worker = Worker{};
    worker.Pid = pid;
    worker.ToWorker = in[1];
    worker.FromWorker = out[0];
    return true;
}

// Ends a worker (killed, or told to stop by the end of its input); true
// when it ended cleanly of itself (a sanitizer that found something at exit
// makes the exit status fail).
bool StopWorker(Worker& worker, bool kill)
{
    if (worker.Pid < 0)
        return true;
    if (kill)
        ::kill(worker.Pid, SIGKILL);
    ::close(worker.ToWorker);
    int status = 0;
    ::waitpid(worker.Pid, &status, 0);
    ::close(worker.FromWorker);
    worker.Pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int Coordinate(const char* self, uint64_t seed, const std::vector<int>& numbers, int jobs, bool verbose, bool trace)
{
    Tally tally;
    std::deque<int> queue(numbers.begin(), numbers.end());
    std::vector<Worker> workers(size_t(std::max(1, std::min<int>(jobs, int(numbers.size())))));
    int startFailures = 0;
    for (Worker& worker : workers)
        if (!StartWorker(worker, self, seed, trace))
            ++startFailures;
    // The protocol's longest transfer, then a margin: past that a worker hangs.
    const auto hangAfter = std::chrono::milliseconds(Soak::ProtocolBoundMs + 30000);

    auto lost = [&](Worker& worker, bool hung) {
        if (worker.Busy) {
            const std::string what = hung ? "hang" : "crash";
            tally.Failures.push_back(std::to_string(*worker.Busy) + " " + what);
            ++(hung ? tally.Hangs : tally.Crashes);
            ++tally.Run;
            if (verbose)
                std::fprintf(stderr, "transfer %d: %s\n", *worker.Busy, what.c_str());
        } else if (!worker.Ready) {
            ++startFailures;
        }
        StopWorker(worker, true);
        if (!queue.empty() && startFailures < 3)
            StartWorker(worker, self, seed, trace);
    };

    for (;;) {
        for (Worker& worker : workers) {
            if (worker.Pid >= 0 && worker.Ready && !worker.Busy && !queue.empty()) {
                worker.Busy = queue.front();
                queue.pop_front();
                worker.Started = Clock::now();
                WriteAll(worker.ToWorker, "run " + std::to_string(*worker.Busy) + "\n");
            } else if (worker.Pid >= 0 && worker.Ready && !worker.Busy && queue.empty()) {
                if (!StopWorker(worker, false)) {
                    ++tally.Crashes;
                    tally.Failures.push_back("a worker failed at its exit");
                }
            }
        }
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& worker : workers)
            if (worker.Pid >= 0) {
                fds.push_back({worker.FromWorker, POLLIN, 0});
                owners.push_back(&worker);
            }
        if (fds.empty())
            break;
        if (::poll(fds.data(), nfds_t(fds.size()), 1000) < 0 && errno != EINTR)
            break;
        for (size_t i = 0; i < fds.size(); ++i) {
            Worker& worker = *owners[i];
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t n = ::read(worker.FromWorker, buffer, sizeof buffer);
                if (n <= 0) {
                    lost(worker, false);
                    continue;
                }
                worker.Input.append(buffer, size_t(n));
                for (size_t end; (end = worker.Input.find('\n')) != std::string::npos;) {
                    const std::string line = worker.Input.substr(0, end);
                    worker.Input.erase(0, end + 1);
                    if (line == "ready") {
                        worker.Ready = true;
                    } else if (line.rfind("done ", 0) == 0) {
                        Soak::Result result;
                        if (Soak::Parse(line.substr(5), result)) {
                            Count(tally, result);
                            if (verbose)
                                std::fprintf(stderr, "%s\n", line.c_str() + 5);
                        }
                        worker.Busy.reset();
                    }
                }
            } else if (worker.Busy && Clock::now() - worker.Started > hangAfter) {
                lost(worker, true);
            }
        }
    }

    std::string kinds;
    for (int k = 0; k < Soak::FaultCount; ++k)
        kinds += std::string(k ? ", " : "") + std::string(Soak::FaultName(Soak::Fault(k))) + " " +
                 std::to_string(tally.Kinds[size_t(k)]);
    const int notRun = int(numbers.size()) - tally.Run;
    std::printf("fault-soak seed %llu: %d transfers (%d reads, %d writes), faults: %s; %d succeeded, %d failed as "
                "reported, %d damaged replies; hangs %d, crashes %d, false successes %d, wrong images accepted %d, "
                "unresponsive %d, files changed %d, half-written devices %d; under heavy damage: false successes %d, "
                "wrong images accepted "
                "%d; slowest %d ms, at most %.0f%% of its bound%s\n",
                static_cast<unsigned long long>(seed), tally.Run, tally.Reads, tally.Writes, kinds.c_str(),
                tally.Succeeded, tally.ReportedFailures, tally.Damaged, tally.Hangs, tally.Crashes,
                tally.FalseSuccesses, tally.WrongImages, tally.Unresponsive, tally.FilesChanged, tally.HalfWritten,
                tally.HeavyFalseSuccesses, tally.HeavyWrongImages, tally.SlowestMs, 100 * tally.WorstShare,
                notRun > 0 ? ("; NOT RUN " + std::to_string(notRun)).c_str() : "");
    for (const std::string& failure : tally.Failures)
        std::fprintf(stderr, "FAILED %s\n", failure.c_str());
    return tally.Failures.empty() && notRun == 0 ? 0 : 1;
}

long Number(const char* option, const char* text, long low, long high)
{
    long value = 0;
    if (!ParseNumber(text, low, high, value)) {
        std::fprintf(stderr, "fault-soak: --%s: not a number from %ld to %ld\nTry 'fault-soak --help'.\n", option, low,
                     high);
        std::exit(2);
    }
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    enum { OptOnly = 256, OptWorker };
    const option options[] = {
        {"seed", required_argument, nullptr, 's'},
        {"count", required_argument, nullptr, 'n'},
        {"only", required_argument, nullptr, OptOnly},
        {"jobs", required_argument, nullptr, 'j'},
        {"worker", no_argument, nullptr, OptWorker},
        {"verbose", no_argument, nullptr, 'v'},
        {"trace", no_argument, nullptr, 't'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    uint64_t seed = 1;
    int count = 100;
    int jobs = 4;
    std::optional<int> only;
    bool worker = false;
    bool verbose = false;
    bool trace = false;
    for (int c; (c = getopt_long(argc, argv, "s:n:j:vth", options, nullptr)) != -1;) {
        switch (c) {
        case 's':
            seed = uint64_t(Number("seed", optarg, 0, 0x7FFFFFFF));
            break;
        case 'n':
            count = int(Number("count", optarg, 1, 10000000));
            break;
        case OptOnly:
            only = int(Number("only", optarg, 0, 10000000));
            break;
        case 'j':
            jobs = int(Number("jobs", optarg, 1, 64));
            break;
        case OptWorker:
            worker = true;
            break;
        case 'v':
            verbose = true;
            break;
        case 't':
            trace = true;
            break;
        case 'h':
            std::fputs(Usage, stdout);
            return 0;
        default:
            std::fputs("Try 'fault-soak --help'.\n", stderr);
            return 2;
        }
    }
    if (worker)
        return RunWorker(argc, argv, seed, trace);
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<int> numbers;
    if (only)
        numbers.push_back(*only);
    else
        for (int i = 0; i < count; ++i)
            numbers.push_back(i);
    return Coordinate("/proc/self/exe", seed, numbers, jobs, verbose, trace);
}

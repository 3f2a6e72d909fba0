#include "BenchSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

extern char** environ;

namespace Bench
{

namespace
{

double ClockSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A "Name:   1234 kB" field of /proc/self/status, or -1.
long StatusKiB(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

bool AllMet = true;

} // namespace

int64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double ProcessCpuSeconds()
{
    return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

double ThreadCpuSeconds()
{
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

long CurrentRssKiB()
{
    return StatusKiB("VmRSS");
}

long PeakRssKiB()
{
    const long peak = StatusKiB("VmHWM");
    if (peak >= 0)
        return peak;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool ResetPeakRss()
{
    // "5" resets the peak resident size to the current one (Linux 4.0 on).
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

int CoreCount()
{
    return int(sysconf(_SC_NPROCESSORS_ONLN));
}

Stats Summarise(std::vector<double> samples)
{
    Stats stats;
    stats.Count = samples.size();
    if (samples.empty())
        return stats;
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    stats.Median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    // Nearest rank: the smallest value with at least 99 % of the sample at
    // or below it.
    const size_t rank = size_t(std::ceil(0.99 * double(n)));
    stats.P99 = samples[std::max<size_t>(rank, 1) - 1];
    stats.Min = samples.front();
    stats.Max = samples.back();
    return stats;
}

double Median(std::vector<double> samples)
{
    return Summarise(std::move(samples)).Median;
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

Line::Line(std::string bench, std::string caseName) : BenchName(std::move(bench)), CaseName(std::move(caseName)) {}

Line& Line::Add(const std::string& key, double value, int decimals)
{
    return Add(key, Fixed(value, decimals));
}

Line& Line::Add(const std::string& key, long long value)
{
    return Add(key, std::to_string(value));
}

Line& Line::Add(const std::string& key, const std::string& value)
{
    Fields += ' ' + key + '=' + value;
    return *this;
}

Line& Line::Goal(const std::string& key, double value, double limit, int decimals)
{
    Add(key, value, decimals);
    Goals.push_back({key, value, limit, decimals});
    return *this;
}

void Line::Print()
{
    std::printf("BENCH %s %s%s\n", BenchName.c_str(), CaseName.c_str(), Fields.c_str());
    for (const GoalCheck& goal : Goals) {
        const bool met = goal.Value <= goal.Limit;
        AllMet = AllMet && met;
        std::printf("GOAL %s %s %s %s <= %s %s\n", BenchName.c_str(), CaseName.c_str(), goal.Key.c_str(),
                    Fixed(goal.Value, goal.Decimals).c_str(), Fixed(goal.Limit, 2).c_str(), met ? "met" : "MISSED");
    }
    std::fflush(stdout);
    Fields.clear();
    Goals.clear();
}

bool Line::AllGoalsMet()
{
    return AllMet;
}

ChildRun RunChild(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const int64_t start = MonotonicNs();
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    if (error != 0)
        return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.WallMs = double(MonotonicNs() - start) / 1e6;
    run.PeakRssKiB = usage.ru_maxrss;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

} // namespace Bench

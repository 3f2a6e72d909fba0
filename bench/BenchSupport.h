// What every benchmark shares: clocks, CPU time, resident memory, the
// statistics of a sample and the one line format of the results.
//
// Line format (one line a figure set, fields split by single blanks):
//   BENCH <bench> <case> key=value key=value ...
//   GOAL  <bench> <case> <ratio> <value> <= <limit> met|MISSED
// Times carry their unit in the key (wall_ms, median_us); ratios are plain
// numbers. A GOAL line follows every ratio that has a goal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Bench
{

// Monotonic clock, system-wide (CLOCK_MONOTONIC), in nanoseconds: the same
// time base in a parent and its child processes.
int64_t MonotonicNs();
// CPU time (user + system) of the whole process and of the calling thread.
double ProcessCpuSeconds();
double ThreadCpuSeconds();

// Resident memory of this process in KiB: now (VmRSS) and the peak since
// start or since the last ResetPeakRss (VmHWM).
long CurrentRssKiB();
long PeakRssKiB();
// Starts a new peak from the current resident size; false when the kernel
// does not offer it.
bool ResetPeakRss();

// Processors online.
int CoreCount();

// A child process's run: whether it exited with status 0, its wall time
// from the spawn to its end, and its peak resident memory (from wait4).
struct ChildRun {
    bool Ok = false;
    double WallMs = 0;
    long PeakRssKiB = 0;
};
// Runs command[0] (looked up in PATH when it names no folder) with the
// rest of `command` as its arguments, standard output to /dev/null, and
// waits for it.
ChildRun RunChild(const std::vector<std::string>& command);

struct Stats {
    size_t Count = 0;
    double Median = 0;
    double P99 = 0;
    double Min = 0;
    double Max = 0;
};
// Median, 99th percentile (nearest rank), least and greatest of a sample.
Stats Summarise(std::vector<double> samples);
double Median(std::vector<double> samples);

// One result line, printed (and flushed) when Print is called.
class Line
{
  public:
    Line(std::string bench, std::string caseName);
    Line& Add(const std::string& key, double value, int decimals = 3);
    Line& Add(const std::string& key, long long value);
    Line& Add(const std::string& key, const std::string& value);
    // A ratio with its goal (at most limit): the figure in this line and a
    // GOAL line after it.
    Line& Goal(const std::string& key, double value, double limit, int decimals = 4);
    void Print();
    // Whether every goal of the lines printed so far was met.
    static bool AllGoalsMet();

  private:
    struct GoalCheck {
        std::string Key;
        double Value;
        double Limit;
        int Decimals;
    };
    std::string BenchName;
    std::string CaseName;
    std::string Fields;
    std::vector<GoalCheck> Goals;
};

// A number as text with a fixed count of decimals.
std::string Fixed(double value, int decimals);

} // namespace Bench

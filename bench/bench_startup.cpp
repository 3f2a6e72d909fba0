// Start-up with 0, 1,000, 10,000 and 50,000 project files in the program
// folder: from process start to the window shown with its project loaded,
// one child process (startup_child) per measurement. Beside it, in the same
// run, the floor: a plain loop that lists the same folder, opens each file,
// parses its records and takes its description. Also the longest the window
// went without processing events during the load, the peak resident memory
// of the child (VmHWM), the sorted description list on its own (the part of
// the scan that could turn quadratic), and Save of a new project among many.
//
//   bench_startup [runs]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "ProjectFolder.h"
#include "ui_MVQ40a.h"
#include "window/DescriptionComboBox.h"

extern char** environ;

namespace
{

struct ChildRun {
    bool Ok = false;
    double StartupMs = 0;
    long PeakRssKiB = 0; // the child's whole life, from wait4
    std::map<std::string, std::string> Fields;
};

std::string SelfDirectory()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

ChildRun RunChild(const std::string& exe, const std::string& folder)
{
    ChildRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);

    const std::string spawned = "MVQ_BENCH_SPAWN_NS=" + std::to_string(Bench::MonotonicNs());
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "MVQ_BENCH_SPAWN_NS=", 19) != 0)
            env.push_back(*e);
    env.push_back(const_cast<char*>(spawned.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawnError != 0) {
        close(out[0]);
        return run;
    }
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.PeakRssKiB = usage.ru_maxrss;

    std::istringstream line(text.substr(0, text.find('\n')));
    std::string word;
    line >> word;
    if (word != "SHOWN" || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    while (line >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos)
            run.Fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    run.StartupMs = std::stod(run.Fields["since_spawn_ns"]) / 1e6;
    run.Ok = run.Fields["exposed"] == "1";
    return run;
}

double MillisecondsOf(const std::function<void()>& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
    int Count = 0;
    double StartupMs = 0;
    double FloorMs = 0;
    long PeakRssKiB = 0;
    long ShownPeakRssKiB = 0;
    double LongestWaitMs = 0; // the worst of the runs
};

// The start-up of one folder size, measured runs times (after one run that
// warms the caches), the floor loop interleaved with it.
Result Measure(const std::string& child, int count, int runs)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("mvq-bench-startup-" + std::to_string(getpid()) + "-" + std::to_string(count));
    std::filesystem::create_directories(folder);
    const std::string dir = folder.string() + "/";
    const std::vector<std::string> descriptions = Bench::MakeProjectFolder(dir, count, 40u + unsigned(count));
    // The project shown at the last close: one from the middle of the list.
    std::string expectedFile = "-";
    {
        std::ofstream ini(dir + "mvq40-setup.INI", std::ios::binary);
        ini << "[Setup]\r\nCommPort=COM2\r\n";
        if (count > 0) {
            const int pick = count / 2;
            ini << "Description=" << descriptions[size_t(pick)] << "\r\n";
            char name[32];
            std::snprintf(name, sizeof name, "%04d.DHX", pick + 1);
            expectedFile = name;
        }
    }

    std::vector<double> startup, floor;
    std::vector<double> peak, shownPeak;
    double longestWait = 0;
    ChildRun last;
    for (int i = -1; i < runs; ++i) {
        const ChildRun run = RunChild(child, dir);
        std::vector<std::string> parsed;
        parsed.reserve(size_t(count));
        const double floorMs = MillisecondsOf([&] { Bench::ParseProjectFolder(dir, parsed); });
        if (parsed.size() != size_t(count))
            std::printf("NOTE startup projects-%d the floor found %zu descriptions\n", count, parsed.size());
        if (!run.Ok) {
            std::printf("NOTE startup projects-%d the child did not show its window\n", count);
            continue;
        }
        last = run;
        if (i < 0)
            continue;
        startup.push_back(run.StartupMs);
        floor.push_back(floorMs);
        peak.push_back(double(run.PeakRssKiB));
        shownPeak.push_back(std::stod(run.Fields.at("peak_rss_kib")));
        longestWait = std::max(longestWait, std::stod(run.Fields.at("longest_wait_ns")) / 1e6);
    }
    std::filesystem::remove_all(folder);

    // The window must show what a user would see: every project listed and
    // the last one shown loaded.
    auto field = [&](const char* key) { return last.Fields.count(key) ? last.Fields[key] : std::string("?"); };
    if (field("projects") != std::to_string(count) || field("file") != expectedFile || field("boxes") != "0")
        std::printf("NOTE startup projects-%d loaded %s projects, file %s (expected %s), %s message boxes\n", count,
                    field("projects").c_str(), field("file").c_str(), expectedFile.c_str(), field("boxes").c_str());

    Result result;
    result.Count = count;
    result.StartupMs = Bench::Median(startup);
    result.FloorMs = Bench::Median(floor);
    result.PeakRssKiB = long(Bench::Median(peak));
    result.ShownPeakRssKiB = long(Bench::Median(shownPeak));
    result.LongestWaitMs = longestWait;
    return result;
}

// The sorted description list alone, as the scan builds it: count
// descriptions queued in shuffled order and put into the list at once,
// then one switch of the box's mode (which sorts the list again), and one
// description added by itself at its sorted place (a Save). Beside it, the
// floor: a plain stable sort of the same descriptions, in the same order,
// by the same comparison.
struct ListTimes {
    double AddMs = 0, ModeMs = 0, OneMs = 0, SortMs = 0;
};

ListTimes MeasureDescriptionList(int count)
{
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    QStringList descriptions;
    for (int n : order)
        descriptions << QStringLiteral("Substation %1 feeder %2").arg(n + 1, 6, 10, QLatin1Char('0')).arg(n % 7);
    // Sized as the form sizes it: a box of no size of its own would fit
    // itself to its items at each switch of mode, which the window's never does.
    DescriptionComboBox box;
    box.resize(506, 24);
    ListTimes times;
    times.AddMs = MillisecondsOf([&] {
        for (int i = 0; i < count; ++i)
            box.queueSorted(descriptions[i], i);
        box.insertQueued();
    });
    times.ModeMs = MillisecondsOf([&] { box.setMode(DescriptionComboBox::EntryMode); });
    times.OneMs = MillisecondsOf([&] { box.addSorted(QStringLiteral("Substation 0 added"), count); });
    QStringList plain = descriptions;
    times.SortMs = MillisecondsOf([&] {
        std::stable_sort(plain.begin(), plain.end(),
                         [&box](const QString& a, const QString& b) { return box.compareDescriptions(a, b) < 0; });
    });
    // Fast only counts when right: ascending, each item with its position.
    for (int i = 0; i < box.count(); ++i) {
        const bool ordered = i == 0 || box.compareDescriptions(box.itemText(i - 1), box.itemText(i)) <= 0;
        const int position = box.filePositionAt(i);
        if (!ordered || position < 0 || position > count ||
            (position < count ? descriptions[position] : QStringLiteral("Substation 0 added")) != box.itemText(i)) {
            std::printf("NOTE startup description-list item %d out of order or with a wrong position\n", i);
            break;
        }
    }
    return times;
}

// Save of a new project in a folder of count projects, in this process: the
// look for a project another copy saved meanwhile stats every file of the
// folder but reads only those this copy has not seen as they are.
struct SaveTimes {
    double SaveMs = 0;
    double LookFloorMs = 0; // the plain loop over the folder's entries
};

SaveTimes MeasureSave(int count, int runs)
{
    TestFolder folder;
    Bench::MakeProjectFolder(folder.Dir().toStdString(), count, 90u + unsigned(count));
    auto w = folder.Open();
    std::vector<double> saves;
    for (int i = 0; i < runs; ++i) {
        WindowProbe::ButtonProjectNewClick(*w);
        WindowProbe::Form(*w)->CmbBoxDescription->setEditText(QStringLiteral("Saved by the benchmark %1").arg(i));
        folder.Dialogs->Boxes.clear();
        saves.push_back(MillisecondsOf([&] { WindowProbe::ButtonProjectSaveClick(*w); }));
        if (folder.Dialogs->Texts() != QStringList{QStringLiteral("All data is written to disk.\r\n")})
            Bench::ReportBoxes("startup", "save", *folder.Dialogs);
    }
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i)
        floors.push_back(MillisecondsOf([&] { Bench::StatFolderEntries(folder.Dir().toStdString()); }));
    return {Bench::Median(saves), Bench::Median(floors)};
}

} // namespace

int main(int argc, char* argv[])
{
    Bench::UseOffscreenPlatform();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string child = SelfDirectory() + "startup_child";

    std::vector<Result> results;
    for (int count : {0, 1000, 10000, 50000})
        results.push_back(Measure(child, count, runs));

    // The goal is on what the files add to the start-up (the start-up less
    // that of an empty folder) against the floor of the same folder in the
    // same run: at most twice the plain loop. The window answers input
    // throughout: the longest wait of an event during the load, at most
    // 50 ms, the worst of the runs.
    const Result& none = results[0];
    for (const Result& r : results) {
        Bench::Line line("startup", "projects-" + std::to_string(r.Count));
        line.Add("runs", (long long)runs).Add("startup_ms", r.StartupMs, 1).Add("floor_ms", r.FloorMs, 2);
        if (r.Count > 0) {
            const double perFile = (r.StartupMs - none.StartupMs) / r.Count;
            line.Add("per_file_us", perFile * 1000, 1)
                .Add("floor_per_file_us", r.FloorMs / r.Count * 1000, 2)
                .Add("startup_to_floor", r.StartupMs / r.FloorMs, 2);
            if (r.Count >= 10000)
                line.Goal("scan_to_floor", (r.StartupMs - none.StartupMs) / r.FloorMs, 2, 2)
                    .Goal("longest_wait_ms", r.LongestWaitMs, 50, 1);
            else
                line.Add("scan_to_floor", (r.StartupMs - none.StartupMs) / r.FloorMs, 2)
                    .Add("longest_wait_ms", r.LongestWaitMs, 1);
        }
        line.Print();
    }
    const Result& thousand = results[1];
    const Result& tenThousand = results[2];
    // The start-up as a user sees it, from 1,000 to 10,000 projects, with
    // the growth of the part the files add and that of the plain loop: the
    // file system itself grows faster than linear when a folder holds
    // 10,000 files, so the two are to be read together.
    Bench::Line("startup", "growth-1000-to-10000")
        .Goal("startup", tenThousand.StartupMs / thousand.StartupMs, 11, 2)
        .Add("per_file_part", (tenThousand.StartupMs - none.StartupMs) / (thousand.StartupMs - none.StartupMs), 2)
        .Add("floor", tenThousand.FloorMs / thousand.FloorMs, 2)
        .Print();
    // The peak resident memory of the child's whole life (VmHWM), and what
    // each project adds above the empty start: at most 400 bytes.
    for (const Result& r : results) {
        if (r.Count == 1000)
            continue;
        Bench::Line line("memory", "startup-projects-" + std::to_string(r.Count));
        line.Add("peak_rss_kib", (long long)r.PeakRssKiB).Add("peak_rss_at_shown_kib", (long long)r.ShownPeakRssKiB);
        if (r.Count > 0)
            line.Add("extra_kib", (long long)(r.PeakRssKiB - none.PeakRssKiB))
                .Goal("extra_per_project_bytes", double(r.PeakRssKiB - none.PeakRssKiB) * 1024 / r.Count, 400, 0);
        line.Print();
    }

    // The list as the scan builds it costs O(n log n) comparisons: five
    // times the items give about 5.9 times the work, a quadratic list 25
    // times. The base is 10,000 items (milliseconds, not a fraction of
    // one), the large list that of the start-up case. Over that size the
    // machine's own growth varies with the work it shares its caches with
    // (the list's went from about 7 to 12 within an hour here, unchanged),
    // so the goal is on the list's growth over that of a plain sort of the
    // same texts in the same round: at most 2 (a quadratic list would be
    // at 4 or more). Seven rounds: the medians stand even when a few of
    // them meet a busy moment.
    QApplication app(argc, argv);
    std::vector<double> add10k, mode10k, one10k, add100k, mode100k, one100k, sort10k, sort100k, overSort;
    for (int i = 0; i < 7; ++i) {
        const ListTimes small = MeasureDescriptionList(10000), large = MeasureDescriptionList(50000);
        sort10k.push_back(small.SortMs);
        sort100k.push_back(large.SortMs);
        overSort.push_back((large.AddMs / small.AddMs) / (large.SortMs / small.SortMs));
        add10k.push_back(small.AddMs);
        mode10k.push_back(small.ModeMs);
        one10k.push_back(small.OneMs);
        add100k.push_back(large.AddMs);
        mode100k.push_back(large.ModeMs);
        one100k.push_back(large.OneMs);
    }
    const double add = Bench::Median(add100k), mode = Bench::Median(mode100k);
    Bench::Line("startup", "description-list")
        .Add("add_10000_ms", Bench::Median(add10k), 1)
        .Add("add_50000_ms", add, 1)
        .Add("mode_switch_10000_ms", Bench::Median(mode10k), 1)
        .Add("mode_switch_50000_ms", mode, 1)
        .Add("add_one_10000_ms", Bench::Median(one10k), 3)
        .Add("add_one_50000_ms", Bench::Median(one100k), 3)
        .Add("sort_10000_ms", Bench::Median(sort10k), 1)
        .Add("sort_50000_ms", Bench::Median(sort100k), 1)
        .Add("add_growth", add / Bench::Median(add10k), 2)
        .Add("sort_growth", Bench::Median(sort100k) / Bench::Median(sort10k), 2)
        .Goal("add_growth_over_sort", Bench::Median(overSort), 2, 2)
        .Goal("mode_switch_growth", mode / Bench::Median(mode10k), 10, 2)
        .Print();

    // Save of a new project: at most 20 ms among 10,000 projects, growing
    // no worse than linearly: a cost of a fixed part and a part for each
    // project grows at most five times from 10,000 to 50,000 projects (a
    // quadratic one up to 25 times). The goal is on the ratio of the two
    // saves themselves; what they add above an empty folder is shown beside
    // it only, as it divides by a base that the empty folder's disk flush
    // (2 to 6 ms here) makes unsteady. Beside them, the floor of a look at
    // every file: the plain loop that lists the folder and takes each
    // entry's state.
    const int saves = 3 * runs;
    const SaveTimes at0 = MeasureSave(0, saves), at10k = MeasureSave(10000, saves), at50k = MeasureSave(50000, saves);
    const double save0 = at0.SaveMs, save10k = at10k.SaveMs, save50k = at50k.SaveMs;
    Bench::Line("startup", "save-new-project")
        .Add("save_0_ms", save0, 2)
        .Add("save_50000_ms", save50k, 2)
        .Add("look_floor_10000_ms", at10k.LookFloorMs, 2)
        .Add("look_floor_50000_ms", at50k.LookFloorMs, 2)
        .Add("extra_per_project_us", (save10k - save0) / 10000 * 1000, 2)
        .Add("added_growth_10000_to_50000", (save50k - save0) / std::max(0.001, save10k - save0), 2)
        .Goal("save_10000_ms", save10k, 20, 2)
        .Goal("growth_10000_to_50000", save50k / save10k, 5, 2)
        .Print();
    return 0;
}

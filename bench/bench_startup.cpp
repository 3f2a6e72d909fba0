// Start-up with 0, 1,000 and 10,000 project files in the program folder:
// from process start to the window shown with its project loaded, one child
// process (startup_child) per measurement. Beside it, in the same run, the
// floor: a plain loop that reads the same files. Also the peak resident
// memory of the child, and the sorted description list on its own (the
// part of the scan that could turn quadratic).
//
//   bench_startup [runs]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>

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
    ChildRun last;
    for (int i = -1; i < runs; ++i) {
        const ChildRun run = RunChild(child, dir);
        long long bytes = 0;
        const double floorMs = MillisecondsOf([&] { bytes = Bench::ReadProjectFolder(dir); });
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
    return result;
}

// The sorted description list alone: count descriptions added in shuffled
// order, then one switch of the box's mode, which rebuilds the list.
void MeasureDescriptionList(int count, double& addMs, double& modeMs)
{
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    QStringList descriptions;
    for (int n : order)
        descriptions << QStringLiteral("Substation %1 feeder %2").arg(n + 1, 5, 10, QLatin1Char('0')).arg(n % 7);
    DescriptionComboBox box;
    addMs = MillisecondsOf([&] {
        for (int i = 0; i < count; ++i)
            box.addSorted(descriptions[i], i);
    });
    modeMs = MillisecondsOf([&] { box.setMode(DescriptionComboBox::EntryMode); });
    // Fast only counts when right: ascending, each item with its position.
    for (int i = 0; i < box.count(); ++i) {
        const bool ordered = i == 0 || box.compareDescriptions(box.itemText(i - 1), box.itemText(i)) <= 0;
        const int position = box.filePositionAt(i);
        if (!ordered || position < 0 || position >= count || descriptions[position] != box.itemText(i)) {
            std::printf("NOTE startup description-list item %d out of order or with a wrong position\n", i);
            break;
        }
    }
}

// Save of a new project in a folder of count projects, in this process: the
// look for a project another copy saved meanwhile stats every file of the
// folder but reads only those this copy has not seen as they are.
double MeasureSave(int count, int runs)
{
    TestFolder folder;
    Bench::MakeProjectFolder(folder.Dir().toStdString(), count, 90u + unsigned(count));
    auto w = folder.Open();
    std::vector<double> saves;
    for (int i = 0; i < runs; ++i) {
        w->ButtonProjectNewClick();
        WindowProbe::Form(*w)->CmbBoxDescription->setEditText(QStringLiteral("Saved by the benchmark %1").arg(i));
        folder.Dialogs->Boxes.clear();
        saves.push_back(MillisecondsOf([&] { w->ButtonProjectSaveClick(); }));
        if (folder.Dialogs->Texts() != QStringList{QStringLiteral("All data is written to disk.\r\n")})
            Bench::ReportBoxes("startup", "save", *folder.Dialogs);
    }
    return Bench::Median(saves);
}

} // namespace

int main(int argc, char* argv[])
{
    Bench::UseOffscreenPlatform();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string child = SelfDirectory() + "startup_child";

    std::vector<Result> results;
    for (int count : {0, 1000, 10000})
        results.push_back(Measure(child, count, runs));

    const Result& none = results[0];
    for (const Result& r : results) {
        Bench::Line line("startup", "projects-" + std::to_string(r.Count));
        line.Add("runs", (long long)runs).Add("startup_ms", r.StartupMs, 1).Add("floor_ms", r.FloorMs, 2);
        if (r.Count > 0) {
            const double perFile = (r.StartupMs - none.StartupMs) / r.Count;
            line.Add("per_file_us", perFile * 1000, 1)
                .Add("floor_per_file_us", r.FloorMs / r.Count * 1000, 2)
                .Add("scan_to_floor", (r.StartupMs - none.StartupMs) / r.FloorMs, 1)
                .Add("startup_to_floor", r.StartupMs / r.FloorMs, 1);
        }
        line.Print();
    }
    const Result& thousand = results[1];
    const Result& tenThousand = results[2];
    // The goal is on the start-up time as a user sees it. Beside it, the
    // growth of the part that the files add, and that of the plain loop
    // reading them: the file system itself grows faster than linear when a
    // folder holds 10,000 files, so the two are to be read together.
    Bench::Line("startup", "growth-1000-to-10000")
        .Goal("startup", tenThousand.StartupMs / thousand.StartupMs, 11, 2)
        .Add("per_file_part", (tenThousand.StartupMs - none.StartupMs) / (thousand.StartupMs - none.StartupMs), 2)
        .Add("floor", tenThousand.FloorMs / thousand.FloorMs, 2)
        .Print();
    for (const Result& r : {none, tenThousand})
        Bench::Line("memory", "startup-projects-" + std::to_string(r.Count))
            .Add("peak_rss_kib", (long long)r.PeakRssKiB)
            .Add("peak_rss_at_shown_kib", (long long)r.ShownPeakRssKiB)
            .Print();
    Bench::Line("memory", "startup-growth-0-to-10000")
        .Add("extra_kib", (long long)(tenThousand.PeakRssKiB - none.PeakRssKiB))
        .Add("extra_per_project_bytes", double(tenThousand.PeakRssKiB - none.PeakRssKiB) * 1024 / 10000, 0)
        .Print();

    // A sorted list costs O(n log n) comparisons: ten times the items give
    // 13.3 times the work, a quadratic list 100 times; 20 tells them apart.
    QApplication app(argc, argv);
    std::vector<double> add1k, mode1k, add10k, mode10k;
    for (int i = 0; i < 3; ++i) {
        double add = 0, mode = 0;
        MeasureDescriptionList(1000, add, mode);
        add1k.push_back(add);
        mode1k.push_back(mode);
        MeasureDescriptionList(10000, add, mode);
        add10k.push_back(add);
        mode10k.push_back(mode);
    }
    const double add = Bench::Median(add10k), mode = Bench::Median(mode10k);
    Bench::Line("startup", "description-list")
        .Add("add_1000_ms", Bench::Median(add1k), 1)
        .Add("add_10000_ms", add, 1)
        .Add("mode_switch_10000_ms", mode, 1)
        .Goal("add_growth", add / Bench::Median(add1k), 20, 2)
        .Goal("mode_switch_growth", mode / Bench::Median(mode1k), 20, 2)
        .Print();

    const double save0 = MeasureSave(0, runs), save10k = MeasureSave(10000, runs);
    Bench::Line("startup", "save-new-project")
        .Add("save_0_ms", save0, 2)
        .Add("save_10000_ms", save10k, 2)
        .Add("extra_per_project_us", (save10k - save0) / 10000 * 1000, 2)
        .Print();
    return 0;
}

// The history commands of mvq40-cli as whole processes on logs of 1,000
// and 1,000,000 records: `history` (the 20 newest) against `tail -n 20` of
// the same file, and against itself on the small log; `history all`
// against a JSON parse of every line of the file by Python's standard
// library (the `json` module, line by line); `record` on the large log
// against the small one. Each figure is the median of runs of the
// commands taken in turn, so that a change of the machine's pace falls on
// all of them alike; wall time from the spawn to the child's end, peak
// resident memory from wait4. The same command on an empty history is
// shown beside them (`empty_ms`): the start of the program, which no log
// adds to.
//
// The logs are written as the program writes them (RecordLine, one record
// a line, numbered), of reads and writes on two devices; the newest two
// records, a read and the write after it on one device, keep their
// images, which `record` prints.
//
//   bench_history [runs]

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "HistoryLog.h"

namespace
{

// The medians of each command's runs, the commands taken in turn.
struct Sample {
    double WallMs = 0;
    long PeakRssKiB = 0;
};

bool Measure(const std::vector<std::vector<std::string>>& commands, int runs, std::vector<Sample>& samples)
{
    std::vector<std::vector<double>> walls(commands.size());
    samples.assign(commands.size(), Sample{});
    for (int n = 0; n < runs; ++n)
        for (size_t at = 0; at < commands.size(); ++at) {
            const Bench::ChildRun run = Bench::RunChild(commands[at]);
            if (!run.Ok) {
                std::fprintf(stderr, "bench_history: %s failed\n", commands[at][0].c_str());
                return false;
            }
            walls[at].push_back(run.WallMs);
            samples[at].PeakRssKiB = std::max(samples[at].PeakRssKiB, run.PeakRssKiB);
        }
    for (size_t at = 0; at < commands.size(); ++at)
        samples[at].WallMs = Bench::Median(walls[at]);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const std::string cli =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/mvq40-cli")).toStdString();
    QTemporaryDir dir;
    const QString smallFolder = dir.path() + QStringLiteral("/small");
    const QString largeFolder = dir.path() + QStringLiteral("/large");
    const QString emptyFolder = dir.path() + QStringLiteral("/empty");
    constexpr int Small = 1000;
    constexpr int Large = 1000000;
    if (!Bench::MakeHistory(smallFolder, Small) || !Bench::MakeHistory(largeFolder, Large) ||
        !Bench::MakeHistory(emptyFolder, 0)) {
        std::fprintf(stderr, "bench_history: cannot write the logs\n");
        return 1;
    }
    const std::string smallIni = (smallFolder + QStringLiteral("/mvq40-setup.INI")).toStdString();
    const std::string largeIni = (largeFolder + QStringLiteral("/mvq40-setup.INI")).toStdString();
    const std::string emptyIni = (emptyFolder + QStringLiteral("/mvq40-setup.INI")).toStdString();
    const std::string largeLog = (largeFolder + QStringLiteral("/history/history.jsonl")).toStdString();
    const long long logBytes = QFileInfo(QString::fromStdString(largeLog)).size();
    const std::string pdf = (dir.path() + QStringLiteral("/record.pdf")).toStdString();

    // The 20 newest.
    std::vector<Sample> newest;
    if (!Measure({{cli, "--ini", smallIni, "history"},
                  {cli, "--ini", largeIni, "history"},
                  {"tail", "-n", "20", largeLog},
                  {cli, "--ini", largeIni, "--json", "history"},
                  {cli, "--ini", emptyIni, "history"}},
                 runs, newest))
        return 1;
    Bench::Line("history", "newest-20")
        .Add("records", (long long)Large)
        .Add("log_mib", double(logBytes) / (1 << 20), 1)
        .Add("history_1000_ms", newest[0].WallMs)
        .Add("history_1000000_ms", newest[1].WallMs)
        .Add("tail_ms", newest[2].WallMs)
        .Add("json_1000000_ms", newest[3].WallMs)
        .Add("empty_ms", newest[4].WallMs)
        .Add("peak_rss_1000000_kib", (long long)newest[1].PeakRssKiB)
        .Goal("history/tail", newest[1].WallMs / newest[2].WallMs, 3, 2)
        .Goal("1000000/1000", newest[1].WallMs / newest[0].WallMs, 1.1, 2)
        .Print();

    // Every record, newest first, against a JSON parse of the file.
    const int longRuns = std::max(1, runs / 7);
    std::vector<Sample> every;
    if (!Measure({{cli, "--ini", largeIni, "history", "all"},
                  {"python3", "-c", "import json, sys\nfor line in open(sys.argv[1], 'rb'):\n    json.loads(line)\n",
                   largeLog},
                  {cli, "--ini", smallIni, "history", "all"}},
                 longRuns, every))
        return 1;
    Bench::Line("history", "all")
        .Add("records", (long long)Large)
        .Add("history_all_ms", every[0].WallMs, 1)
        .Add("python_json_ms", every[1].WallMs, 1)
        .Add("peak_rss_1000_kib", (long long)every[2].PeakRssKiB)
        .Add("peak_rss_1000000_kib", (long long)every[0].PeakRssKiB)
        .Goal("history_all/python_json", every[0].WallMs / every[1].WallMs, 1, 2)
        .Goal("peak_rss_growth_mib", double(every[0].PeakRssKiB - every[2].PeakRssKiB) / 1024, 2, 2)
        .Print();

    // The same as one JSON document: written out as the records are read,
    // its memory is as flat.
    std::vector<Sample> everyJson;
    if (!Measure({{cli, "--ini", largeIni, "--json", "history", "all"},
                  {cli, "--ini", smallIni, "--json", "history", "all"}},
                 longRuns, everyJson))
        return 1;
    Bench::Line("history", "all-json")
        .Add("records", (long long)Large)
        .Add("history_all_json_ms", everyJson[0].WallMs, 1)
        .Add("peak_rss_1000_kib", (long long)everyJson[1].PeakRssKiB)
        .Add("peak_rss_1000000_kib", (long long)everyJson[0].PeakRssKiB)
        .Goal("peak_rss_growth_mib", double(everyJson[0].PeakRssKiB - everyJson[1].PeakRssKiB) / 1024, 2, 2)
        .Print();

    // The commissioning record of the newest write.
    std::vector<Sample> record;
    if (!Measure({{cli, "--ini", smallIni, "record", "-o", pdf}, {cli, "--ini", largeIni, "record", "-o", pdf}},
                 longRuns, record))
        return 1;
    Bench::Line("history", "record")
        .Add("record_1000_ms", record[0].WallMs, 1)
        .Add("record_1000000_ms", record[1].WallMs, 1)
        .Add("peak_rss_1000_kib", (long long)record[0].PeakRssKiB)
        .Add("peak_rss_1000000_kib", (long long)record[1].PeakRssKiB)
        .Goal("1000000/1000", record[1].WallMs / record[0].WallMs, 1.1, 2)
        .Print();
    return Bench::Line::AllGoalsMet() ? 0 : 2;
}

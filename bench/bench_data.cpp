// mvq40-cli import and export as whole processes, against what they cannot
// do without: writing the same project files through the safe-write layer
// (io/SafeFile.h WriteWholeFile, as import writes them) and a plain read
// of the same files (open, read, close).
//
// import of full rows (every setting's column, as export writes them) and
// of a Description column alone (with --base), at N and 10 N rows: its
// growth, and its time over the safe writes of the same files in the same
// run. export --csv and --json of N and 10 N files, to standard output and
// with -o: its time over cat of the same files (a process that reads them
// plainly; an in-process loop of open, read and close is given beside it),
// and its peak resident size (wait4), which must not grow with the files. Each figure is the median of the runs; every
// run starts from an empty folder.
//
//   bench_data [runs] [N]
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "cli/ProjectIo.h"
#include "core/model/SetupImage.h"
#include "io/SafeFile.h"

namespace
{

using Child = Bench::ChildRun;

// The program with its arguments, as Bench::RunChild runs it.
Child RunChild(const std::string& program, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), program);
    return Bench::RunChild(arguments);
}

ImageWords ProjectImage(int i)
{
    ImageWords image = DefaultImage();
    SetDescription(image, "Bench substation, feeder " + std::to_string(i));
    image[4] = 5;
    image[8] = 20;
    return image;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A folder of `count` project files "0001.DHX" ..., made for the run.
QStringList MakeProjects(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        const QString path = folder + QStringLiteral("/%1.DHX").arg(i, 4, 10, QLatin1Char('0'));
        WriteFile(path, ProjectFileContent(ProjectImage(i)));
        files << path;
    }
    return files;
}

// The floor of import: the same files written one after the other through
// the safe-write layer into an empty folder, in this process.
double SafeWritesMs(const QString& folder, int count)
{
    QDir().mkpath(folder);
    std::vector<QByteArray> contents;
    for (int i = 1; i <= count; ++i)
        contents.push_back(ProjectFileContent(ProjectImage(i)));
    const int64_t start = Bench::MonotonicNs();
    for (int i = 1; i <= count; ++i)
        WriteWholeFile(folder + QStringLiteral("/%1.DHX").arg(i, 4, 10, QLatin1Char('0')), contents[size_t(i - 1)],
                       WriteMode::CreateNew);
    return double(Bench::MonotonicNs() - start) / 1e6;
}

// The floor of export: each file opened, read whole and closed.
double PlainReadMs(const QStringList& files)
{
    std::vector<QByteArray> paths;
    for (const QString& file : files)
        paths.push_back(QFile::encodeName(file));
    const int64_t start = Bench::MonotonicNs();
    char buffer[4096];
    for (const QByteArray& path : paths) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
    return double(Bench::MonotonicNs() - start) / 1e6;
}

std::vector<std::string> Strings(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& item : list)
        out.push_back(QFile::encodeName(item).toStdString());
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int n = argc > 2 ? std::max(10, atoi(argv[2])) : 2000;
    const std::string cli =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/mvq40-cli")).toStdString();
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString ini = root + QStringLiteral("/mvq40-setup.INI");
    WriteFile(ini, {});
    const QString base = root + QStringLiteral("/base.DHX");
    WriteFile(base, ProjectFileContent(ProjectImage(0)));

    // The tables: export's own of 10 N files (its first N rows for N), and
    // a Description column alone.
    const QStringList sources = MakeProjects(root + QStringLiteral("/sources"), 10 * n);
    for (const int count : {n, 10 * n}) {
        const std::string table = (root + QStringLiteral("/full-%1.csv").arg(count)).toStdString();
        std::vector<std::string> arguments{"--ini", ini.toStdString(), "export", "--csv", "-o", table};
        for (const std::string& file : Strings(sources.mid(0, count)))
            arguments.push_back(file);
        if (!RunChild(cli, arguments).Ok) {
            std::printf("NOTE data export of %d files for the tables failed\n", count);
            return 1;
        }
        QByteArray descriptions = "Description\r\n";
        for (int i = 1; i <= count; ++i)
            descriptions += "Feeder " + QByteArray::number(i) + "\r\n";
        WriteFile(root + QStringLiteral("/description-%1.csv").arg(count), descriptions);
    }

    int folders = 0;
    for (const char* kind : {"full", "description"}) {
        std::vector<double> small, large, floor, growth, overFloor, floorGrowth;
        for (int run = 0; run < runs; ++run) {
            double ms[2] = {};
            for (int k = 0; k < 2; ++k) {
                const int count = k == 0 ? n : 10 * n;
                const QString out = root + QStringLiteral("/out-%1").arg(++folders);
                QDir().mkpath(out);
                std::vector<std::string> arguments{
                    "--ini",  ini.toStdString(),
                    "import", (root + QStringLiteral("/%1-%2.csv").arg(QLatin1String(kind)).arg(count)).toStdString(),
                    "-o",     out.toStdString()};
                if (std::string(kind) == "description")
                    arguments.insert(arguments.end(), {"--base", base.toStdString()});
                const Child child = RunChild(cli, arguments);
                if (!child.Ok) {
                    std::printf("NOTE data import %s of %d rows failed\n", kind, count);
                    return 1;
                }
                ms[k] = child.WallMs;
                QDir(out).removeRecursively();
            }
            // The floor at N and at 10 N: how the disk's own cost grows.
            double floorAt[2] = {};
            for (int k = 0; k < 2; ++k) {
                const QString out = root + QStringLiteral("/out-%1").arg(++folders);
                floorAt[k] = SafeWritesMs(out, k == 0 ? n : 10 * n);
                QDir(out).removeRecursively();
            }
            const double floorMs = floorAt[1];
            floorGrowth.push_back(floorAt[1] / floorAt[0]);
            small.push_back(ms[0]);
            large.push_back(ms[1]);
            floor.push_back(floorMs);
            growth.push_back(ms[1] / ms[0]);
            overFloor.push_back(ms[1] / floorMs);
        }
        Bench::Line("data", std::string("import-") + kind)
            .Add("rows", (long long)n)
            .Add("wall_ms", Bench::Median(small), 1)
            .Add("rows_10x", (long long)(10 * n))
            .Add("wall_10x_ms", Bench::Median(large), 1)
            .Add("safe_writes_10x_ms", Bench::Median(floor), 1)
            .Add("safe_writes_growth_10x", Bench::Median(floorGrowth), 2)
            .Goal("growth_10x", Bench::Median(growth), 11, 2)
            .Goal("wall/safe_writes", Bench::Median(overFloor), 1.5, 2)
            .Print();
    }

    // export of N and 10 N files as CSV and as JSON, to standard output
    // and with -o (through the safe-write layer's writer): the rows and the
    // JSON elements go out as they are made, so that memory does not grow
    // with the files. Its floor is cat of the same files, a whole process
    // that reads them plainly.
    for (const char* format : {"csv", "json"}) {
        for (const bool toFile : {false, true}) {
            std::vector<double> small, large, ratio, rssSmall, rssLarge, plain, loop;
            const std::string output = (root + QStringLiteral("/export.%1").arg(QLatin1String(format))).toStdString();
            for (int run = 0; run < runs; ++run) {
                Child children[2];
                for (int k = 0; k < 2; ++k) {
                    const int count = k == 0 ? n : 10 * n;
                    std::vector<std::string> arguments{"--ini", ini.toStdString(), "export",
                                                       std::string("--") + format};
                    if (toFile)
                        arguments.insert(arguments.end(), {"-o", output});
                    for (const std::string& file : Strings(sources.mid(0, count)))
                        arguments.push_back(file);
                    children[k] = RunChild(cli, arguments);
                    if (!children[k].Ok) {
                        std::printf("NOTE data export --%s of %d files failed\n", format, count);
                        return 1;
                    }
                }
                const Child cat = RunChild("/bin/cat", Strings(sources));
                if (!cat.Ok) {
                    std::printf("NOTE data cat of the files failed\n");
                    return 1;
                }
                small.push_back(children[0].WallMs);
                large.push_back(children[1].WallMs);
                plain.push_back(cat.WallMs);
                loop.push_back(PlainReadMs(sources));
                ratio.push_back(children[1].WallMs / cat.WallMs);
                rssSmall.push_back(double(children[0].PeakRssKiB));
                rssLarge.push_back(double(children[1].PeakRssKiB));
            }
            Bench::Line line("data", std::string("export-") + format + (toFile ? "-file" : "-stdout"));
            line.Add("files", (long long)n)
                .Add("wall_ms", Bench::Median(small), 1)
                .Add("files_10x", (long long)(10 * n))
                .Add("wall_10x_ms", Bench::Median(large), 1)
                .Add("cat_10x_ms", Bench::Median(plain), 1)
                .Add("read_loop_10x_ms", Bench::Median(loop), 1)
                .Add("peak_rss_kib", (long long)Bench::Median(rssSmall))
                .Add("peak_rss_10x_kib", (long long)Bench::Median(rssLarge))
                .Goal("peak_rss_growth_10x", Bench::Median(rssLarge) / Bench::Median(rssSmall), 1.1, 3);
            // The time goal is the table's; JSON, a document of names for
            // programs, is given beside it.
            if (std::string(format) == "csv")
                line.Goal("wall/cat", Bench::Median(ratio), 2, 2);
            else
                line.Add("wall/cat", Bench::Median(ratio), 2);
            line.Print();
        }
    }
    return Bench::Line::AllGoalsMet() ? 0 : 2;
}

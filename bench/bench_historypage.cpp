// The window's History page on a log of 100,000 records (written as the
// programs write them, bench/HistoryLog.h): the page opened (its tab
// chosen: the log opened and the rows of the first screen read from its
// end), and a Read of the window with the page in view (the Read, then the
// table read again), against the same Read with the page out of view and
// against `mvq40-cli history all` on the same file as a process. Each
// figure is the median of the runs; the goals say that the page and its
// refresh cost a small part of listing the file once.
//
//   bench_historypage [runs]

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "BenchWindow.h"
#include "HistoryLog.h"
#include "SimulatedLine.h"
#include "support/WindowProbe.h"
#include "window/history/HistoryPage.h"

namespace
{

constexpr int Records = 100000;

double Ms(QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    Bench::UseOffscreenPlatform();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    TestFolder folder;
    QString dir = folder.Dir();
    dir.chop(1);
    if (!Bench::MakeHistory(dir, Records)) {
        std::fprintf(stderr, "bench_historypage: cannot write the log\n");
        return 1;
    }
    folder.WriteIni("[Ports]\r\nCOM3=" + QByteArray(Zqt52::SimulatedLine::DeviceName) +
                    "\r\n[Setup]\r\nCommPort=COM3\r\n");
    Environment env = folder.Env();
    env.HistoryPage = true;
    env.LinkLine = [] {
        // A device holding settings of its own, so that each Read ends
        // as a normal one.
        auto line = std::make_unique<Zqt52::SimulatedLine>();
        line->Engine.Memory = Bench::BenchImage(0);
        return line;
    };
    auto window = folder.Open(env);
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*window);
    const int historyTab = 3;

    std::vector<double> open, readShown, readHidden, cli;
    for (int n = 0; n < runs; ++n) {
        f.TabSetMain->setCurrentIndex(0);
        QElapsedTimer timer;
        timer.start();
        f.TabSetMain->setCurrentIndex(historyTab);
        open.push_back(Ms(timer));
        // The Read's button, as a key or a click reaches it, with the page
        // in view: the Read and the refresh behind it.
        timer.restart();
        f.ButtonRead->click();
        readShown.push_back(Ms(timer));
        f.TabSetMain->setCurrentIndex(0);
        timer.restart();
        f.ButtonRead->click();
        readHidden.push_back(Ms(timer));
        const Bench::ChildRun run = Bench::RunChild(
            {(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/cli/mvq40-cli")).toStdString(), "--ini",
             folder.Ini().toStdString(), "history", "all"});
        if (!run.Ok) {
            std::fprintf(stderr, "bench_historypage: mvq40-cli history all failed\n");
            return 1;
        }
        cli.push_back(run.WallMs);
    }
    const int rows = f.History->Table()->model()->rowCount();
    folder.Dialogs->Boxes.removeIf([](const RecordedBox& box) { return box.Kind == IDialogs::Kind::Information; });
    Bench::ReportBoxes("historypage", "read", *folder.Dialogs);
    const double openMs = Bench::Median(open), shownMs = Bench::Median(readShown), hiddenMs = Bench::Median(readHidden),
                 cliMs = Bench::Median(cli);
    Bench::Line("historypage", "open")
        .Add("records", (long long)Records)
        .Add("rows_read", (long long)rows)
        .Add("open_ms", openMs)
        .Add("history_all_ms", cliMs, 1)
        .Goal("open/history_all", openMs / cliMs, 0.1, 3)
        .Goal("open_bound_ms", openMs, 250, 1)
        .Print();
    Bench::Line("historypage", "read-refresh")
        .Add("records", (long long)Records + 2 * runs)
        .Add("read_page_shown_ms", shownMs)
        .Add("read_page_hidden_ms", hiddenMs)
        .Add("refresh_ms", shownMs - hiddenMs)
        .Add("history_all_ms", cliMs, 1)
        .Goal("refresh/history_all", (shownMs - hiddenMs) / cliMs, 0.1, 3)
        .Print();
    return Bench::Line::AllGoalsMet() ? 0 : 2;
}

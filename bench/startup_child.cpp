// The program's start-up as the start-up benchmark measures it, one
// process per measurement: the window constructed as the program entry
// does, on the folder given, and a line printed once it is shown with its
// project loaded. Message boxes are counted, not shown.
//
//   startup_child FOLDER/    (MVQ_BENCH_SPAWN_NS: the parent's monotonic
//                             clock when it started this process)
#include <QApplication>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include "BenchSupport.h"
#include "support/WindowProbe.h"
#include "window/MVQ40a.h"

namespace
{

class CountingDialogs final : public IDialogs
{
  public:
    void ErrorBox(const QString&, const QString&) override { ++Count; }
    void InfoBox(const QString&, const QString&) override { ++Count; }
    int Count = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    const int64_t spawned = std::atoll(qgetenv("MVQ_BENCH_SPAWN_NS").constData());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MVQ40 Setup"));

    Environment env;
    env.ProgramDirectory = QString::fromLocal8Bit(argv[1]);
    env.IniPath = env.ProgramDirectory + QStringLiteral("mvq40-setup.INI");
    auto dialogs = std::make_shared<CountingDialogs>();
    env.Dialogs = dialogs;
    TMVQ40Setup window(env);

    // Shown: the platform window exists and is exposed.
    const int64_t deadline = Bench::MonotonicNs() + 30'000'000'000;
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && Bench::MonotonicNs() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const int64_t shown = Bench::MonotonicNs();
    const bool exposed = window.windowHandle() && window.windowHandle()->isExposed();

    std::printf("SHOWN since_spawn_ns=%lld exposed=%d projects=%d file=%s state=%d boxes=%d peak_rss_kib=%ld\n",
                (long long)(shown - spawned), exposed ? 1 : 0, WindowProbe::ProjectCount(window),
                WindowProbe::CurrentProjectFile(window).isEmpty() ? "-"
                                                                  : qPrintable(WindowProbe::CurrentProjectFile(window)),
                int(WindowProbe::ScreenState(window)), dialogs->Count, Bench::PeakRssKiB());
    std::fflush(stdout);
    return 0;
}

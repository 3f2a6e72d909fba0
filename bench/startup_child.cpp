// The program's start-up as the start-up benchmark measures it, one
// process per measurement: the window constructed as the program entry
// does, on the folder given, and a line printed once it is shown with its
// project loaded. Message boxes are counted, not shown. Meanwhile a thread
// posts an event every millisecond, each stamped with when it was posted:
// the longest any of them waited for the window to handle it bounds how
// long the window went without processing events (input included), from
// the first time it processed them (in the scan of the projects; the
// window's construction before it is no part of the load) until shown.
//
//   startup_child FOLDER/    (MVQ_BENCH_SPAWN_NS: the parent's monotonic
//                             clock when it started this process)
#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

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

const QEvent::Type Stamped = QEvent::Type(QEvent::User + 1);

class StampedEvent final : public QEvent
{
  public:
    explicit StampedEvent(int64_t posted) : QEvent(Stamped), PostedNs(posted) {}
    const int64_t PostedNs;
};

class WaitMeter final : public QObject
{
  public:
    bool event(QEvent* e) override
    {
        if (e->type() != Stamped)
            return QObject::event(e);
        const int64_t now = Bench::MonotonicNs(), posted = static_cast<StampedEvent*>(e)->PostedNs;
        if (FirstNs < 0)
            FirstNs = now;
        else if (posted >= FirstNs)
            LongestNs = std::max(LongestNs, now - posted);
        return true;
    }
    int64_t FirstNs = -1;
    int64_t LongestNs = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 2;
    const int64_t spawned = std::atoll(qgetenv("MVQ_BENCH_SPAWN_NS").constData());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MVQ40 Setup"));

    WaitMeter meter;
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop) {
            QCoreApplication::postEvent(&meter, new StampedEvent(Bench::MonotonicNs()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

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
    stop = true;
    poster.join();
    QCoreApplication::sendPostedEvents(&meter, Stamped);

    std::printf("SHOWN since_spawn_ns=%lld exposed=%d projects=%d file=%s state=%d boxes=%d peak_rss_kib=%ld "
                "longest_wait_ns=%lld\n",
                (long long)(shown - spawned), exposed ? 1 : 0, WindowProbe::ProjectCount(window),
                WindowProbe::CurrentProjectFile(window).isEmpty() ? "-"
                                                                  : qPrintable(WindowProbe::CurrentProjectFile(window)),
                int(WindowProbe::ScreenState(window)), dialogs->Count, Bench::PeakRssKiB(), (long long)meter.LongestNs);
    std::fflush(stdout);
    return 0;
}

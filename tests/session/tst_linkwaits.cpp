// The protocol's waits, measured on the unit's side of the line: the time
// from request to request when nothing answers (the median over the
// attempts, within a tolerance that holds on a loaded machine), units
// that answer just inside and just outside each reply window, and the
// pauses of Read and Write before their first block. On a real
// pseudo-terminal, in real time, without any window.
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <optional>

#include "session/DeviceSession.h"
#include "support/SessionBench.h"

namespace
{

using Ms = std::chrono::duration<double, std::milli>;

// Tolerance of a median gap: the waits are lower bounds, and a loaded
// machine wakes late now and then.
constexpr double ToleranceMs = 20;

const QString Com3 = QStringLiteral("COM3");

// A device session on the serial port, the simulated unit at the far end
// of a pseudo-terminal.
struct PtySession {
    explicit PtySession(Zqt52::Options options = {}) : Unit(std::move(options)), Device(Link) {}
    ~PtySession() { Link.Close(); }
    bool Connect() { return Device.Connect(Unit.Device(), Com3).failure == Session::Failure::None; }
    bool RunBlockLoop(BlockPass pass) { return Device.RunBlockLoop(pass, Image, {}, {}); }
    QStringList Requests() const { return Unit.Requests(); }

    SimulatedUnit Unit;
    Session::SerialLink Link;
    Session::DeviceSession Device;
    ImageWords Image{};
};

// The median time between consecutive requests of those that start with
// `prefix`, from the `skip`-th on.
double MedianGap(const PtySession& bench, const QString& prefix, int skip = 0)
{
    const std::vector<std::string> lines = bench.Unit.Sim.Requests();
    const std::vector<Zqt52::Clock::time_point> times = bench.Unit.Sim.RequestTimes();
    std::vector<Zqt52::Clock::time_point> picked;
    for (size_t i = 0; i < lines.size(); ++i)
        if (QString::fromStdString(lines[i]).startsWith(prefix))
            picked.push_back(times[i]);
    std::vector<double> gaps;
    for (size_t i = size_t(skip) + 1; i < picked.size(); ++i)
        gaps.push_back(Ms(picked[i] - picked[i - 1]).count());
    if (gaps.empty())
        return -1;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

int CountOf(const PtySession& bench, const QString& prefix)
{
    return int(bench.Requests().filter(QRegularExpression("^" + QRegularExpression::escape(prefix))).size());
}

} // namespace

class LinkWaitsTest : public QObject
{
    Q_OBJECT

  private slots:
    void unansweredAttempts_data();
    void unansweredAttempts();
    void replyWindows_data();
    void replyWindows();
    void pausesBeforeTheFirstBlock_data();
    void pausesBeforeTheFirstBlock();
};

void LinkWaitsTest::unansweredAttempts_data()
{
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("skip");
    QTest::addColumn<double>("gapMs");
    // Identification: the answer timer (200 ms from the end of the
    // request), the wait after the request (100), the attempt's pause (25)
    // and the next attempt's first wait (100). The first gap, from the
    // opening request, lacks the pause and one wait.
    QTest::newRow("identification") << "identify"
                                    << "s" << 1 << 200.0 + 100 + 25 + 100;
    // A block: the answer timer, the reply wait, the pause.
    QTest::newRow("read") << "read"
                          << "r" << 0 << 200.0 + 100 + 25;
    QTest::newRow("write") << "write"
                           << "w" << 0 << 200.0 + 100 + 25;
    QTest::newRow("verify") << "verify"
                            << "r" << 0 << 200.0 + 200 + 25;
}

void LinkWaitsTest::unansweredAttempts()
{
    QFETCH(QString, pass);
    QFETCH(QString, prefix);
    QFETCH(int, skip);
    QFETCH(double, gapMs);
    Zqt52::Options options;
    if (pass == "identify")
        options.ButtonAfterMs = -1;
    else if (pass == "write")
        options.SilentWriteFrom = 0;
    else
        options.SilentReadFrom = 0;
    PtySession bench(options);
    if (pass == "identify") {
        QVERIFY(!bench.Connect());
        QCOMPARE(CountOf(bench, prefix), 9);
    } else {
        QVERIFY(bench.Connect());
        if (pass == "verify")
            QVERIFY(bench.RunBlockLoop(BlockPass::Writing));
        const BlockPass loop = pass == "read"    ? BlockPass::Reading
                               : pass == "write" ? BlockPass::Writing
                                                 : BlockPass::Verifying;
        QVERIFY(!bench.RunBlockLoop(loop));
        QCOMPARE(CountOf(bench, prefix + "0008"), 8);
    }
    const double median = MedianGap(bench, prefix, skip);
    QVERIFY2(std::abs(median - gapMs) <= ToleranceMs,
             qPrintable(QStringLiteral("median gap %1 ms, expected %2 ms").arg(median).arg(gapMs)));
}

void LinkWaitsTest::replyWindows_data()
{
    QTest::addColumn<QString>("pass");
    QTest::addColumn<int>("delayMs"); // from the end of the request
    QTest::addColumn<bool>("inTime"); // accepted at the first request
    // A reply counts while the answer timer (200 ms) and then the reply
    // wait run: 300 ms for a block of a read or a write, 400 ms for one of
    // the verify. A later one lands in the next attempt.
    QTest::newRow("read, 250 ms") << "read" << 250 << true;
    QTest::newRow("read, 350 ms") << "read" << 350 << false;
    QTest::newRow("write, 250 ms") << "write" << 250 << true;
    QTest::newRow("write, 350 ms") << "write" << 350 << false;
    QTest::newRow("verify, 350 ms") << "verify" << 350 << true;
    QTest::newRow("verify, 450 ms") << "verify" << 450 << false;
}

void LinkWaitsTest::replyWindows()
{
    QFETCH(QString, pass);
    QFETCH(int, delayMs);
    QFETCH(bool, inTime);
    const char* const delayed = pass == "write" ? "w0008" : "r0008";
    Zqt52::Options options;
    // Only the first block's answer is late.
    std::atomic<bool> armed = pass != "verify";
    options.ReplyDelay = [&armed, delayed, delayMs](std::string_view request) {
        return armed && request.substr(0, 5) == delayed ? delayMs : 0;
    };
    PtySession bench(options);
    QVERIFY(bench.Connect());
    BlockPass loop = pass == "read" ? BlockPass::Reading : BlockPass::Writing;
    if (pass == "verify") {
        QVERIFY(bench.RunBlockLoop(BlockPass::Writing));
        armed = true;
        loop = BlockPass::Verifying;
    }
    QVERIFY(bench.RunBlockLoop(loop));
    const int requests = CountOf(bench, delayed);
    if (inTime)
        QCOMPARE(requests, 1);
    else
        QVERIFY2(requests >= 2, qPrintable(QString::number(requests)));
}

void LinkWaitsTest::pausesBeforeTheFirstBlock_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("from");   // the last request of this kind...
    QTest::addColumn<QString>("to");     // ...to the first of this one
    QTest::addColumn<double>("leastMs"); // at least, as every wait here is a lower bound
    // After the identification, 25 ms before the first block.
    QTest::newRow("Read") << "read"
                          << "s"
                          << "r" << 25.0;
    QTest::newRow("Write") << "write"
                           << "s"
                           << "w" << 25.0;
    // Behind the last written block: the exchange's pause and the block
    // loop's (25 ms each), then 25 ms before the first verify request.
    QTest::newRow("Write's verify") << "write"
                                    << "w"
                                    << "r" << 25.0 + 25 + 25;
}

// The pauses of a whole Read and Write (the operations behind the
// window's buttons and the command line's read and write) before their
// first block request, on the unit's clock.
void LinkWaitsTest::pausesBeforeTheFirstBlock()
{
    QFETCH(QString, button);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, leastMs);
    PtySession bench;
    if (button == "read") {
        QVERIFY(bench.Device.Read(bench.Unit.Device(), Com3).complete);
    } else {
        bench.Image.fill(0x1234);
        QVERIFY(bench.Device.Write(bench.Unit.Device(), Com3, bench.Image).verified);
    }
    const std::vector<std::string> lines = bench.Unit.Sim.Requests();
    const std::vector<Zqt52::Clock::time_point> times = bench.Unit.Sim.RequestTimes();
    std::optional<Zqt52::Clock::time_point> last;
    std::optional<Zqt52::Clock::time_point> first;
    for (size_t i = 0; i < lines.size() && !first; ++i) {
        if (QString::fromStdString(lines[i]).startsWith(from))
            last = times[i];
        else if (last && QString::fromStdString(lines[i]).startsWith(to))
            first = times[i];
    }
    QVERIFY(last && first);
    const double gap = Ms(*first - *last).count();
    QVERIFY2(gap >= leastMs, qPrintable(QStringLiteral("%1 ms from the last %2 to the first %3, expected %4 at least")
                                            .arg(gap)
                                            .arg(from, to)
                                            .arg(leastMs)));
}

QTEST_GUILESS_MAIN(LinkWaitsTest)
#include "tst_linkwaits.moc"

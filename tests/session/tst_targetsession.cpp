// The conversation with the programmer unit: identification, one block's
// exchange, and the block loop that Read and Write run, without any window.
// The unit answers inside the process, on its line's own clock (one whole
// block loop runs on a real pseudo-terminal); the waits are measured on
// the link's clock.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include "session/DeviceSession.h"
#include "session/Messages.h"
#include "support/SessionBench.h"

namespace
{

// The time the link's own clock has run since the start: real time on a
// pseudo-terminal, the line's own inside the process.
class LinkStopwatch
{
  public:
    explicit LinkStopwatch(Session::SerialLink& link) : Clock(link.Clock()), Start(Clock.Now()) {}
    qint64 elapsed() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock.Now() - Start).count();
    }

  private:
    Session::LinkClock& Clock;
    Session::LinkClock::Time Start;
};

const QString NoResponse = QStringLiteral("No responce from target\r\n\r\nOr the target button was not pressed   ");

std::string Framed(const std::string& text)
{
    return Wire::FrameLine(text);
}

const QString Com3 = QStringLiteral("COM3");

// A device session on the unit inside the process.
struct InProcessSession {
    explicit InProcessSession(Zqt52::Options options = {}) : Unit(std::move(options)), Device(Unit.Link) {}
    ~InProcessSession() { Unit.Link.Close(); }
    Session::ConnectResult Connect() { return Device.Connect(Unit.Device(), Com3, Shown.Callbacks()); }
    bool Open() { return Unit.Link.Open(Unit.Device()).Status == Session::PortOpenStatus::Opened; }
    bool RunBlockLoop(BlockPass pass, const Session::DeviceSession::AcceptedBlock& accepted,
                      const Session::DeviceSession::SilentBlock& silent, const ImageWords& image = {})
    {
        return Device.RunBlockLoop(pass, image, accepted, silent, Shown.Callbacks());
    }
    QStringList Requests() const { return Unit.Requests(); }

    InProcessUnit Unit;
    Session::DeviceSession Device;
    Seen Shown;
};

ImageWords Pattern()
{
    ImageWords words;
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint16_t(0x1000 + i * 0x0101);
    return words;
}

} // namespace

Q_DECLARE_METATYPE(Zqt52::Options)

class TargetSessionTest : public QObject
{
    Q_OBJECT

  private slots:
    void identification_data();
    void identification();
    void firstAttemptWaitsForAFreshAnswer();
    void targetButtonPressedLate();
    void longerIdentificationAsksOnceMore();
    void portFailsToOpen();
    void linesDuringTheIdentification_data();
    void linesDuringTheIdentification();
    void versionOfTheRepeatedAnswer_data();
    void versionOfTheRepeatedAnswer();
    void portGoneDuringTheIdentification();
    void exchangeBlock_data();
    void exchangeBlock();
    void readAllBlocks();
    void silentFromBlock0x40();
    void writeThenVerify();
    void hangUpMidTransfer();
};

void TargetSessionTest::identification_data()
{
    QTest::addColumn<Zqt52::Options>("options");
    QTest::addColumn<bool>("identified");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("soft");
    QTest::addColumn<QString>("box");

    Zqt52::Options o;
    QTest::newRow("S15013A") << o << true << 1 << "ZQT52"
                             << "1" << QString();
    o.Version = 2;
    QTest::newRow("S1502D8") << o << true << 2 << "ZQT52"
                             << "2" << QString();
    o = {};
    o.Version = 0x1F;
    QTest::newRow("version in decimal") << o << true << 31 << "ZQT52"
                                        << "31" << QString();
    o = {};
    o.BadChecksum = -1;
    QTest::newRow("S15013B: wrong checksum") << o << false << 0 << "Not found"
                                             << "?" << NoResponse;
    o = {};
    o.LowerChecksum = -1;
    QTest::newRow("S15013a: lower-case checksum") << o << false << 0 << "Not found"
                                                  << "?" << NoResponse;
    o = {};
    o.Echo = true;
    o.ButtonAfterMs = -1;
    QTest::newRow("s1A: the request repeated") << o << false << 0 << "Not found"
                                               << "?" << NoResponse;
    o = {};
    o.ButtonAfterMs = -1;
    QTest::newRow("no answer") << o << false << 0 << "Not found"
                               << "?" << NoResponse;
    o = {};
    o.IdentifyText = "S1601";
    QTest::newRow("another unit") << o << false << 0 << "Unknown unit"
                                  << "?"
                                  << "Found unknown unit   \r\n";
    o = {};
    o.IdentifyText = "S15XY";
    QTest::newRow("version digits not hexadecimal") << o << false << 0 << "Unknown unit"
                                                    << "?"
                                                    << "Found unknown unit   \r\n";
}

void TargetSessionTest::identification()
{
    QFETCH(Zqt52::Options, options);
    QFETCH(bool, identified);
    QFETCH(int, version);
    QFETCH(QString, target);
    QFETCH(QString, soft);
    QFETCH(QString, box);
    InProcessSession bench(options);
    Session::Callbacks callbacks = bench.Shown.Callbacks();
    bool openAtTheBox = false;
    callbacks.failed = [&](Session::Failure, const QString& message, const Session::ConnectResult&) {
        bench.Shown.Failures << message;
        openAtTheBox = bench.Unit.Link.IsOpen();
    };
    const Session::ConnectResult result = bench.Device.Connect(bench.Unit.Device(), Com3, callbacks);
    QCOMPARE(result.failure == Session::Failure::None, identified);
    QCOMPARE(int(result.version), version);
    QCOMPARE(bench.Shown.Targets.last(), target);
    // The version is shown once the unit is identified, "?" until then.
    QCOMPARE(bench.Shown.Versions.isEmpty() ? QStringLiteral("?") : QString::number(bench.Shown.Versions.last()), soft);
    QCOMPARE(bench.Shown.Action(), QStringLiteral("Press target button"));
    // The port stays open for the caller after an identification; after a
    // failure nothing more is exchanged, and it is closed before the box.
    QCOMPARE(bench.Unit.Link.IsOpen(), identified);
    QVERIFY(!openAtTheBox);
    QCOMPARE(result.message, box);
    QCOMPARE(bench.Shown.Failures, box.isEmpty() ? QStringList() : QStringList{box});
    if (!identified) {
        // Eight attempts, each with one or two requests.
        QVERIFY(bench.Requests().size() >= 9);
        QVERIFY(bench.Requests().size() <= 17);
    }
}

void TargetSessionTest::firstAttemptWaitsForAFreshAnswer()
{
    InProcessSession bench;
    const LinkStopwatch clock(bench.Unit.Link);
    QCOMPARE(bench.Connect().failure, Session::Failure::None);
    // The answer to the first request is not evaluated: the attempt waits
    // 100 ms for another, then asks again.
    QVERIFY(clock.elapsed() >= 100);
    QCOMPARE(bench.Requests(), (QStringList{"s1A", "s1A"}));
}

void TargetSessionTest::targetButtonPressedLate()
{
    Zqt52::Options options;
    options.ButtonAfterMs = 700;
    InProcessSession bench(options);
    const LinkStopwatch clock(bench.Unit.Link);
    QCOMPARE(bench.Connect().version, 1);
    QVERIFY(clock.elapsed() >= 700);
    QCOMPARE(bench.Shown.Versions, QList<int>{1});
    QVERIFY(bench.Requests().size() >= 3);
    QVERIFY(bench.Shown.Failures.isEmpty());
}

void TargetSessionTest::longerIdentificationAsksOnceMore()
{
    Zqt52::Options options;
    options.IdentifyText = "S1501AB";
    InProcessSession bench(options);
    QCOMPARE(bench.Connect().failure, Session::Failure::None);
    QCOMPARE(bench.Requests(), (QStringList{"s1A", "s1A", "s1A"}));
    QCOMPARE(bench.Shown.Versions, QList<int>{1});
}

void TargetSessionTest::portFailsToOpen()
{
    QTemporaryDir folder;
    Session::SerialLink link;
    Session::DeviceSession session(link);
    Seen shown;
    const Session::ConnectResult result =
        session.Connect(folder.filePath(QStringLiteral("gone")), Com3, shown.Callbacks());
    QCOMPARE(result.failure, Session::Failure::OpenFailed);
    QCOMPARE(int(result.version), 0);
    QVERIFY(shown.Versions.isEmpty());
    QCOMPARE(shown.Targets.last(), QStringLiteral("Not found"));
    QCOMPARE(shown.Action(), QStringLiteral("Opening port"));
    QCOMPARE(result.message, QStringLiteral("Can't find COM3 port"));
    QCOMPARE(shown.Failures, QStringList{"Can't find COM3 port"});
    QVERIFY(!link.IsOpen());
}

Q_DECLARE_METATYPE(Zqt52::Trailer)

void TargetSessionTest::linesDuringTheIdentification_data()
{
    QTest::addColumn<Zqt52::Trailer>("trailer");
    using Zqt52::TrailerKind;
    // Behind every answer: in an attempt's first wait (8 ms), in its pause
    // or the wait after the repeated request (110 ms).
    for (const int delay : {8, 110}) {
        for (const TrailerKind kind :
             {TrailerKind::LoneCr, TrailerKind::NoiseCr, TrailerKind::OtherBlock, TrailerKind::Stale}) {
            Zqt52::Trailer trailer;
            trailer.Kind = kind;
            trailer.DelayMs = delay;
            QTest::addRow("%s after %d ms", Zqt52::TrailerKindName(kind).data(), delay) << trailer;
        }
    }
}

void TargetSessionTest::linesDuringTheIdentification()
{
    QFETCH(Zqt52::Trailer, trailer);
    Zqt52::Options options;
    options.Trailers = {trailer};
    InProcessSession bench(options);
    QCOMPARE(bench.Connect().version, 1);
    QCOMPARE(bench.Shown.Versions, QList<int>{1});
    QVERIFY(bench.Shown.Failures.isEmpty());
}

void TargetSessionTest::versionOfTheRepeatedAnswer_data()
{
    QTest::addColumn<QString>("again"); // the answer to the repeated request
    QTest::addColumn<int>("version");
    QTest::newRow("an identification of version 2") << "S1502" << 2;
    QTest::newRow("not an identification, hex digits where the version stands") << "xyz05" << 1;
    QTest::newRow("an identification without version digits") << "S15" << 1;
}

// A longer identification is asked for once more; the version comes from
// that answer only when it is an identification itself.
void TargetSessionTest::versionOfTheRepeatedAnswer()
{
    QFETCH(QString, again);
    QFETCH(int, version);
    Zqt52::Options options;
    int identifies = 0;
    const std::string repeated = again.toStdString();
    options.Script = [&identifies, repeated](std::string_view request) -> std::optional<std::string> {
        if (request != "s")
            return std::nullopt;
        return ++identifies <= 2 ? std::string("S1501AB") : repeated;
    };
    InProcessSession bench(options);
    QCOMPARE(bench.Connect().failure, Session::Failure::None);
    QCOMPARE(bench.Requests().size(), 3);
    QCOMPARE(bench.Shown.Versions, QList<int>{version});
}

// The adapter pulled during the identification: no more attempts on a
// port that is gone.
void TargetSessionTest::portGoneDuringTheIdentification()
{
    Zqt52::Options options;
    options.HangUpAfter = 0;
    InProcessSession bench(options);
    const LinkStopwatch clock(bench.Unit.Link);
    const Session::ConnectResult result = bench.Connect();
    QCOMPARE(result.failure, Session::Failure::NoResponse);
    // Eight attempts take at least 8 x (100 + 25) ms whatever the machine;
    // ending with the attempt under way takes a fraction of it.
    QVERIFY2(clock.elapsed() < 8 * 125, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!bench.Unit.Link.IsOpen());
    QCOMPARE(bench.Shown.Targets.last(), QStringLiteral("Not found"));
    QCOMPARE(bench.Shown.Failures, QStringList{NoResponse});
}

void TargetSessionTest::exchangeBlock_data()
{
    QTest::addColumn<Zqt52::Options>("options");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("requests");

    Zqt52::Options o;
    QTest::newRow("answered at once") << o << true << 1;
    o.BadChecksum = 3;
    QTest::newRow("three wrong checksums") << o << true << 4;
    o = {};
    o.Noise = 1;
    QTest::newRow("noise in front once") << o << true << 2;
    o = {};
    o.SplitPiece = 5;
    QTest::newRow("reply in pieces") << o << true << 1;
    o = {};
    o.Double = true;
    QTest::newRow("two replies in one read") << o << true << 1;
    o = {};
    o.Pace = true;
    QTest::newRow("at 19200 baud") << o << true << 1;
    o = {};
    o.ReplyDelayMs = 150;
    QTest::newRow("answer after 150 ms") << o << true << 1;
    o = {};
    o.Script = [](std::string_view request) -> std::optional<std::string> {
        if (request == "r0008")
            return "R0808" + std::string(32, '0');
        return std::nullopt;
    };
    QTest::newRow("R0808 for block 0x00") << o << false << 8;
    o = {};
    o.LowerChecksum = -1;
    QTest::newRow("lower-case checksum") << o << false << 8;
    o = {};
    o.SilentReadFrom = 0;
    QTest::newRow("silence") << o << false << 8;
}

void TargetSessionTest::exchangeBlock()
{
    QFETCH(Zqt52::Options, options);
    QFETCH(bool, accepted);
    QFETCH(int, requests);
    // Every word has a letter, so that a lower-case checksum differs too.
    ImageWords memory;
    memory.fill(0xABCD);
    InProcessSession bench(options);
    bench.Unit.Line.Engine.Memory = memory;
    QVERIFY(bench.Open());
    const LinkStopwatch clock(bench.Unit.Link);
    QCOMPARE(bench.Device.ExchangeBlock("r0008", "R0008", 39, 100), accepted);
    QCOMPARE(bench.Requests().size(), requests);
    QVERIFY(bench.Requests().first() == QStringLiteral("r000829"));
    // Every attempt ends with a 25 ms pause.
    QVERIFY(clock.elapsed() >= 25 * requests);
    if (accepted) {
        QVERIFY(bench.Unit.Link.Reply().startsWith(QStringLiteral("R0008ABCDABCD")));
        QCOMPARE(bench.Unit.Link.Reply().size(), 39);
    }
}

// Each block's progress is told once its words are taken; on a real
// pseudo-terminal.
void TargetSessionTest::readAllBlocks()
{
    SimulatedUnit unit;
    unit.Sim.SetMemory(Pattern());
    Session::SerialLink link;
    Session::DeviceSession session(link);
    Seen shown;
    QCOMPARE(session.Connect(unit.Device(), Com3, shown.Callbacks()).failure, Session::Failure::None);
    ImageWords read;
    read.fill(0);
    QList<int> addresses;
    QList<int> toldBefore;
    const bool complete = session.RunBlockLoop(
        BlockPass::Reading, {},
        [&](int address, const Wire::BlockWords& words) {
            addresses << address;
            for (size_t i = 0; i < words.size(); ++i)
                read[size_t(address) + i] = words[i];
            // The progress as the block before left it.
            toldBefore << int(shown.Blocks.size());
        },
        [](int address) { QFAIL(qPrintable(QStringLiteral("silent at %1").arg(address))); }, shown.Callbacks());
    link.Close();
    QVERIFY(complete);
    QVERIFY(read == Pattern());
    QCOMPARE(addresses.size(), 16);
    QCOMPARE(addresses.last(), 0x78);
    QList<QPair<BlockPass, int>> told;
    QList<int> counts;
    for (int i = 0; i < addresses.size(); ++i) {
        told.append({BlockPass::Reading, addresses[i]});
        counts << i;
    }
    QCOMPARE(shown.Blocks, told);
    QCOMPARE(toldBefore, counts);
    QStringList expected{"s1A", "s1A"};
    for (int a = 0; a < 128; a += 8)
        expected << QString::fromStdString(Framed(Wire::ReadRequest(a))).chopped(1);
    QCOMPARE(unit.Requests(), expected);
}

void TargetSessionTest::silentFromBlock0x40()
{
    Zqt52::Options options;
    options.SilentReadFrom = 0x40;
    InProcessSession bench(options);
    QVERIFY(bench.Open());
    QList<int> accepted, silent;
    const LinkStopwatch clock(bench.Unit.Link);
    QVERIFY(!bench.RunBlockLoop(
        BlockPass::Reading, [&](int address, const Wire::BlockWords&) { accepted << address; },
        [&](int address) { silent << address; }));
    QCOMPARE(accepted, (QList<int>{0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38}));
    QCOMPARE(silent, QList<int>{0x40});
    QCOMPARE(bench.Shown.Blocks.last(), qMakePair(BlockPass::Reading, 0x38));
    QCOMPARE(bench.Requests().count(QString::fromStdString(Framed(Wire::ReadRequest(0x40))).chopped(1)), 8);
    QVERIFY(!bench.Requests().contains(QString::fromStdString(Framed(Wire::ReadRequest(0x48))).chopped(1)));
    // Eight unanswered requests: each the 200 ms of the receive timer, the
    // 100 ms reply wait and the 25 ms pause.
    QVERIFY(clock.elapsed() >= 8 * (200 + 100 + 25));
}

void TargetSessionTest::writeThenVerify()
{
    Zqt52::Options options;
    options.ChangedWords[0x23] = std::nullopt;
    InProcessSession bench(options);
    ImageWords image = Pattern();
    image[0] = 0x0016;
    image[1] = 0x0001;
    image[2] = 0xFFFF;
    QVERIFY(bench.Open());
    QList<int> written;
    QVERIFY(bench.RunBlockLoop(
        BlockPass::Writing,
        [&](int address, const Wire::BlockWords& words) {
            written << address;
            for (size_t i = 0; i < words.size(); ++i)
                QCOMPARE(words[i], image[size_t(address) + i]);
        },
        nullptr, image));
    QCOMPARE(written.size(), 16);
    QCOMPARE(bench.Shown.Blocks.size(), 16);
    for (const auto& [pass, address] : bench.Shown.Blocks)
        QCOMPARE(pass, BlockPass::Writing);
    const QString first = bench.Requests().first();
    QVERIFY(first.startsWith(QStringLiteral("w000800160001FFFF")));
    QCOMPARE(first.size(), 39);
    const ImageWords device = bench.Unit.Line.Engine.Memory;
    for (size_t i = 0; i < device.size(); ++i)
        QCOMPARE(device[i], i == 0x23 ? uint16_t(image[i] ^ 1) : image[i]);

    QList<int> differing;
    bench.Shown.Blocks.clear();
    QVERIFY(bench.RunBlockLoop(
        BlockPass::Verifying,
        [&](int address, const Wire::BlockWords& words) {
            for (size_t i = 0; i < words.size(); ++i)
                if (words[i] != image[size_t(address) + i])
                    differing << address + int(i);
        },
        nullptr, image));
    QCOMPARE(differing, QList<int>{0x23});
    QCOMPARE(bench.Shown.Blocks.size(), 16);
    for (const auto& [pass, address] : bench.Shown.Blocks)
        QCOMPARE(pass, BlockPass::Verifying);
}

void TargetSessionTest::hangUpMidTransfer()
{
    Zqt52::Options options;
    options.HangUpAfter = 4; // two identify requests, two blocks
    InProcessSession bench(options);
    QCOMPARE(bench.Connect().failure, Session::Failure::None);
    QList<int> accepted, silent;
    QVERIFY(!bench.RunBlockLoop(
        BlockPass::Reading, [&](int address, const Wire::BlockWords&) { accepted << address; },
        [&](int address) { silent << address; }));
    QCOMPARE(accepted, (QList<int>{0x00, 0x08}));
    QCOMPARE(silent, QList<int>{0x10});
    QVERIFY(!bench.Unit.Link.IsOpen());
    QVERIFY(bench.Shown.Failures.isEmpty());
}

QTEST_GUILESS_MAIN(TargetSessionTest)
#include "tst_targetsession.moc"

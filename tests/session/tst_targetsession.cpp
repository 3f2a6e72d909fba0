// The conversation with the programmer unit: identification, one block's
// exchange, and the block loop that Read and Write run. The unit answers
// inside the process, on its line's own clock (one whole block loop runs
// on a real pseudo-terminal); the waits are measured on the link's clock.
#include "support/LinkBench.h"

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

struct Labels {
    QString Target, Soft, Action, Address;
};

Labels LabelsOf(TMVQ40Setup& w)
{
    return {WindowProbe::Form(w)->LabelStatTxtTarget->text(), WindowProbe::Form(w)->LabelStatTxtSoft->text(),
            WindowProbe::Form(w)->LabelStatTxtAction->text(), WindowProbe::Form(w)->LabelStatTxtAddress->text()};
}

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
    void progressTexts_data();
    void progressTexts();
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
    LinkBench bench(options, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    WindowProbe::TargetVersion(w) = 7;
    QCOMPARE(WindowProbe::ConnectTarget(w, true), identified);
    QCOMPARE(int(WindowProbe::TargetVersion(w)), version);
    const Labels labels = LabelsOf(w);
    QCOMPARE(labels.Target, target);
    QCOMPARE(labels.Soft, soft);
    QCOMPARE(labels.Action, QStringLiteral("Press target button"));
    // The port stays open for the caller after an identification; after a
    // failure nothing more is exchanged, and it is closed before the box.
    QCOMPARE(WindowProbe::Link(w).IsOpen(), identified);
    QCOMPARE(bench.Folder.Dialogs->Texts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (!identified) {
        // Eight attempts, each with one or two requests.
        QVERIFY(bench.Requests().size() >= 9);
        QVERIFY(bench.Requests().size() <= 17);
    }
}

void TargetSessionTest::firstAttemptWaitsForAFreshAnswer()
{
    LinkBench bench({}, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    const LinkStopwatch clock(WindowProbe::Link(w));
    QVERIFY(WindowProbe::ConnectTarget(w, true));
    // The answer to the first request is not evaluated: the attempt waits
    // 100 ms for another, then asks again.
    QVERIFY(clock.elapsed() >= 100);
    QCOMPARE(bench.Requests(), (QStringList{"s1A", "s1A"}));
}

void TargetSessionTest::targetButtonPressedLate()
{
    Zqt52::Options options;
    options.ButtonAfterMs = 700;
    LinkBench bench(options, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    const LinkStopwatch clock(WindowProbe::Link(w));
    QVERIFY(WindowProbe::ConnectTarget(w, true));
    QVERIFY(clock.elapsed() >= 700);
    QCOMPARE(WindowProbe::TargetVersion(w), 1);
    QVERIFY(bench.Requests().size() >= 3);
    QVERIFY(bench.Folder.Dialogs->Boxes.isEmpty());
}

void TargetSessionTest::longerIdentificationAsksOnceMore()
{
    Zqt52::Options options;
    options.IdentifyText = "S1501AB";
    LinkBench bench(options, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::ConnectTarget(w, true));
    QCOMPARE(bench.Requests(), (QStringList{"s1A", "s1A", "s1A"}));
    QCOMPARE(WindowProbe::TargetVersion(w), 1);
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtSoft->text(), QStringLiteral("1"));
}

void TargetSessionTest::portFailsToOpen()
{
    TestFolder folder;
    folder.WriteIni(PortsIni(QFile::encodeName(folder.Dir()) + "gone"));
    auto w = folder.Open();
    WindowProbe::TargetVersion(*w) = 1;
    QVERIFY(!WindowProbe::ConnectTarget(*w, true));
    QCOMPARE(WindowProbe::TargetVersion(*w), 0);
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtTarget->text(), QStringLiteral("Not found"));
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtSoft->text(), QStringLiteral("?"));
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtAction->text(), QStringLiteral("Opening port"));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{"Can't find COM3 port"});
    QVERIFY(!WindowProbe::ConnectTarget(*w, false));
    QCOMPARE(folder.Dialogs->Boxes.size(), 1);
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
    LinkBench bench(options, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::ConnectTarget(w, true));
    QCOMPARE(WindowProbe::TargetVersion(w), 1);
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtSoft->text(), QStringLiteral("1"));
    QVERIFY(bench.Folder.Dialogs->Boxes.isEmpty());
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
    LinkBench bench(options, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::ConnectTarget(w, true));
    QCOMPARE(bench.Requests().size(), 3);
    QCOMPARE(int(WindowProbe::TargetVersion(w)), version);
}

// The adapter pulled during the identification: no more attempts on a
// port that is gone.
void TargetSessionTest::portGoneDuringTheIdentification()
{
    Zqt52::Options options;
    options.HangUpAfter = 0;
    LinkBench bench(options, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    const LinkStopwatch clock(WindowProbe::Link(w));
    QVERIFY(!WindowProbe::ConnectTarget(w, true));
    // Eight attempts take at least 8 x (100 + 25) ms whatever the machine;
    // ending with the attempt under way takes a fraction of it.
    QVERIFY2(clock.elapsed() < 8 * 125, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!WindowProbe::Link(w).IsOpen());
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtTarget->text(), QStringLiteral("Not found"));
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList{NoResponse});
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
    LinkBench bench(options, {}, UnitLine::InProcess);
    bench.SetMemory(memory);
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    const LinkStopwatch clock(WindowProbe::Link(w));
    QCOMPARE(WindowProbe::ExchangeBlock(w, QStringLiteral("r0008"), QStringLiteral("R0008"), 39, 100), accepted);
    QCOMPARE(bench.Requests().size(), requests);
    QVERIFY(bench.Requests().first() == QStringLiteral("r000829"));
    // Every attempt ends with a 25 ms pause.
    QVERIFY(clock.elapsed() >= 25 * requests);
    if (accepted) {
        QVERIFY(WindowProbe::Link(w).Reply().startsWith(QStringLiteral("R0008ABCDABCD")));
        QCOMPARE(WindowProbe::Link(w).Reply().size(), 39);
    }
}

void TargetSessionTest::progressTexts_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("text");
    const char* texts[] = {"0%", "12%", "25%", "37%", "50%", "62%", "75%", "87%"};
    for (int i = 0; i < 8; ++i)
        QTest::addRow("%02X", i * 16) << i * 16 << texts[i];
}

void TargetSessionTest::progressTexts()
{
    QFETCH(int, address);
    QFETCH(QString, text);
    TestFolder folder;
    auto w = folder.Open();
    WindowProbe::ShowBlockProgress(*w, QStringLiteral("Verifying"), address);
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtAction->text(), QStringLiteral("Verifying"));
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtAddress->text(), text);
}

void TargetSessionTest::readAllBlocks()
{
    LinkBench bench;
    bench.SetMemory(Pattern());
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::ConnectTarget(w, true));
    WindowProbe::Form(w)->LabelStatTxtAddress->clear();
    ImageWords read;
    read.fill(0);
    QStringList shown;
    QList<int> addresses;
    const bool complete = WindowProbe::RunBlockLoop(
        w, BlockPass::Reading,
        [&](int address, const Wire::BlockWords& words) {
            addresses << address;
            for (size_t i = 0; i < words.size(); ++i)
                read[size_t(address) + i] = words[i];
            // The text as the block before left it.
            const QString text = WindowProbe::Form(w)->LabelStatTxtAddress->text();
            if (shown.isEmpty() || shown.last() != text)
                shown << text;
        },
        [](int address) { QFAIL(qPrintable(QStringLiteral("silent at %1").arg(address))); });
    QVERIFY(complete);
    QVERIFY(read == Pattern());
    QCOMPARE(addresses.size(), 16);
    QCOMPARE(addresses.last(), 0x78);
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtAddress->text(), QStringLiteral("87%"));
    QCOMPARE(shown.takeFirst(), QString());
    QCOMPARE(shown, (QStringList{"0%", "12%", "25%", "37%", "50%", "62%", "75%", "87%"}));
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtAction->text(), QStringLiteral("Reading"));
    QStringList expected{"s1A", "s1A"};
    for (int a = 0; a < 128; a += 8)
        expected << QString::fromStdString(Framed(Wire::ReadRequest(a))).chopped(1);
    QCOMPARE(bench.Requests(), expected);
}

void TargetSessionTest::silentFromBlock0x40()
{
    Zqt52::Options options;
    options.SilentReadFrom = 0x40;
    LinkBench bench(options, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    QList<int> accepted, silent;
    const LinkStopwatch clock(WindowProbe::Link(w));
    QVERIFY(!WindowProbe::RunBlockLoop(
        w, BlockPass::Reading, [&](int address, const Wire::BlockWords&) { accepted << address; },
        [&](int address) { silent << address; }));
    QCOMPARE(accepted, (QList<int>{0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38}));
    QCOMPARE(silent, QList<int>{0x40});
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtAddress->text(), QStringLiteral("37%"));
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
    LinkBench bench(options, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    WindowProbe::SetupImage(w) = Pattern();
    WindowProbe::SetupImage(w)[0] = 0x0016;
    WindowProbe::SetupImage(w)[1] = 0x0001;
    WindowProbe::SetupImage(w)[2] = 0xFFFF;
    QVERIFY(WindowProbe::OpenPort(w, true));
    QList<int> written;
    QVERIFY(WindowProbe::RunBlockLoop(
        w, BlockPass::Writing,
        [&](int address, const Wire::BlockWords& words) {
            written << address;
            for (size_t i = 0; i < words.size(); ++i)
                QCOMPARE(words[i], WindowProbe::SetupImage(w)[size_t(address) + i]);
        },
        nullptr));
    QCOMPARE(written.size(), 16);
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtAction->text(), QStringLiteral("Writing"));
    const QString first = bench.Requests().first();
    QVERIFY(first.startsWith(QStringLiteral("w000800160001FFFF")));
    QCOMPARE(first.size(), 39);
    ImageWords device = bench.Memory();
    for (size_t i = 0; i < device.size(); ++i)
        QCOMPARE(device[i], i == 0x23 ? uint16_t(WindowProbe::SetupImage(w)[i] ^ 1) : WindowProbe::SetupImage(w)[i]);

    QList<int> differing;
    QVERIFY(WindowProbe::RunBlockLoop(
        w, BlockPass::Verifying,
        [&](int address, const Wire::BlockWords& words) {
            for (size_t i = 0; i < words.size(); ++i)
                if (words[i] != WindowProbe::SetupImage(w)[size_t(address) + i])
                    differing << address + int(i);
        },
        nullptr));
    QCOMPARE(differing, QList<int>{0x23});
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtAction->text(), QStringLiteral("Verifying"));
}

void TargetSessionTest::hangUpMidTransfer()
{
    Zqt52::Options options;
    options.HangUpAfter = 4; // two identify requests, two blocks
    LinkBench bench(options, {}, UnitLine::InProcess);
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::ConnectTarget(w, true));
    QList<int> accepted, silent;
    QVERIFY(!WindowProbe::RunBlockLoop(
        w, BlockPass::Reading, [&](int address, const Wire::BlockWords&) { accepted << address; },
        [&](int address) { silent << address; }));
    QCOMPARE(accepted, (QList<int>{0x00, 0x08}));
    QCOMPARE(silent, QList<int>{0x10});
    QVERIFY(!WindowProbe::Link(w).IsOpen());
    QVERIFY(bench.Folder.Dialogs->Boxes.isEmpty());
}

QTEST_MAIN(TargetSessionTest)
#include "tst_targetsession.moc"

// The programmer-unit simulator: its answers and misbehaviours (engine,
// in-process), its memory files, and the command on a real pseudo-terminal.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "DhxFile.h"
#include "Simulator.h"
#include "core/wire/LinkFormat.h"

using namespace Zqt52;
using namespace std::chrono_literals;

namespace
{

QByteArray Q(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

std::string Framed(const std::string& text)
{
    return Wire::FrameLine(text);
}

// All bytes the unit sends for one input, in order.
QByteArray Answer(Unit& unit, const std::string& input, Clock::time_point now = Clock::now())
{
    std::vector<Output> out;
    unit.Receive(input, now, out);
    QByteArray bytes;
    for (const Output& o : out)
        bytes += Q(o.Bytes);
    return bytes;
}

std::string WriteLine(int address, const Wire::BlockWords& words)
{
    return Framed(Wire::WriteRequest(address, words));
}

// Reads from fd until `count` bytes or a second without any.
QByteArray ReadSome(int fd, int count)
{
    QByteArray bytes;
    while (bytes.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace

class SimulatorTest : public QObject
{
    Q_OBJECT

  private slots:
    void answers_data();
    void answers();
    void writeStoresAndReadsBack();
    void changedWords();
    void silentBlocks();
    void faultyReplies_data();
    void faultyReplies();
    void noiseSpoilsTheLine();
    void damagedReplies_data();
    void damagedReplies();
    void echoAndDouble();
    void splitAndPaced();
    void buttonPressedLater();
    void hangsUpAfterRequests();
    void requestInPieces();
    void scriptedAnswer();
    void dhxFiles();
    void brokenDhxFile();
    void ptyRoundTrip();
    void command();
};

void SimulatorTest::answers_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("identify") << 1 << QByteArray("s1A\r") << QByteArray("S15013A\r");
    QTest::newRow("identify, version 2") << 2 << QByteArray("s1A\r") << QByteArray("S1502D8\r");
    QTest::newRow("read an erased block") << 1 << QByteArray("r000829\r") << Q(Framed("R0008" + std::string(32, 'F')));
    QTest::newRow("typed at a terminal") << 1 << QByteArray("s1A\r\n") << QByteArray("S15013A\r\n");
    QTest::newRow("LF alone") << 1 << QByteArray("s1A\n") << QByteArray("S15013A\r\n");
    QTest::newRow("wrong checksum: silence") << 1 << QByteArray("s1B\r") << QByteArray();
    QTest::newRow("lower-case checksum: silence") << 1 << QByteArray("s1a\r") << QByteArray();
    QTest::newRow("count other than 08") << 1 << Q(Framed("r0004")) << QByteArray();
    QTest::newRow("past the memory") << 1 << Q(Framed("r7908")) << QByteArray();
    QTest::newRow("unknown command") << 1 << Q(Framed("x")) << QByteArray();
}

void SimulatorTest::answers()
{
    QFETCH(int, version);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    Options options;
    options.Version = unsigned(version);
    Unit unit(options);
    QCOMPARE(Answer(unit, request.toStdString()), reply);
}

void SimulatorTest::writeStoresAndReadsBack()
{
    Unit unit;
    const Wire::BlockWords words = {0x0016, 0x0001, 0xFFFF, 0xABCD, 0, 1, 2, 3};
    QCOMPARE(Answer(unit, WriteLine(0x08, words)), QByteArray("W080826\r"));
    for (int i = 0; i < 8; ++i)
        QCOMPARE(unit.Memory[size_t(8 + i)], words[size_t(i)]);
    QCOMPARE(unit.Memory[0], ErasedWord);
    QCOMPARE(Answer(unit, Framed("r0808")), Q(Framed("R0808" + std::string("00160001FFFFABCD0000000100020003"))));
    // Data digits of either case are taken.
    const std::string lower = "w1008" + std::string("abcd") + std::string(28, '0');
    QCOMPARE(Answer(unit, Framed(lower)), Q(Framed("W1008")));
    QCOMPARE(unit.Memory[0x10], 0xABCD);
}

void SimulatorTest::changedWords()
{
    Options options;
    options.ChangedWords[3] = std::nullopt;
    options.ChangedWords[4] = uint16_t(0x1234);
    Unit unit(options);
    const Wire::BlockWords words = {10, 11, 12, 0x0016, 14, 15, 16, 17};
    QCOMPARE(Answer(unit, WriteLine(0, words)), QByteArray("W000803\r"));
    QCOMPARE(unit.Memory[2], 12);
    QCOMPARE(unit.Memory[3], 0x0017);
    QCOMPARE(unit.Memory[4], 0x1234);
}

void SimulatorTest::silentBlocks()
{
    Options options;
    options.SilentReadFrom = 0x40;
    options.SilentWriteFrom = 0x08;
    Unit unit(options);
    QVERIFY(!Answer(unit, Framed("r3808")).isEmpty());
    QVERIFY(Answer(unit, Framed("r4008")).isEmpty());
    QVERIFY(Answer(unit, Framed("r7808")).isEmpty());
    const Wire::BlockWords words{};
    QVERIFY(!Answer(unit, WriteLine(0x00, words)).isEmpty());
    QVERIFY(Answer(unit, WriteLine(0x08, words)).isEmpty());
    QCOMPARE(unit.Memory[0x08], ErasedWord);
    QCOMPARE(unit.Memory[0x00], 0);
}

void SimulatorTest::faultyReplies_data()
{
    QTest::addColumn<int>("bad");
    QTest::addColumn<int>("lower");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("wrong checksum once") << 1 << 0 << QByteArray("S15013B\r") << QByteArray("S15013A\r");
    QTest::newRow("lower case once") << 0 << 1 << QByteArray("S15013a\r") << QByteArray("S15013A\r");
    QTest::newRow("wrong checksum always") << -1 << 0 << QByteArray("S15013B\r") << QByteArray("S15013B\r");
}

void SimulatorTest::faultyReplies()
{
    QFETCH(int, bad);
    QFETCH(int, lower);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    Options options;
    options.BadChecksum = bad;
    options.LowerChecksum = lower;
    Unit unit(options);
    QCOMPARE(Answer(unit, "s1A\r"), first);
    QCOMPARE(Answer(unit, "s1A\r"), second);
}

void SimulatorTest::noiseSpoilsTheLine()
{
    Options options;
    options.Noise = 1;
    Unit unit(options);
    const QByteArray spoiled = Answer(unit, "s1A\r");
    QCOMPARE(spoiled.size(), 3 + 8);
    QVERIFY(spoiled.endsWith("S15013A\r"));
    QVERIFY(!spoiled.left(3).contains('\r') && !spoiled.left(3).contains('\n'));
    QCOMPARE(Answer(unit, "s1A\r"), QByteArray("S15013A\r"));
}

void SimulatorTest::damagedReplies_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("one byte") << 1;
    QTest::newRow("three bytes") << 3;
    QTest::newRow("more than the line") << 100;
}

// Every reply damaged in exactly the given number of places (at most the
// whole line), the same way for the same seed; the memory is not touched.
void SimulatorTest::damagedReplies()
{
    QFETCH(int, bytes);
    Options options;
    options.CorruptPercent = 100;
    options.CorruptBytes = bytes;
    options.Seed = 7;
    Unit unit(options);
    Unit again(options);
    const QByteArray sound = Q(Framed("R0008" + std::string(32, 'F')));
    for (int i = 0; i < 50; ++i) {
        const QByteArray damaged = Answer(unit, Framed("r0008"));
        QCOMPARE(Answer(again, Framed("r0008")), damaged);
        QCOMPARE(damaged.size(), sound.size());
        int changed = 0;
        for (qsizetype k = 0; k < sound.size(); ++k)
            changed += damaged[k] != sound[k];
        QCOMPARE(changed, std::min(bytes, int(sound.size())));
    }
    QCOMPARE(unit.DamagedReplies, 50);
    QCOMPARE(unit.Memory[0], ErasedWord);

    // With a chance of one in two, some replies go out sound.
    options.CorruptPercent = 50;
    Unit sometimes(options);
    int damaged = 0;
    for (int i = 0; i < 200; ++i)
        damaged += Answer(sometimes, "s1A\r") != "S15013A\r";
    QCOMPARE(damaged, sometimes.DamagedReplies);
    QVERIFY2(damaged > 50 && damaged < 150, qPrintable(QString::number(damaged)));
}

void SimulatorTest::echoAndDouble()
{
    Options options;
    options.Echo = true;
    Unit echoing(options);
    QCOMPARE(Answer(echoing, "s1A\r"), QByteArray("s1A\rS15013A\r"));
    // The echo comes even while the unit does not answer.
    options.ButtonAfterMs = -1;
    Unit waiting(options);
    QCOMPARE(Answer(waiting, "s1A\r"), QByteArray("s1A\r"));

    Options twice;
    twice.Double = true;
    Unit doubling(twice);
    QCOMPARE(Answer(doubling, "s1A\r"), QByteArray("S15013A\rS15013A\r"));
    QCOMPARE(Answer(doubling, Framed("w0008" + std::string(32, '0'))), QByteArray("S15013A\rW000803\r"));
}

void SimulatorTest::splitAndPaced()
{
    const Clock::time_point now = Clock::now();
    Options options;
    options.SplitPiece = 3;
    options.SplitGapMs = 4;
    Unit splitting(options);
    std::vector<Output> out;
    splitting.Receive("s1A\r", now, out);
    QCOMPARE(int(out.size()), 3);
    QCOMPARE(Q(out[0].Bytes + out[1].Bytes + out[2].Bytes), QByteArray("S15013A\r"));
    QCOMPARE(Q(out[2].Bytes), QByteArray("A\r"));
    QVERIFY(out[1].Due - out[0].Due >= 4ms && out[2].Due - out[1].Due >= 4ms);

    Options paced;
    paced.Pace = true;
    paced.ReplyDelayMs = 2;
    Unit pacing(paced);
    out.clear();
    pacing.Receive("s1A\r", now, out);
    QCOMPARE(int(out.size()), 8);
    // The request's own four characters first, then the delay.
    QVERIFY(out[0].Due - now >= 4 * CharacterTime + 2ms);
    for (size_t i = 1; i < out.size(); ++i)
        QVERIFY(out[i].Due - out[i - 1].Due >= CharacterTime);
}

void SimulatorTest::buttonPressedLater()
{
    Options options;
    options.ButtonAfterMs = 500;
    Unit unit(options);
    const Clock::time_point start = Clock::now();
    QVERIFY(Answer(unit, "s1A\r", start).isEmpty());
    QVERIFY(Answer(unit, "s1A\r", start + 499ms).isEmpty());
    QCOMPARE(Answer(unit, "s1A\r", start + 500ms), QByteArray("S15013A\r"));

    options.ButtonAfterMs = -1;
    Unit never(options);
    QVERIFY(Answer(never, "s1A\r", start + 1h).isEmpty());
    never.PressButton(start + 1h);
    QCOMPARE(Answer(never, "s1A\r", start + 1h), QByteArray("S15013A\r"));
    QCOMPARE(int(never.Requests.size()), 2);
}

void SimulatorTest::hangsUpAfterRequests()
{
    Options options;
    options.HangUpAfter = 1;
    Unit unit(options);
    QCOMPARE(Answer(unit, "s1A\r"), QByteArray("S15013A\r"));
    std::vector<Output> out;
    unit.Receive(Framed("r0008"), Clock::now(), out);
    QCOMPARE(int(out.size()), 1);
    QVERIFY(out[0].HangUp);
    QVERIFY(Answer(unit, "s1A\r").isEmpty());

    // A paced answer still goes out in full before the line goes down.
    options.Pace = true;
    Unit paced(options);
    out.clear();
    paced.Receive("s1A\r" + Framed("r0008"), Clock::now(), out);
    QCOMPARE(int(out.size()), 9);
    QVERIFY(out.back().HangUp);
    for (size_t i = 0; i + 1 < out.size(); ++i)
        QVERIFY(out[i].Due <= out.back().Due);
}

void SimulatorTest::requestInPieces()
{
    Unit unit;
    QVERIFY(Answer(unit, "s").isEmpty());
    QVERIFY(Answer(unit, "1A").isEmpty());
    QCOMPARE(Answer(unit, "\r"), QByteArray("S15013A\r"));
    // A CR at the end of one read and its LF in the next: one line.
    QCOMPARE(Answer(unit, "s1A\r"), QByteArray("S15013A\r"));
    QVERIFY(Answer(unit, "\n").isEmpty());
    QCOMPARE(int(unit.Requests.size()), 2);
}

void SimulatorTest::scriptedAnswer()
{
    Options options;
    options.Script = [](std::string_view request) -> std::optional<std::string> {
        if (request == "r0008")
            return "R0808" + std::string(32, '0');
        return std::nullopt;
    };
    Unit unit(options);
    QCOMPARE(Answer(unit, Framed("r0008")), Q(Framed("R0808" + std::string(32, '0'))));
    QCOMPARE(Answer(unit, "s1A\r"), QByteArray("S15013A\r"));
}

void SimulatorTest::dhxFiles()
{
    ImageWords memory;
    memory.fill(ErasedWord);
    memory[0] = 0x0016;
    memory[1] = 0x0001;
    memory[5] = 0x1234;
    memory[96] = 0x0241;
    memory[97] = 0x42FF;
    for (int i = 10; i < 19; ++i)
        memory[size_t(i)] = uint16_t(i);
    memory[127] = 0xBEEF;
    const std::string text = DhxText(memory);
    QVERIFY(text.rfind(":020000040000FA\r\n:0400000016000100E5\r\n:02000A003412AE\r\n", 0) == 0);
    QVERIFY(text.find(":0400C0004102FF42B8\r\n") != std::string::npos);
    QVERIFY(text.find(":1000140") != std::string::npos);  // words 10-17: 8 words
    QVERIFY(text.find(":02002400") != std::string::npos); // word 18 alone
    QVERIFY(text.find(":0200FE00EFBE") != std::string::npos);
    QVERIFY(text.size() > 13 && text.substr(text.size() - 13) == ":00000001FF\r\n");

    QTemporaryDir dir;
    for (const char* name : {"memory.DHX", "memory.dhx"}) {
        const std::string path = (dir.path() + "/" + name).toStdString();
        std::string error;
        QVERIFY(DumpMemory(path, memory, error));
        ImageWords back;
        back.fill(0);
        QVERIFY2(LoadDhx(path, back, error), error.c_str());
        // Erased words are not in the file and keep what the memory held.
        for (size_t i = 0; i < back.size(); ++i)
            QCOMPARE(back[i], memory[i] == ErasedWord ? uint16_t(0) : memory[i]);
    }
    const std::string list = (dir.path() + "/memory.txt").toStdString();
    std::string error;
    QVERIFY(DumpMemory(list, memory, error));
    QFile file(QString::fromStdString(list));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 17);
    QCOMPARE(lines[0], QByteArray("00: 0016 0001 FFFF FFFF FFFF 1234 FFFF FFFF"));
    QCOMPARE(lines[15], QByteArray("78: FFFF FFFF FFFF FFFF FFFF FFFF FFFF BEEF"));
}

void SimulatorTest::brokenDhxFile()
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/broken.DHX").toStdString();
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(":0400000016000100E5\r\n:02000A003412AF\r\n");
    file.close();
    ImageWords memory;
    memory.fill(ErasedWord);
    std::string error;
    QVERIFY(!LoadDhx(path, memory, error));
    QVERIFY(error.find("line 2") != std::string::npos);
    QCOMPARE(memory[0], ErasedWord);
    QVERIFY(!LoadDhx((dir.path() + "/missing.DHX").toStdString(), memory, error));
}

void SimulatorTest::ptyRoundTrip()
{
    Simulator unit;
    std::string error;
    QVERIFY2(unit.Open(&error), error.c_str());
    QVERIFY(QByteArray::fromStdString(unit.DevicePath()).startsWith("/dev/pts/"));
    unit.Start();
    const int fd = ::open(unit.DevicePath().c_str(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "s1A\r", 4), ssize_t(4));
    QCOMPARE(ReadSome(fd, 8), QByteArray("S15013A\r"));
    unit.Inject("raw\r");
    QCOMPARE(ReadSome(fd, 4), QByteArray("raw\r"));
    QCOMPARE(unit.Requests(), std::vector<std::string>{"s1A"});
    unit.HangUp();
    pollfd p{fd, POLLIN, 0};
    QVERIFY(::poll(&p, 1, 5000) == 1);
    QVERIFY(p.revents & (POLLHUP | POLLERR));
    QTRY_VERIFY(unit.HungUp());
    ::close(fd);
    unit.Stop();
}

void SimulatorTest::command()
{
    QTemporaryDir dir;
    const QString dump = dir.path() + "/after.txt";
    QProcess process;
    process.start(QStringLiteral(ZQT52_SIM), {QStringLiteral("--target-version=2"), QStringLiteral("--dump"), dump});
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForReadyRead(5000));
    const QByteArray device = process.readLine().trimmed();
    QVERIFY2(device.startsWith("/dev/pts/"), device.constData());
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    const std::string write = WriteLine(0x10, {1, 2, 3, 4, 5, 6, 7, 8});
    const std::string input = "s1A\r\n" + write;
    QCOMPARE(::write(fd, input.data(), input.size()), ssize_t(input.size()));
    QCOMPARE(ReadSome(fd, 9 + 8), "S1502D8\r\n" + Q(Framed("W1008")));
    ::close(fd);
    process.terminate();
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QFile file(dump);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("10: 0001 0002 0003 0004 0005 0006 0007 0008\n"));

    QProcess help;
    help.start(QStringLiteral(ZQT52_SIM), {QStringLiteral("--help")});
    QVERIFY(help.waitForFinished(5000));
    const QByteArray text = help.readAllStandardOutput();
    for (const char* option :
         {"--load", "--dump", "--target-version", "--button-after", "--silent-read-from", "--silent-write-from",
          "--change-word", "--bad-checksum", "--lower-checksum", "--noise", "--corrupt", "--corrupt-bytes", "--seed",
          "--echo", "--split", "--double", "--hangup-after", "--pace"})
        QVERIFY2(text.contains(option), option);

    QProcess wrong;
    wrong.start(QStringLiteral(ZQT52_SIM), {QStringLiteral("--target-version=300")});
    QVERIFY(wrong.waitForFinished(5000));
    QCOMPARE(wrong.exitCode(), 2);
    QVERIFY(wrong.readAllStandardError().contains("target-version"));
}

QTEST_GUILESS_MAIN(SimulatorTest)
#include "tst_zqt52sim.moc"

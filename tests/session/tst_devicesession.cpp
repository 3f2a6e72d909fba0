// The device session against a simulated unit, under a QCoreApplication:
// no window, no widgets. The protocol runs against the unit inside the
// process, on its line's own clock; the opens, the port's errors, the
// pauses in real time and one whole Read with its trace run against the
// unit on a pseudo-terminal.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include "cli/OddEntries.h"
#include "core/profile/ProfileFile.h"
#include "core/wire/LinkFormat.h"
#include "io/FilePaths.h"
#include "session/DeviceSession.h"
#include "session/Messages.h"
#include "session/PortNames.h"
#include "session/ReadVerdict.h"
#include "session/Trace.h"
#include "support/SessionBench.h"

Q_DECLARE_METATYPE(Zqt52::Options)
Q_DECLARE_METATYPE(Session::Failure)

using Session::Failure;

namespace
{

const QString Com3 = QStringLiteral("COM3");

ImageWords Pattern(uint16_t seed)
{
    ImageWords image{};
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint16_t(seed + i * 0x0101);
    return image;
}

QStringList Requests(const QString& letter, int from = 0)
{
    QStringList lines;
    for (int block = from; block < Wire::BlockCount; ++block)
        lines << letter + QString::fromStdString(Wire::HexByte(unsigned(Wire::BlockAddress(block))) + "08");
    return lines;
}

// The requests' texts, without data words and checksums, identification
// requests left out.
QStringList BlockRequests(const QStringList& requests)
{
    QStringList heads;
    for (const QString& line : requests)
        if (!line.startsWith(QLatin1Char('s')))
            heads << line.left(5);
    return heads;
}

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class DeviceSessionTest : public QObject
{
    Q_OBJECT

  private slots:
    void connect_data();
    void connect();
    void connectWithoutPort();
    void read();
    void readOfVersion2();
    void writeAndVerify_data();
    void writeAndVerify();
    void silence_data();
    void silence();
    void momentsOfTheCallbacks_data();
    void momentsOfTheCallbacks();
    void hangUp();
    void traceOfRead();
    void sameConversationOnBothLines_data();
    void sameConversationOnBothLines();
    void traceRecords_data();
    void traceRecords();
    void traceThatCannotOpen();
    void portDevices_data();
    void portDevices();
    void portErrors_data();
    void portErrors();
    void goneEndsTheBlockAtOnce();
    void startPauses();
    void traceTargets_data();
    void traceTargets();
    void readVerdict_data();
    void readVerdict();
};

void DeviceSessionTest::connect_data()
{
    QTest::addColumn<Zqt52::Options>("options");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("lastTarget");
    QTest::addColumn<QString>("message");
    Zqt52::Options o;
    QTest::newRow("identified") << o << Failure::None << 1 << "ZQT52" << QString();
    o.Version = 2;
    QTest::newRow("version 2 is identified") << o << Failure::None << 2 << "ZQT52" << QString();
    o = {};
    o.ButtonAfterMs = -1;
    QTest::newRow("button never pressed")
        << o << Failure::NoResponse << 0 << "Not found" << Session::Messages::NoResponseNotPressed;
    o = {};
    o.IdentifyText = "S1601";
    QTest::newRow("another unit") << o << Failure::UnknownUnit << 0 << "Unknown unit"
                                  << QStringLiteral("Found unknown unit   \r\n");
}

void DeviceSessionTest::connect()
{
    QFETCH(Zqt52::Options, options);
    QFETCH(Failure, failure);
    QFETCH(int, version);
    QFETCH(QString, lastTarget);
    QFETCH(QString, message);
    InProcessUnit unit(options);
    Session::SerialLink& link = unit.Link;
    Session::DeviceSession session(link);
    Seen seen;
    const Session::ConnectResult result = session.Connect(unit.Device(), Com3, seen.Callbacks());
    QCOMPARE(result.failure, failure);
    QCOMPARE(int(result.version), version);
    QCOMPARE(result.message, message);
    QCOMPARE(seen.Targets.first(), QStringLiteral("Opening port"));
    QCOMPARE(seen.Targets.at(1), QStringLiteral("Press target button"));
    QCOMPARE(seen.Targets.last(), lastTarget);
    // Kept open for the caller when identified; closed otherwise.
    QCOMPARE(link.IsOpen(), failure == Failure::None);
    QVERIFY(!unit.Requests().isEmpty());
    for (const QString& request : unit.Requests())
        QCOMPARE(request, QStringLiteral("s1A"));
    link.Close();
}

void DeviceSessionTest::connectWithoutPort()
{
    Session::SerialLink link;
    Session::DeviceSession session(link);
    Session::ConnectResult result = session.Connect(QString(), Com3);
    QCOMPARE(result.failure, Failure::NoPortSelected);
    QCOMPARE(result.message, QStringLiteral("No port selected"));

    QTemporaryDir dir;
    Seen seen;
    result = session.Connect(dir.path() + QStringLiteral("/ttyUSB9"), Com3, seen.Callbacks());
    QCOMPARE(result.failure, Failure::OpenFailed);
    QCOMPARE(result.openFailure, int(Wire::OpenNotFound));
    QCOMPARE(result.message, QString::fromStdString(Wire::OpenFailureMessage("COM3", Wire::OpenNotFound)));
    QVERIFY(!result.openErrorString.isEmpty());
    QCOMPARE(seen.Targets, (QStringList{QStringLiteral("Opening port"), QStringLiteral("Not found")}));
    QVERIFY(!link.IsOpen());
    // A port named by other than ASCII letters is told by its name.
    result = session.Connect(dir.path() + QStringLiteral("/ttyUSB9"), QStringLiteral("C\u00e2ble \u20ac"));
    QCOMPARE(result.message, QStringLiteral("Can't find C\u00e2ble \u20ac port"));
}

void DeviceSessionTest::read()
{
    InProcessUnit unit;
    const ImageWords memory = Pattern(0x1234);
    unit.Line.Engine.Memory = memory;
    Session::SerialLink& link = unit.Link;
    Session::DeviceSession session(link);
    Seen seen;
    const Session::ReadResult result = session.Read(unit.Device(), Com3, seen.Callbacks());
    QCOMPARE(result.failure, Failure::None);
    QVERIFY(result.complete);
    QCOMPARE(result.words, memory);
    QCOMPARE(result.silentAddress, -1);
    QVERIFY(result.message.isEmpty());
    QVERIFY(!link.IsOpen());
    QCOMPARE(BlockRequests(unit.Requests()), Requests(QStringLiteral("r")));
    QCOMPARE(seen.Blocks.size(), Wire::BlockCount);
    for (int block = 0; block < Wire::BlockCount; ++block)
        QCOMPARE(seen.Blocks[block], qMakePair(BlockPass::Reading, Wire::BlockAddress(block)));
}

void DeviceSessionTest::readOfVersion2()
{
    Zqt52::Options options;
    options.Version = 2;
    InProcessUnit unit(options);
    Session::SerialLink& link = unit.Link;
    Session::DeviceSession session(link);
    const Session::ReadResult read = session.Read(unit.Device(), Com3);
    QCOMPARE(read.failure, Failure::VersionNotSupported);
    QCOMPARE(read.connect.version, uint16_t(2));
    QCOMPARE(read.message, QStringLiteral("Targets software version\r\nis not supported\r\n"));
    QVERIFY(!read.complete);
    const Session::WriteResult write = session.Write(unit.Device(), Com3, Pattern(7));
    QCOMPARE(write.failure, Failure::VersionNotSupported);
    QVERIFY(!write.written && !write.verified);
    // Nothing but identification went over the line, and the port is shut.
    QVERIFY(BlockRequests(unit.Requests()).isEmpty());
    QVERIFY(!link.IsOpen());
    ImageWords erased{};
    erased.fill(ErasedWord);
    QCOMPARE(unit.Line.Engine.Memory, erased);
}

void DeviceSessionTest::writeAndVerify_data()
{
    QTest::addColumn<Zqt52::Options>("options");
    QTest::addColumn<QList<int>>("wrong");
    Zqt52::Options o;
    QTest::newRow("stored as sent") << o << QList<int>{};
    o.ChangedWords = {{5, std::nullopt}, {127, uint16_t(0)}};
    QTest::newRow("two words stored otherwise") << o << QList<int>{5, 127};
}

void DeviceSessionTest::writeAndVerify()
{
    QFETCH(Zqt52::Options, options);
    QFETCH(QList<int>, wrong);
    InProcessUnit unit(options);
    const ImageWords image = Pattern(0x0A0B);
    Session::SerialLink& link = unit.Link;
    Session::DeviceSession session(link);
    Seen seen;
    const Session::WriteResult result = session.Write(unit.Device(), Com3, image, seen.Callbacks());
    QCOMPARE(result.failure, Failure::None);
    QVERIFY(result.written);
    QCOMPARE(result.verified, wrong.isEmpty());
    QCOMPARE(result.verifyErrors, int(wrong.size()));
    ImageWords stored = unit.Line.Engine.Memory;
    QCOMPARE(result.readBack, stored);
    for (int i = 0; i < ImageSize; ++i) {
        QCOMPARE(result.wrongWords[size_t(i)], wrong.contains(i));
        if (!wrong.contains(i))
            QCOMPARE(stored[size_t(i)], image[size_t(i)]);
    }
    QCOMPARE(result.message, wrong.isEmpty()
                                 ? QString()
                                 : QStringLiteral("Found %1 errors verifying data in target   \r\n").arg(wrong.size()));
    QCOMPARE(BlockRequests(unit.Requests()), Requests(QStringLiteral("w")) + Requests(QStringLiteral("r")));
    // The write requests carry the image's words.
    const QStringList requests = unit.Requests();
    for (int block = 0; block < Wire::BlockCount; ++block) {
        Wire::BlockWords words{};
        for (int i = 0; i < Wire::BlockWordCount; ++i)
            words[size_t(i)] = image[size_t(Wire::BlockAddress(block) + i)];
        QVERIFY(requests.contains(
            QString::fromStdString(Wire::FrameLine(Wire::WriteRequest(Wire::BlockAddress(block), words))).chopped(1)));
    }
    QCOMPARE(seen.Blocks.size(), 2 * Wire::BlockCount);
    QCOMPARE(seen.Blocks.first().first, BlockPass::Writing);
    QCOMPARE(seen.Blocks.last(), qMakePair(BlockPass::Verifying, 120));
    QVERIFY(!link.IsOpen());
}

void DeviceSessionTest::silence_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<Zqt52::Options>("options");
    QTest::addColumn<int>("silentAddress");
    QTest::addColumn<QString>("message");
    Zqt52::Options o;
    o.SilentReadFrom = 64;
    QTest::newRow("read, from word 64") << false << o << 64 << Session::Messages::NoResponseNotPressed;
    o = {};
    o.SilentWriteFrom = 0;
    QTest::newRow("write, from the first block") << true << o << 0 << Session::Messages::NoResponseNotPressed;
    o = {};
    o.SilentWriteFrom = 32;
    QTest::newRow("write, from word 32") << true << o << 32 << Session::Messages::NoResponseReleased;
    o = {};
    o.SilentReadFrom = 0;
    QTest::newRow("verify, from the first block") << true << o << 0 << Session::Messages::NoResponseReleased;
}

void DeviceSessionTest::silence()
{
    QFETCH(bool, write);
    QFETCH(Zqt52::Options, options);
    QFETCH(int, silentAddress);
    QFETCH(QString, message);
    InProcessUnit unit(options);
    Session::SerialLink& link = unit.Link;
    Session::DeviceSession session(link);
    Failure failure = Failure::None;
    int silent = -1;
    QString text;
    if (write) {
        const Session::WriteResult result = session.Write(unit.Device(), Com3, Pattern(3));
        failure = result.failure;
        silent = result.silentAddress;
        text = result.message;
        QVERIFY(!result.verified);
    } else {
        const Session::ReadResult result = session.Read(unit.Device(), Com3);
        failure = result.failure;
        silent = result.silentAddress;
        text = result.message;
        QVERIFY(!result.complete);
    }
    QCOMPARE(failure, Failure::Silence);
    QCOMPARE(silent, silentAddress);
    QCOMPARE(text, message);
    QVERIFY(!link.IsOpen());
    // The silent block was asked eight times, and nothing after it.
    const QStringList blocks = BlockRequests(unit.Requests());
    QCOMPARE(blocks.size() - blocks.indexOf(blocks.last()), 8);
    QVERIFY(blocks.last().endsWith(QString::fromStdString(Wire::HexByte(unsigned(silentAddress)) + "08")));
}

void DeviceSessionTest::momentsOfTheCallbacks_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("port"); // "unit", "none" or "missing"
    QTest::addColumn<Zqt52::Options>("options");
    QTest::addColumn<Failure>("failure");
    Zqt52::Options o;
    QTest::newRow("read") << false << "unit" << o << Failure::None;
    QTest::newRow("write") << true << "unit" << o << Failure::None;
    QTest::newRow("read, no port selected") << false << "none" << o << Failure::NoPortSelected;
    QTest::newRow("write, the device missing") << true << "missing" << o << Failure::OpenFailed;
    QTest::newRow("read, the device missing") << false << "missing" << o << Failure::OpenFailed;
    o.ButtonAfterMs = -1;
    QTest::newRow("read, button never pressed") << false << "unit" << o << Failure::NoResponse;
    o = {};
    o.IdentifyText = "S1601";
    QTest::newRow("write, another unit") << true << "unit" << o << Failure::UnknownUnit;
    o = {};
    o.Version = 2;
    QTest::newRow("read, version 2") << false << "unit" << o << Failure::VersionNotSupported;
    QTest::newRow("write, version 2") << true << "unit" << o << Failure::VersionNotSupported;
    o = {};
    o.SilentReadFrom = 64;
    QTest::newRow("read, silent from word 64") << false << "unit" << o << Failure::Silence;
    QTest::newRow("verify, silent from word 64") << true << "unit" << o << Failure::Silence;
    o = {};
    o.SilentWriteFrom = 32;
    QTest::newRow("write, silent from word 32") << true << "unit" << o << Failure::Silence;
}

// Each failure is told once, with the result's message, the port already
// closed and nothing sent after it; a Read and a Write prepare once the
// unit is identified and before the first block is asked for, and a Read
// finishes with every block in and the port still open.
void DeviceSessionTest::momentsOfTheCallbacks()
{
    QFETCH(bool, write);
    QFETCH(QString, port);
    QFETCH(Zqt52::Options, options);
    QFETCH(Failure, failure);
    InProcessUnit unit(options);
    QTemporaryDir dir;
    const QString device = port == QLatin1String("unit")      ? unit.Device()
                           : port == QLatin1String("missing") ? dir.path() + QStringLiteral("/ttyUSB9")
                                                              : QString();
    Session::SerialLink& link = unit.Link;
    Session::DeviceSession session(link);
    QStringList events;
    Session::Callbacks callbacks;
    callbacks.identified = [&](uint16_t version) { events << QStringLiteral("identified %1").arg(version); };
    callbacks.prepare = [&] {
        events << QStringLiteral("prepare");
        QVERIFY(link.IsOpen());
        QCOMPARE(BlockRequests(unit.Requests()), QStringList());
    };
    ImageWords finished{};
    callbacks.finishing = [&](const Session::ReadResult& read) {
        events << QStringLiteral("finishing");
        QVERIFY(link.IsOpen());
        QCOMPARE(int(BlockRequests(unit.Requests()).size()), Wire::BlockCount);
        QVERIFY(read.complete);
        QCOMPARE(read.connect.version, options.Version);
        finished = read.words;
    };
    int requestsWhenTold = -1;
    Session::ConnectResult told;
    QString toldMessage;
    callbacks.failed = [&](Failure what, const QString& message, const Session::ConnectResult& connect) {
        events << QStringLiteral("failed %1").arg(int(what));
        QVERIFY(!link.IsOpen());
        requestsWhenTold = int(unit.Requests().size());
        told = connect;
        toldMessage = message;
    };
    Failure result = Failure::None;
    QString message;
    Session::ConnectResult connect;
    if (write) {
        const Session::WriteResult written = session.Write(device, Com3, Pattern(3), callbacks);
        result = written.failure;
        message = written.message;
        connect = written.connect;
    } else {
        const Session::ReadResult read = session.Read(device, Com3, callbacks);
        result = read.failure;
        message = read.message;
        connect = read.connect;
        if (read.complete)
            QCOMPARE(finished, read.words);
    }
    QCOMPARE(result, failure);
    QVERIFY(!link.IsOpen());
    const bool identified =
        failure == Failure::None || failure == Failure::VersionNotSupported || failure == Failure::Silence;
    QStringList expected;
    if (identified)
        expected << QStringLiteral("identified %1").arg(options.Version);
    if (failure == Failure::None || failure == Failure::Silence)
        expected << QStringLiteral("prepare");
    if (!write && failure == Failure::None)
        expected << QStringLiteral("finishing");
    if (failure != Failure::None)
        expected << QStringLiteral("failed %1").arg(int(failure));
    QCOMPARE(events, expected);
    if (failure == Failure::None)
        return;
    QCOMPARE(toldMessage, message);
    QCOMPARE(requestsWhenTold, int(unit.Requests().size()));
    QCOMPARE(told.failure, connect.failure);
    QCOMPARE(told.openFailure, connect.openFailure);
    if (failure == Failure::OpenFailed)
        QCOMPARE(told.openFailure, int(Wire::OpenNotFound));
}

void DeviceSessionTest::hangUp()
{
    Zqt52::Options options;
    options.HangUpAfter = 6; // the identification and a few blocks
    InProcessUnit unit(options);
    QTemporaryDir dir;
    Session::Trace trace;
    QCOMPARE(trace.Open(dir.path() + QStringLiteral("/t.trace")).Status, Session::TraceOpenStatus::Opened);
    Session::SerialLink& link = unit.Link;
    link.SetTrace(&trace);
    Session::DeviceSession session(link);
    const Session::ReadResult result = session.Read(unit.Device(), Com3);
    QCOMPARE(result.failure, Failure::Silence);
    QVERIFY(result.silentAddress > 0);
    QVERIFY(!link.IsOpen());
    // The block asked when the line went is asked no more.
    const QStringList blocks = BlockRequests(unit.Requests());
    QVERIFY(blocks.count(blocks.last()) < 8);
    const QStringList lines = ReadLines(dir.path() + QStringLiteral("/t.trace"));
    QVERIFY2(!lines.filter(QStringLiteral(" ! port gone: ")).isEmpty(), qPrintable(lines.join('\n')));
}

void DeviceSessionTest::traceOfRead()
{
    SimulatedUnit unit;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/line.trace");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept\n");
    }
    Session::Trace trace;
    const Session::TraceOpenOutcome opened = trace.Open(path);
    QCOMPARE(opened.Status, Session::TraceOpenStatus::Opened);
    QVERIFY(opened.Reason.isEmpty());
    Session::SerialLink link;
    link.SetTrace(&trace);
    Session::DeviceSession session(link);
    QVERIFY(session.Read(unit.Device(), Com3).complete);
    trace.Close();

    const QStringList lines = ReadLines(path);
    QCOMPARE(lines.first(), QStringLiteral("kept"));
    static const QRegularExpression record(QStringLiteral("^( *)(\\d+\\.\\d{3}) ([<>!]) (.*)$"));
    QStringList sent;
    QStringList received;
    QStringList notes;
    double last = 0;
    for (const QString& line : lines.mid(1)) {
        const QRegularExpressionMatch m = record.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        QCOMPARE(m.capturedLength(1) + m.capturedLength(2), 10);
        const double ms = m.captured(2).toDouble();
        QVERIFY2(ms >= last, qPrintable(line));
        last = ms;
        const QChar direction = m.captured(3).at(0);
        (direction == QLatin1Char('>') ? sent : direction == QLatin1Char('<') ? received : notes) << m.captured(4);
    }
    QCOMPARE(sent, unit.Requests());
    QCOMPARE(received, unit.Replies());
    QCOMPARE(notes.first(), QStringLiteral("trace of mvq40-setup 1.20"));
    QCOMPARE(notes.at(1), QStringLiteral("open ") + unit.Device());
    QVERIFY(notes.contains(QStringLiteral("identified ZQT52, software version 1")));
    QCOMPARE(notes.last(), QStringLiteral("port closed"));
    QVERIFY(trace.WriteError().isEmpty());
}

void DeviceSessionTest::sameConversationOnBothLines_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<Zqt52::Options>("options");
    Zqt52::Options o;
    QTest::newRow("read") << false << o;
    QTest::newRow("write and verify") << true << o;
    o.BadChecksum = 3;
    o.Noise = 5;
    QTest::newRow("read, wrong checksums and noise first") << false << o;
    // (A button pressed late is left out: how often the pseudo-terminal's
    // unit is asked before it depends on the real time between requests.)
    o = {};
    o.ChangedWords = {{9, std::nullopt}};
    QTest::newRow("write, a word stored otherwise") << true << o;
    o = {};
    o.SilentReadFrom = 64;
    QTest::newRow("read, silent from word 64") << false << o;
    o = {};
    o.Trailers = {{-1, 8, Zqt52::TrailerKind::Stale, {}}};
    QTest::newRow("read, the reply before behind each reply") << false << o;
}

// The unit inside the process is a stand-in for the one on a real line: the
// same session has the same conversation with both, line by line.
void DeviceSessionTest::sameConversationOnBothLines()
{
    QFETCH(bool, write);
    QFETCH(Zqt52::Options, options);
    const ImageWords memory = Pattern(0x2345);
    const auto converse = [&](auto& unit, Session::SerialLink& link) {
        Session::DeviceSession session(link);
        if (write)
            return session.Write(unit.Device(), Com3, memory).readBack;
        return session.Read(unit.Device(), Com3).words;
    };
    SimulatedUnit pty(options);
    pty.Sim.SetMemory(memory);
    Session::SerialLink portLink;
    const ImageWords onPty = converse(pty, portLink);
    InProcessUnit inProcess(options);
    inProcess.Line.Engine.Memory = memory;
    const ImageWords inside = converse(inProcess, inProcess.Link);
    QCOMPARE(inProcess.Requests(), pty.Requests());
    QCOMPARE(inProcess.Replies(), pty.Replies());
    QCOMPARE(inside, onPty);
}

void DeviceSessionTest::traceRecords_data()
{
    QTest::addColumn<double>("ms");
    QTest::addColumn<char>("direction");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("start") << 0.0 << '!' << QByteArray("trace") << QByteArray("     0.000 ! trace");
    QTest::newRow("rounded to microseconds") << 12.3456 << '>' << QByteArray("s1A") << QByteArray("    12.346 > s1A");
    QTest::newRow("wider than ten columns") << 12345678.9 << '<' << QByteArray("R") << QByteArray("12345678.900 < R");
    QTest::newRow("control bytes") << 1.0 << '<' << QByteArray("A\rB\n\x01", 5)
                                   << QByteArray("     1.000 < A\\x0DB\\x0A\\x01");
    QTest::newRow("bytes above 0x7E") << 1.0 << '<' << QByteArray("\x7F\xFF\xE9")
                                      << QByteArray("     1.000 < \\x7F\\xFF\\xE9");
    QTest::newRow("a backslash, so that no text reads as an escape")
        << 1.0 << '<' << QByteArray("a\\x41") << QByteArray("     1.000 < a\\x5Cx41");
    QTest::newRow("a NUL byte") << 1.0 << '<' << QByteArray("a\0b", 3) << QByteArray("     1.000 < a\\x00b");
}

void DeviceSessionTest::traceRecords()
{
    QFETCH(double, ms);
    QFETCH(char, direction);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, record);
    QCOMPARE(QByteArray::fromStdString(
                 Session::Trace::Record(ms, direction, std::string_view(text.constData(), size_t(text.size())))),
             record);
}

void DeviceSessionTest::traceThatCannotOpen()
{
    QTemporaryDir dir;
    Session::Trace trace;
    const Session::TraceOpenOutcome opened = trace.Open(dir.path() + QStringLiteral("/missing/folder/t.trace"));
    QCOMPARE(opened.Status, Session::TraceOpenStatus::Failed);
    QVERIFY(!opened.Reason.isEmpty());
    QVERIFY(!trace.IsOpen());
    // Records to a trace that is not open go nowhere, harmlessly.
    trace.Sent("s1A");
}

void DeviceSessionTest::portDevices_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("platformDefault");
    QTest::addColumn<QString>("device");
    const QByteArray ports = "[Ports]\r\nCOM3=/dev/ttyUSB0\r\nCOM4=\r\nCOM5=sub/unit\r\nCOM6=ttyACM0\r\n";
    QTest::newRow("mapped") << ports << "COM3" << false << "/dev/ttyUSB0";
    QTest::newRow("any letter case") << ports << "com3" << false << "/dev/ttyUSB0";
    QTest::newRow("mapped empty") << ports << "COM4" << false << "/dev/ttyS3";
    QTest::newRow("not mapped") << ports << "COM1" << false << "/dev/ttyS0";
    QTest::newRow("no INI file") << QByteArray() << "COM9" << false << "/dev/ttyS8";
    QTest::newRow("the mapping before the platform's") << ports << "COM3" << true << "/dev/ttyUSB0";
    QTest::newRow("the platform's before the default") << ports << "COM2" << true << "/dev/tnt-COM2";
    // A relative path from the INI file's folder; a bare name is the device
    // under /dev, where the port layer would look for it.
    QTest::newRow("relative path") << ports << "COM5" << false << "/etc/mvq/sub/unit";
    QTest::newRow("bare device name") << ports << "COM6" << false << "/dev/ttyACM0";
    QTest::newRow("not a port name") << ports << "COM10" << false << "";
    QTest::newRow("another name") << ports << "LPT1" << false << "";
    QTest::newRow("empty") << ports << "" << false << "";
}

void DeviceSessionTest::portDevices()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(bool, platformDefault);
    QFETCH(QString, device);
    const ProfileFile profile(std::string_view(ini.constData(), size_t(ini.size())));
    std::function<QString(const QString&)> platform;
    if (platformDefault)
        platform = [](const QString& com) { return QStringLiteral("/dev/tnt-") + com; };
    const std::string bytes = name.toStdString();
    QCOMPARE(Session::PortDeviceOf(bytes, ini.isEmpty() ? nullptr : &profile, QStringLiteral("/etc/mvq/"), platform),
             device);
}

void DeviceSessionTest::portErrors_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("closes");
    // A device that went away reports one of the first three without end.
    QTest::newRow("read") << int(QSerialPort::ReadError) << true;
    QTest::newRow("write") << int(QSerialPort::WriteError) << true;
    QTest::newRow("resource") << int(QSerialPort::ResourceError) << true;
    // A line that is still there: the exchange's own attempts deal with it.
    QTest::newRow("timeout") << int(QSerialPort::TimeoutError) << false;
    QTest::newRow("unknown") << int(QSerialPort::UnknownError) << false;
}

void DeviceSessionTest::portErrors()
{
    QFETCH(int, error);
    QFETCH(bool, closes);
    SimulatedUnit unit;
    Session::SerialLink link;
    QCOMPARE(link.Open(unit.Device()).Status, Session::PortOpenStatus::Opened);
    emit link.SerialPort()->errorOccurred(QSerialPort::SerialPortError(error));
    QCOMPARE(link.IsOpen(), !closes);
    QCOMPARE(link.SerialPort()->isOpen(), !closes);
    link.Close();
}

void DeviceSessionTest::goneEndsTheBlockAtOnce()
{
    Zqt52::Options options;
    options.HangUpAfter = 6;
    SimulatedUnit unit(options);
    Session::SerialLink link;
    Session::DeviceSession session(link);
    const Session::ReadResult result = session.Read(unit.Device(), Com3);
    const auto ended = Zqt52::Clock::now();
    QCOMPARE(result.failure, Failure::Silence);
    QVERIFY(!link.IsOpen());
    // Once the line is gone, the block's remaining attempts would each wait
    // for a reply and pause (lower bounds, however fast the machine): the
    // loop must end before even those waits could have passed, within the
    // exchange that was running when the line went.
    const std::vector<Zqt52::Clock::time_point> times = unit.Sim.RequestTimes();
    QVERIFY(!times.empty());
    const double afterLast = std::chrono::duration<double, std::milli>(ended - times.back()).count();
    const double remainingAttempts = 7 * (100 + 25);
    QVERIFY2(afterLast < remainingAttempts, qPrintable(QString::number(afterLast)));
}

void DeviceSessionTest::startPauses()
{
    // The time the unit saw from the last request of one kind to the first
    // of the next; the pauses are lower bounds, so the gap is never shorter.
    const auto gap = [](const SimulatedUnit& unit, QChar before, QChar after) {
        const QStringList requests = unit.Requests();
        const std::vector<Zqt52::Clock::time_point> times = unit.Sim.RequestTimes();
        qsizetype first = -1;
        for (qsizetype i = 0; i < requests.size() && first < 0; ++i)
            if (requests[i].startsWith(after) && i > 0 && requests[i - 1].startsWith(before))
                first = i;
        return first < 0
                   ? -1.0
                   : std::chrono::duration<double, std::milli>(times[size_t(first)] - times[size_t(first - 1)]).count();
    };
    // The clocks of the two sides round to the microsecond; a millisecond
    // covers them.
    constexpr double Slack = 1;
    {
        SimulatedUnit unit;
        Session::SerialLink link;
        Session::DeviceSession session(link);
        QVERIFY(session.Read(unit.Device(), Com3).complete);
        // Identified: 25 ms before the first block request.
        const double ms = gap(unit, u's', u'r');
        QVERIFY2(ms >= 25 - Slack, qPrintable(QString::number(ms)));
    }
    {
        SimulatedUnit unit;
        Session::SerialLink link;
        Session::DeviceSession session(link);
        QVERIFY(session.Write(unit.Device(), Com3, Pattern(9)).verified);
        QVERIFY2(gap(unit, u's', u'w') >= 25 - Slack, qPrintable(QString::number(gap(unit, u's', u'w'))));
        // The last block's attempt pause and block pause, then 25 ms more
        // before the first verify request.
        const double ms = gap(unit, u'w', u'r');
        QVERIFY2(ms >= 25 + 25 + 25 - Slack, qPrintable(QString::number(ms)));
    }
}

void DeviceSessionTest::traceTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");
    for (const QString& kind : OddKinds())
        for (const bool link : {false, true})
            QTest::newRow(qPrintable(kind + (link ? QStringLiteral(", through a link") : QString()))) << kind << link;
}

void DeviceSessionTest::traceTargets()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    const OddEntry target(kind, QFile::encodeName(dir.path()) + "/odd");
    QVERIFY(target.Made);
    const QByteArray named = throughLink ? QFile::encodeName(dir.path()) + "/link" : target.Path;
    if (throughLink)
        QCOMPARE(::symlink(target.Path.constData(), named.constData()), 0);
    // Refused at once, with what the name stands for; nothing opened waits.
    Session::Trace trace;
    const Session::TraceOpenOutcome opened = trace.Open(PathFromBytes(named));
    QCOMPARE(opened.Status, Session::TraceOpenStatus::NotRegular);
    QVERIFY(!trace.IsOpen());
    QVERIFY2(opened.Reason.contains(QLatin1String("not a regular file")), qPrintable(opened.Reason));
    QVERIFY(target.Unchanged());
}

void DeviceSessionTest::readVerdict_data()
{
    QTest::addColumn<QList<int>>("erased"); // words read as FFFF
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<QString>("project"); // "none", "same" or "different" (word 50)
    QTest::addColumn<int>("verdict");
    QTest::addColumn<bool>("differs");
    using Session::ReadVerdict;
    struct Row {
        const char* name;
        QList<int> erased;
        bool invalid;
        const char* project;
        ReadVerdict verdict;
        bool differs;
    };
    const Row rows[] = {
        {"valid, no project", {}, false, "none", ReadVerdict::Unknown, false},
        {"valid, same as the project", {}, false, "same", ReadVerdict::Same, false},
        {"valid, different from the project", {}, false, "different", ReadVerdict::Different, true},
        {"out of range, no project", {}, true, "none", ReadVerdict::Invalid, false},
        {"out of range, same as the project", {}, true, "same", ReadVerdict::Invalid, false},
        {"out of range, different from the project", {}, true, "different", ReadVerdict::Invalid, true},
        {"erased device, no project", {-1}, true, "none", ReadVerdict::Blank, false},
        {"erased device, different from the project", {-1}, true, "different", ReadVerdict::Blank, true},
        {"the header word, same as the project", {0}, false, "same", ReadVerdict::Blank, false},
        {"a list word, different from the project", {7}, false, "different", ReadVerdict::Blank, true},
        {"the last list word", {19}, true, "none", ReadVerdict::Blank, false},
        {"word 20 counts as stored", {20}, false, "none", ReadVerdict::Unknown, false},
        {"the description", {96, 127}, false, "same", ReadVerdict::Same, false},
    };
    for (const Row& row : rows)
        QTest::newRow(row.name) << row.erased << row.invalid << QString::fromLatin1(row.project) << int(row.verdict)
                                << row.differs;
}

void DeviceSessionTest::readVerdict()
{
    QFETCH(QList<int>, erased);
    QFETCH(bool, invalid);
    QFETCH(QString, project);
    QFETCH(int, verdict);
    QFETCH(bool, differs);
    ImageWords words = Pattern(0x0102);
    for (const int at : erased) {
        if (at < 0)
            words.fill(ErasedWord);
        else
            words[size_t(at)] = ErasedWord;
    }
    // The saved project of the same description: the words read, or those
    // with one setting word changed.
    ImageWords saved = words;
    if (project == QLatin1String("different"))
        saved[50] ^= 0x0001;
    const ImageWords* savedProject = project == QLatin1String("none") ? nullptr : &saved;
    const Session::ReadFindings findings = Session::JudgeRead(words, invalid, savedProject);
    QCOMPARE(int(findings.verdict), verdict);
    QCOMPARE(findings.differsFromProject, differs);
    // Word by word, as a block loop sees them.
    bool blank = false;
    for (int at = 0; at < ImageSize; ++at)
        blank = Session::MakesBlank(at, words[size_t(at)]) || blank;
    QCOMPARE(blank, verdict == int(Session::ReadVerdict::Blank));
}

QTEST_GUILESS_MAIN(DeviceSessionTest)
#include "tst_devicesession.moc"

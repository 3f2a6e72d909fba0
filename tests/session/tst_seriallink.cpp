// The serial link over a real pseudo-terminal, without any window: opening
// and its failures, reception, the exchange flags, the waits and a far end
// that hangs up.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/profile/ProfileFile.h"
#include "io/FilePaths.h"
#include "session/PortNames.h"
#include "support/SessionBench.h"

namespace
{

const QString Com3 = QStringLiteral("COM3");

const QString NoResponse = QStringLiteral("No responce from target\r\n\r\nOr the target button was not pressed   ");

// Runs the code with the rights of an ordinary user: as root it becomes
// "nobody" for the time being; false when that is not possible.
template <class Code> bool AsOrdinaryUser(const Code& code)
{
    if (geteuid() != 0) {
        code();
        return true;
    }
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || seteuid(nobody->pw_uid) != 0)
        return false;
    code();
    return seteuid(0) == 0;
}

// A link on the serial port and the simulated unit at the far end of a
// pseudo-terminal.
struct PtyLink {
    explicit PtyLink(Zqt52::Options options = {}) : Unit(std::move(options)) {}
    ~PtyLink() { Link.Close(); }
    QByteArray Device() const { return PathToBytes(Unit.Device()); }
    bool Open() { return Link.Open(Unit.Device()).Status == Session::PortOpenStatus::Opened; }
    QSerialPort& Port() { return *Link.SerialPort(); }
    // The box text of a connect that failed; empty when the unit answered.
    QString Connect(const QString& device)
    {
        Session::DeviceSession session(Link);
        return session.Connect(device, Com3).message;
    }

    SimulatedUnit Unit;
    Session::SerialLink Link;
};

} // namespace

class SerialLinkTest : public QObject
{
    Q_OBJECT

  private slots:
    void openConfiguresOnce();
    void openFailures_data();
    void openFailures();
    void noRights();
    void devicePathsNotUtf8_data();
    void devicePathsNotUtf8();
    void twoAnswersInOneRead();
    void loneCarriageReturnDropped();
    void textWithoutCarriageReturnJoinsNextLine();
    void moreThanOneQueueWaiting();
    void notificationsForOtherDevicesChangeNothing();
    void sendWithoutPort();
    void exchangeEndsWithReply();
    void exchangeEndsWithoutReply();
    void waitsBlockInTheEventLoop();
    void farEndHangsUp();
    void textWithoutCarriageReturnStreamed_data();
    void textWithoutCarriageReturnStreamed();
};

void SerialLinkTest::openConfiguresOnce()
{
    PtyLink bench;
    Session::SerialLink& link = bench.Link;
    QCOMPARE(link.Handle(), -1);
    QVERIFY(bench.Open());
    QVERIFY(link.IsOpen());
    QVERIFY(link.Handle() >= 0);
    QSerialPort& port = bench.Port();
    QCOMPARE(port.baudRate(), 19200);
    QCOMPARE(port.dataBits(), QSerialPort::Data8);
    QCOMPARE(port.parity(), QSerialPort::NoParity);
    QCOMPARE(port.stopBits(), QSerialPort::OneStop);
    QCOMPARE(port.flowControl(), QSerialPort::NoFlowControl);
    const int handle = link.Handle();
    // An open port stays as it is.
    QVERIFY(bench.Open());
    QCOMPARE(link.Handle(), handle);
    link.Close();
    QVERIFY(!link.IsOpen());
    QCOMPARE(link.Handle(), -1);
    QVERIFY(!port.isOpen());
    link.Close();
    // Open again after a close: the port is used for each Read and Write.
    QVERIFY(bench.Open());
}

void SerialLinkTest::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing device") << "missing"
                                    << "Can't find COM3 port";
    QTest::newRow("held by another program") << "busy"
                                             << "COM3 port is used by other program";
    QTest::newRow("not a serial device")
        << "file" << QStringLiteral("Opening COM3 returns code: %1").arg(int(QSerialPort::UnsupportedOperationError));
    QTest::newRow("no port selected") << "none"
                                      << "No port selected";
}

// The connect's box text for each way the open fails; nothing is left
// half open, and a port another program held opens once it is free.
void SerialLinkTest::openFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    PtyLink bench;
    QTemporaryDir dir;
    QSerialPort other;
    QString device = bench.Unit.Device();
    if (kind == QLatin1String("missing")) {
        device = dir.filePath(QStringLiteral("no-such-tty"));
    } else if (kind == QLatin1String("file")) {
        device = dir.filePath(QStringLiteral("plain-file"));
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    } else if (kind == QLatin1String("busy")) {
        other.setPortName(bench.Unit.Device());
        QVERIFY(other.open(QIODevice::ReadWrite));
    } else {
        device.clear();
    }
    QCOMPARE(bench.Connect(device), message);
    if (!device.isEmpty()) {
        // The link's own outcome: the code the message gives, the port
        // layer's words.
        const Session::PortOpenOutcome opened = bench.Link.Open(device);
        QCOMPARE(opened.Status, Session::PortOpenStatus::Failed);
        QCOMPARE(QString::fromStdString(Wire::OpenFailureMessage("COM3", opened.Code)), message);
        QVERIFY(!opened.Reason.isEmpty());
    }
    QVERIFY(!bench.Link.IsOpen());
    QCOMPARE(bench.Link.Handle(), -1);
    QVERIFY(!bench.Port().isOpen());
    if (kind == QLatin1String("busy")) {
        other.close();
        QVERIFY(bench.Open());
    }
}

void SerialLinkTest::noRights()
{
    PtyLink bench;
    QVERIFY(::chmod(bench.Device().constData(), geteuid() == 0 ? 0600 : 0) == 0);
    QString message;
    if (!AsOrdinaryUser([&] { message = bench.Connect(bench.Unit.Device()); }))
        QSKIP("cannot take the rights of an ordinary user");
    QCOMPARE(message, QStringLiteral("Can't open COM3 port"));
    QVERIFY(!bench.Link.IsOpen());
}

void SerialLinkTest::devicePathsNotUtf8_data()
{
    QTest::addColumn<bool>("link");       // a link to the unit's device, else a plain file
    QTest::addColumn<QString>("message"); // empty: the unit answers
    QTest::newRow("a link to the unit") << true << QString();
    // Opened as what it is (no serial device), not missed as a name that
    // is not there.
    QTest::newRow("a plain file")
        << false << QStringLiteral("Opening COM3 returns code: %1").arg(int(QSerialPort::UnsupportedOperationError));
}

// A port mapped to a path that holds a byte that is not UTF-8 (a folder
// copied from an old memory stick, "caf\xe9/"): that very file is opened.
void SerialLinkTest::devicePathsNotUtf8()
{
    QFETCH(bool, link);
    QFETCH(QString, message);
    PtyLink bench;
    QTemporaryDir temp;
    const QByteArray folder = PathToBytes(temp.path()) + '/';
    const QByteArray dir = folder + "caf\xe9";
    const QByteArray device = dir + "/unit";
    // Qt's own file classes cannot remove such names: taken away here.
    const std::unique_ptr<const QByteArray, void (*)(const QByteArray*)> removed(&dir, [](const QByteArray* d) {
        ::unlink((*d + "/unit").constData());
        ::rmdir(d->constData());
    });
    QCOMPARE(::mkdir(dir.constData(), 0700), 0);
    if (link) {
        QCOMPARE(::symlink(bench.Device().constData(), device.constData()), 0);
    } else {
        const int fd = ::open(device.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const QByteArray ini = "[Ports]\r\nCOM3=" + device + "\r\n";
    const ProfileFile profile(std::string_view(ini.constData(), size_t(ini.size())));
    const QString mapped = Session::PortDeviceOf("COM3", &profile, PathFromBytes(folder));
    QCOMPARE(PathToBytes(mapped), device);
    QCOMPARE(bench.Connect(mapped), message);
    QCOMPARE(bench.Link.IsOpen(), message.isEmpty());
    QVERIFY(!bench.Port().isOpen() || message.isEmpty());
}

void SerialLinkTest::twoAnswersInOneRead()
{
    PtyLink bench;
    Session::SerialLink& link = bench.Link;
    QVERIFY(bench.Open());
    bench.Unit.Sim.Inject("W000803\rW080826\r");
    QTRY_VERIFY(link.HasReply());
    QCOMPARE(link.Reply(), QStringLiteral("W080826"));
    QCOMPARE(bench.Port().bytesAvailable(), 0);
}

void SerialLinkTest::loneCarriageReturnDropped()
{
    PtyLink bench;
    Session::SerialLink& link = bench.Link;
    QVERIFY(bench.Open());
    bench.Unit.Sim.Inject("W000803\r");
    QTRY_VERIFY(link.HasReply());
    link.ForgetReply();
    QSignalSpy arrived(&bench.Port(), &QSerialPort::readyRead);
    bench.Unit.Sim.Inject("\r");
    QTRY_VERIFY(!arrived.isEmpty());
    QCOMPARE(bench.Port().bytesAvailable(), 0);
    QVERIFY(!link.HasReply());
    QVERIFY(link.Reply().isEmpty());
}

void SerialLinkTest::textWithoutCarriageReturnJoinsNextLine()
{
    PtyLink bench;
    Session::SerialLink& link = bench.Link;
    QVERIFY(bench.Open());
    QSignalSpy arrived(&bench.Port(), &QSerialPort::readyRead);
    bench.Unit.Sim.Inject("W0");
    QTRY_VERIFY(!arrived.isEmpty());
    QVERIFY(!link.HasReply());
    QCOMPARE(bench.Port().bytesAvailable(), 2);
    bench.Unit.Sim.Inject("W000803\r");
    QTRY_VERIFY(link.HasReply());
    QCOMPARE(link.Reply(), QStringLiteral("W0W000803"));
    QVERIFY(!Wire::IsBlockReply(link.Reply().toStdString(), "W0008", 7));
}

void SerialLinkTest::moreThanOneQueueWaiting()
{
    PtyLink bench;
    Session::SerialLink& link = bench.Link;
    QVERIFY(bench.Open());
    // 300 bytes: one read takes the first 256, up to five of the B's.
    const std::string bytes = std::string(250, 'A') + "\r" + std::string(10, 'B') + "\rW000803\r" +
                              std::string(300 - 250 - 1 - 10 - 1 - 8, 'C');
    QCOMPARE(int(bytes.size()), 300);
    bench.Unit.Sim.Inject(bytes);
    QTRY_VERIFY(link.HasReply());
    QCOMPARE(link.Reply(), QString(250, QLatin1Char('A')));
    QCOMPARE(bench.Port().bytesAvailable(), 300 - 256);
    // The rest waits for the next carriage return to arrive.
    link.ForgetReply();
    bench.Unit.Sim.Inject("W080826\r");
    QTRY_VERIFY(link.HasReply());
    QCOMPARE(link.Reply(), QString(30, QLatin1Char('C')) + QStringLiteral("W080826"));
    QCOMPARE(bench.Port().bytesAvailable(), 0);
}

void SerialLinkTest::notificationsForOtherDevicesChangeNothing()
{
    Zqt52::Options silent;
    silent.ButtonAfterMs = -1;
    PtyLink bench(silent);
    Session::SerialLink& link = bench.Link;
    QVERIFY(bench.Open());
    const int handle = link.Handle();
    // A command out: its transmission not yet over, no reply.
    link.SendCommand("s");
    QVERIFY(link.ExchangeOpen() && !link.HasReply());
    link.CommNotify(handle + 1, EvRxFlag | EvTxEmpty);
    QVERIFY(link.ExchangeOpen() && !link.HasReply());
    QVERIFY(link.TransmitTimer().IsActive());
    QVERIFY(!link.ReceiveTimer().IsActive());

    link.Close();
    bench.Unit.Sim.Inject("W000803\r");
    link.CommNotify(handle, EvRxFlag | EvTxEmpty);
    link.CommNotify(-1, EvRxFlag | EvTxEmpty);
    QVERIFY(link.ExchangeOpen() && !link.HasReply());
    QVERIFY(!link.ReceiveTimer().IsActive());
    QCOMPARE(link.Reply(), QString());
}

void SerialLinkTest::sendWithoutPort()
{
    PtyLink bench;
    Session::SerialLink& link = bench.Link;
    QVERIFY(bench.Open());
    link.SendCommand("s");
    link.AwaitExchange();
    QVERIFY(link.HasReply());
    link.Close();
    const int requests = int(bench.Unit.Sim.Requests().size());
    // Without a port nothing is sent and the reply there is kept.
    link.SendCommand("s");
    QVERIFY(!link.ExchangeOpen());
    QVERIFY(link.HasReply());
    link.AwaitExchange();
    QVERIFY(bench.Port().bytesToWrite() == 0);
    link.Pause(50);
    QCOMPARE(int(bench.Unit.Sim.Requests().size()), requests);
}

void SerialLinkTest::exchangeEndsWithReply()
{
    PtyLink bench;
    Session::SerialLink& link = bench.Link;
    QVERIFY(bench.Open());
    link.SendCommand("s");
    QVERIFY(link.ExchangeOpen());
    QVERIFY(!link.HasReply());
    QVERIFY(link.TransmitTimer().IsActive());
    link.AwaitExchange();
    QVERIFY(!link.ExchangeOpen());
    QVERIFY(link.HasReply());
    QCOMPARE(link.Reply(), QStringLiteral("S15013A"));
    QVERIFY(!link.ReceiveTimer().IsActive());
    QVERIFY(!link.TransmitTimer().IsActive());
    QCOMPARE(bench.Unit.Requests(), QStringList{"s1A"});
}

void SerialLinkTest::exchangeEndsWithoutReply()
{
    Zqt52::Options silent;
    silent.ButtonAfterMs = -1;
    PtyLink bench(silent);
    Session::SerialLink& link = bench.Link;
    QVERIFY(bench.Open());
    QElapsedTimer clock;
    clock.start();
    link.SendCommand("r0008");
    link.AwaitExchange();
    // The unit had 200 ms from the end of the transmission.
    QVERIFY(clock.elapsed() >= 200);
    QVERIFY(!link.ExchangeOpen());
    QVERIFY(!link.HasReply());
    QVERIFY(!link.ReceiveTimer().IsActive());
    QCOMPARE(bench.Unit.Requests(), QStringList{"r000829"});
    clock.restart();
    link.AwaitReply(100);
    QVERIFY(clock.elapsed() >= 100);
}

void SerialLinkTest::waitsBlockInTheEventLoop()
{
    Session::SerialLink link;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QSignalSpy blocked(dispatcher, &QAbstractEventDispatcher::aboutToBlock);
    QElapsedTimer clock;
    clock.start();
    link.Pause(60);
    QVERIFY(clock.elapsed() >= 60);
    QVERIFY(!blocked.isEmpty());
    // A timer tick comes through while the link waits.
    bool ticked = false;
    QTimer::singleShot(10, [&] { ticked = true; });
    link.Pause(40);
    QVERIFY(ticked);
}

void SerialLinkTest::farEndHangsUp()
{
    Zqt52::Options options;
    options.HangUpAfter = 1;
    PtyLink bench(options);
    Session::SerialLink& link = bench.Link;
    QVERIFY(bench.Open());
    QSignalSpy errors(&bench.Port(), &QSerialPort::errorOccurred);
    link.SendCommand("s");
    link.AwaitExchange();
    QVERIFY(link.HasReply());
    // The second request makes the unit hang up in the middle of the exchange.
    link.SendCommand("r0008");
    link.AwaitExchange();
    link.AwaitReply(100);
    QVERIFY(!link.HasReply());
    QTRY_VERIFY(!link.IsOpen());
    QCOMPARE(link.Handle(), -1);
    QVERIFY(!bench.Port().isOpen());
    // Closed on the first error, not after a storm of them.
    QVERIFY2(errors.count() <= 3, qPrintable(QString::number(errors.count())));
    link.Pause(100);
    QVERIFY(errors.count() <= 3);
    // Later commands send nothing and their waits end.
    link.SendCommand("r0008");
    link.AwaitExchange();
    QVERIFY(!link.ExchangeOpen());
}

void SerialLinkTest::textWithoutCarriageReturnStreamed_data()
{
    QTest::addColumn<int>("streamForMs"); // negative: without end
    QTest::addColumn<bool>("identified");
    QTest::newRow("without end") << -1 << false;
    QTest::newRow("for a second, then the unit answers") << 1000 << true;
}

// A unit (or another device) that sends text without any carriage return
// as fast as the line takes it, from the first request on: what the
// program keeps of it never exceeds the receive queue, and once it stops
// the answers come through again.
void SerialLinkTest::textWithoutCarriageReturnStreamed()
{
    QFETCH(int, streamForMs);
    QFETCH(bool, identified);
    Zqt52::Options options;
    options.StreamFromMs = 0;
    options.StreamForMs = streamForMs;
    PtyLink bench(options);
    qint64 most = 0;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] { most = std::max(most, bench.Port().bytesAvailable()); });
    watch.start();
    const QString message = bench.Connect(bench.Unit.Device());
    watch.stop();
    QCOMPARE(message.isEmpty(), identified);
    QVERIFY2(most <= Wire::QueueSize, qPrintable(QString::number(most)));
    // The stream did run: several times what the queue holds was sent.
    QVERIFY2(bench.Unit.Sim.Streamed() > 8 * Wire::QueueSize, qPrintable(QString::number(bench.Unit.Sim.Streamed())));
    if (!identified)
        QCOMPARE(message, NoResponse);
}

QTEST_GUILESS_MAIN(SerialLinkTest)
#include "tst_seriallink.moc"

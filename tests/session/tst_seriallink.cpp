// The serial link over a real pseudo-terminal: port names to devices,
// opening and its failures, reception, the exchange flags, the waits and a
// far end that hangs up.
#include "support/LinkBench.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QSignalSpy>

#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FilePaths.h"

namespace
{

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

} // namespace

class SerialLinkTest : public QObject
{
    Q_OBJECT

  private slots:
    void portDevices_data();
    void portDevices();
    void tooltipNamesTheDevice();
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

void SerialLinkTest::portDevices_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("defaultSeam");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("device");
    QTest::newRow("mapped") << QByteArray("[Ports]\r\nCOM3=/dev/ttyUSB0\r\n") << false << 2 << "/dev/ttyUSB0";
    QTest::newRow("section and key in other case")
        << QByteArray("[ports]\r\ncom3 = /dev/serial/by-id/usb-x\r\n") << false << 2 << "/dev/serial/by-id/usb-x";
    QTest::newRow("not mapped") << QByteArray("[Ports]\r\nCOM3=/dev/ttyUSB0\r\n") << false << 0 << "/dev/ttyS0";
    QTest::newRow("COM9 default") << QByteArray() << false << 8 << "/dev/ttyS8";
    QTest::newRow("empty entry: default") << QByteArray("[Ports]\r\nCOM2=\r\n") << false << 1 << "/dev/ttyS1";
    QTest::newRow("default from the surroundings") << QByteArray() << true << 3 << "/dev/tnt-COM4";
    QTest::newRow("INI before the surroundings")
        << QByteArray("[Ports]\r\nCOM4=/dev/ttyACM0\r\n") << true << 3 << "/dev/ttyACM0";
    QTest::newRow("no selection") << QByteArray() << false << -1 << QString();
}

void SerialLinkTest::portDevices()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, defaultSeam);
    QFETCH(int, index);
    QFETCH(QString, device);
    TestFolder folder;
    folder.WriteIni(ini);
    Environment env = folder.Env();
    if (defaultSeam)
        env.DefaultPortDevice = [](const QString& name) { return "/dev/tnt-" + name; };
    auto w = folder.Open(env);
    QCOMPARE(WindowProbe::PortDevice(*w, index), device);
}

void SerialLinkTest::tooltipNamesTheDevice()
{
    TestFolder folder;
    folder.WriteIni("[Ports]\r\nCOM3=/dev/ttyUSB0\r\n[Setup]\r\nCommPort=com3\r\n");
    auto w = folder.Open();
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->currentIndex(), 2);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->toolTip(), QStringLiteral("/dev/ttyUSB0"));
    WindowProbe::Form(*w)->CmbBoxPort->setCurrentIndex(0);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->toolTip(), QStringLiteral("/dev/ttyS0"));
    WindowProbe::Form(*w)->CmbBoxPort->setCurrentIndex(-1);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->toolTip(), QStringLiteral("No port selected"));
}

void SerialLinkTest::openConfiguresOnce()
{
    LinkBench bench;
    TMVQ40Setup& w = bench.W();
    QCOMPARE(WindowProbe::Link(w).Handle(), -1);
    QVERIFY(WindowProbe::OpenPort(w, true));
    QVERIFY(WindowProbe::Link(w).IsOpen());
    QVERIFY(WindowProbe::Link(w).Handle() >= 0);
    QSerialPort& port = *WindowProbe::Link(w).SerialPort();
    QCOMPARE(port.baudRate(), 19200);
    QCOMPARE(port.dataBits(), QSerialPort::Data8);
    QCOMPARE(port.parity(), QSerialPort::NoParity);
    QCOMPARE(port.stopBits(), QSerialPort::OneStop);
    QCOMPARE(port.flowControl(), QSerialPort::NoFlowControl);
    const int handle = WindowProbe::Link(w).Handle();
    QVERIFY(WindowProbe::OpenPort(w, true));
    QCOMPARE(WindowProbe::Link(w).Handle(), handle);
    WindowProbe::ClosePort(w);
    QVERIFY(!WindowProbe::Link(w).IsOpen());
    QCOMPARE(WindowProbe::Link(w).Handle(), -1);
    QVERIFY(!port.isOpen());
    WindowProbe::ClosePort(w);
    QVERIFY(bench.Folder.Dialogs->Boxes.isEmpty());
    // Open again after a close: the port is used for each Read and Write.
    QVERIFY(WindowProbe::OpenPort(w, true));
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

void SerialLinkTest::openFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    LinkBench bench;
    TestFolder& folder = bench.Folder;
    QSerialPort other;
    if (kind == QLatin1String("missing")) {
        folder.WriteIni(PortsIni(QFile::encodeName(folder.Dir()) + "no-such-tty"));
    } else if (kind == QLatin1String("file")) {
        folder.WriteFile(folder.Dir() + "plain-file", "x");
        folder.WriteIni(PortsIni(QFile::encodeName(folder.Dir()) + "plain-file"));
    } else if (kind == QLatin1String("busy")) {
        other.setPortName(QString::fromLatin1(bench.Device()));
        QVERIFY(other.open(QIODevice::ReadWrite));
    }
    bench.Window.reset();
    bench.Window = folder.Open();
    TMVQ40Setup& w = bench.W();
    if (kind == QLatin1String("none"))
        WindowProbe::Form(w)->CmbBoxPort->setCurrentIndex(-1);

    QVERIFY(!WindowProbe::OpenPort(w, false));
    QVERIFY(folder.Dialogs->Boxes.isEmpty());
    QVERIFY(!WindowProbe::OpenPort(w, true));
    QVERIFY(!WindowProbe::Link(w).IsOpen());
    QCOMPARE(WindowProbe::Link(w).Handle(), -1);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{message});
    QCOMPARE(folder.Dialogs->Boxes.first().Kind, IDialogs::Kind::Error);
    // Nothing is left half open.
    QVERIFY(!WindowProbe::Link(w).SerialPort()->isOpen());
    if (kind == QLatin1String("busy")) {
        other.close();
        QVERIFY(WindowProbe::OpenPort(w, true));
    }
}

void SerialLinkTest::noRights()
{
    LinkBench bench;
    TMVQ40Setup& w = bench.W();
    QVERIFY(::chmod(bench.Device().constData(), geteuid() == 0 ? 0600 : 0) == 0);
    bool opened = true;
    if (!AsOrdinaryUser([&] { opened = WindowProbe::OpenPort(w, true); }))
        QSKIP("cannot take the rights of an ordinary user");
    QVERIFY(!opened);
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList{"Can't open COM3 port"});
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
    LinkBench bench;
    TestFolder& folder = bench.Folder;
    const QByteArray dir = QFile::encodeName(folder.Dir()) + "caf\xe9";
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
    folder.WriteIni(PortsIni(device));
    bench.Window.reset();
    bench.Window = folder.Open();
    TMVQ40Setup& w = bench.W();
    QCOMPARE(PathToBytes(WindowProbe::PortDevice(w, 2)), device);
    const bool connected = WindowProbe::ConnectTarget(w, true);
    QCOMPARE(connected, message.isEmpty());
    QCOMPARE(folder.Dialogs->Texts(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(!WindowProbe::Link(w).SerialPort()->isOpen() || connected);
    WindowProbe::ClosePort(w);
}

void SerialLinkTest::twoAnswersInOneRead()
{
    LinkBench bench;
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    bench.Unit.Inject("W000803\rW080826\r");
    QTRY_VERIFY(WindowProbe::Link(w).HasReply());
    QCOMPARE(WindowProbe::Link(w).Reply(), QStringLiteral("W080826"));
    QCOMPARE(WindowProbe::Link(w).SerialPort()->bytesAvailable(), 0);
}

void SerialLinkTest::loneCarriageReturnDropped()
{
    LinkBench bench;
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    bench.Unit.Inject("W000803\r");
    QTRY_VERIFY(WindowProbe::Link(w).HasReply());
    WindowProbe::Link(w).ForgetReply();
    QSignalSpy arrived(WindowProbe::Link(w).SerialPort(), &QSerialPort::readyRead);
    bench.Unit.Inject("\r");
    QTRY_VERIFY(!arrived.isEmpty());
    QCOMPARE(WindowProbe::Link(w).SerialPort()->bytesAvailable(), 0);
    QVERIFY(!WindowProbe::Link(w).HasReply());
    QVERIFY(WindowProbe::Link(w).Reply().isEmpty());
}

void SerialLinkTest::textWithoutCarriageReturnJoinsNextLine()
{
    LinkBench bench;
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    QSignalSpy arrived(WindowProbe::Link(w).SerialPort(), &QSerialPort::readyRead);
    bench.Unit.Inject("W0");
    QTRY_VERIFY(!arrived.isEmpty());
    QVERIFY(!WindowProbe::Link(w).HasReply());
    QCOMPARE(WindowProbe::Link(w).SerialPort()->bytesAvailable(), 2);
    bench.Unit.Inject("W000803\r");
    QTRY_VERIFY(WindowProbe::Link(w).HasReply());
    QCOMPARE(WindowProbe::Link(w).Reply(), QStringLiteral("W0W000803"));
    QVERIFY(!Wire::IsBlockReply(WindowProbe::Link(w).Reply().toStdString(), "W0008", 7));
}

void SerialLinkTest::moreThanOneQueueWaiting()
{
    LinkBench bench;
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    // 300 bytes: one read takes the first 256, up to five of the B's.
    const std::string bytes = std::string(250, 'A') + "\r" + std::string(10, 'B') + "\rW000803\r" +
                              std::string(300 - 250 - 1 - 10 - 1 - 8, 'C');
    QCOMPARE(int(bytes.size()), 300);
    bench.Unit.Inject(bytes);
    QTRY_VERIFY(WindowProbe::Link(w).HasReply());
    QCOMPARE(WindowProbe::Link(w).Reply(), QString(250, QLatin1Char('A')));
    QCOMPARE(WindowProbe::Link(w).SerialPort()->bytesAvailable(), 300 - 256);
    // The rest waits for the next carriage return to arrive.
    WindowProbe::Link(w).ForgetReply();
    bench.Unit.Inject("W080826\r");
    QTRY_VERIFY(WindowProbe::Link(w).HasReply());
    QCOMPARE(WindowProbe::Link(w).Reply(), QString(30, QLatin1Char('C')) + QStringLiteral("W080826"));
    QCOMPARE(WindowProbe::Link(w).SerialPort()->bytesAvailable(), 0);
}

void SerialLinkTest::notificationsForOtherDevicesChangeNothing()
{
    Zqt52::Options silent;
    silent.ButtonAfterMs = -1;
    LinkBench bench(silent);
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    const int handle = WindowProbe::Link(w).Handle();
    // A command out: its transmission not yet over, no reply.
    WindowProbe::SendCommand(w, QStringLiteral("s"));
    QVERIFY(WindowProbe::Link(w).ExchangeOpen() && !WindowProbe::Link(w).HasReply());
    w.CommNotify(handle + 1, EvRxFlag | EvTxEmpty);
    QVERIFY(WindowProbe::Link(w).ExchangeOpen() && !WindowProbe::Link(w).HasReply());
    QVERIFY(WindowProbe::Link(w).TransmitTimer().IsActive());
    QVERIFY(!WindowProbe::Link(w).ReceiveTimer().IsActive());

    WindowProbe::ClosePort(w);
    bench.Unit.Inject("W000803\r");
    w.CommNotify(handle, EvRxFlag | EvTxEmpty);
    w.CommNotify(-1, EvRxFlag | EvTxEmpty);
    QVERIFY(WindowProbe::Link(w).ExchangeOpen() && !WindowProbe::Link(w).HasReply());
    QVERIFY(!WindowProbe::Link(w).ReceiveTimer().IsActive());
    QCOMPARE(WindowProbe::Link(w).Reply(), QString());
}

void SerialLinkTest::sendWithoutPort()
{
    LinkBench bench;
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    WindowProbe::SendCommand(w, QStringLiteral("s"));
    WindowProbe::AwaitExchange(w);
    QVERIFY(WindowProbe::Link(w).HasReply());
    WindowProbe::ClosePort(w);
    const int requests = int(bench.Unit.Requests().size());
    // Without a port nothing is sent and the reply there is kept.
    WindowProbe::SendCommand(w, QStringLiteral("s"));
    QVERIFY(!WindowProbe::Link(w).ExchangeOpen());
    QVERIFY(WindowProbe::Link(w).HasReply());
    WindowProbe::AwaitExchange(w);
    QVERIFY(WindowProbe::Link(w).SerialPort()->bytesToWrite() == 0);
    WindowProbe::Pause(w, 50);
    QCOMPARE(int(bench.Unit.Requests().size()), requests);
}

void SerialLinkTest::exchangeEndsWithReply()
{
    LinkBench bench;
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    WindowProbe::SendCommand(w, QStringLiteral("s"));
    QVERIFY(WindowProbe::Link(w).ExchangeOpen());
    QVERIFY(!WindowProbe::Link(w).HasReply());
    QVERIFY(WindowProbe::Link(w).TransmitTimer().IsActive());
    WindowProbe::AwaitExchange(w);
    QVERIFY(!WindowProbe::Link(w).ExchangeOpen());
    QVERIFY(WindowProbe::Link(w).HasReply());
    QCOMPARE(WindowProbe::Link(w).Reply(), QStringLiteral("S15013A"));
    QVERIFY(!WindowProbe::Link(w).ReceiveTimer().IsActive());
    QVERIFY(!WindowProbe::Link(w).TransmitTimer().IsActive());
    QCOMPARE(bench.Requests(), QStringList{"s1A"});
}

void SerialLinkTest::exchangeEndsWithoutReply()
{
    Zqt52::Options silent;
    silent.ButtonAfterMs = -1;
    LinkBench bench(silent);
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    QElapsedTimer clock;
    clock.start();
    WindowProbe::SendCommand(w, QStringLiteral("r0008"));
    WindowProbe::AwaitExchange(w);
    // The unit had 200 ms from the end of the transmission.
    QVERIFY(clock.elapsed() >= 200);
    QVERIFY(!WindowProbe::Link(w).ExchangeOpen());
    QVERIFY(!WindowProbe::Link(w).HasReply());
    QVERIFY(!WindowProbe::Link(w).ReceiveTimer().IsActive());
    QCOMPARE(bench.Requests(), QStringList{"r000829"});
    clock.restart();
    WindowProbe::AwaitReply(w, 100);
    QVERIFY(clock.elapsed() >= 100);
}

void SerialLinkTest::waitsBlockInTheEventLoop()
{
    LinkBench bench;
    TMVQ40Setup& w = bench.W();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QSignalSpy blocked(dispatcher, &QAbstractEventDispatcher::aboutToBlock);
    QElapsedTimer clock;
    clock.start();
    WindowProbe::Pause(w, 60);
    QVERIFY(clock.elapsed() >= 60);
    QVERIFY(!blocked.isEmpty());
    // A timer tick comes through while the window waits.
    bool ticked = false;
    QTimer::singleShot(10, [&] { ticked = true; });
    WindowProbe::Pause(w, 40);
    QVERIFY(ticked);
}

void SerialLinkTest::farEndHangsUp()
{
    Zqt52::Options options;
    options.HangUpAfter = 1;
    LinkBench bench(options);
    TMVQ40Setup& w = bench.W();
    QVERIFY(WindowProbe::OpenPort(w, true));
    QSignalSpy errors(WindowProbe::Link(w).SerialPort(), &QSerialPort::errorOccurred);
    WindowProbe::SendCommand(w, QStringLiteral("s"));
    WindowProbe::AwaitExchange(w);
    QVERIFY(WindowProbe::Link(w).HasReply());
    // The second request makes the unit hang up in the middle of the exchange.
    WindowProbe::SendCommand(w, QStringLiteral("r0008"));
    WindowProbe::AwaitExchange(w);
    WindowProbe::AwaitReply(w, 100);
    QVERIFY(!WindowProbe::Link(w).HasReply());
    QTRY_VERIFY(!WindowProbe::Link(w).IsOpen());
    QCOMPARE(WindowProbe::Link(w).Handle(), -1);
    QVERIFY(!WindowProbe::Link(w).SerialPort()->isOpen());
    // Closed on the first error, not after a storm of them.
    QVERIFY2(errors.count() <= 3, qPrintable(QString::number(errors.count())));
    WindowProbe::Pause(w, 100);
    QVERIFY(errors.count() <= 3);
    // Later commands send nothing and their waits end.
    WindowProbe::SendCommand(w, QStringLiteral("r0008"));
    WindowProbe::AwaitExchange(w);
    QVERIFY(!WindowProbe::Link(w).ExchangeOpen());
    QVERIFY(bench.Folder.Dialogs->Boxes.isEmpty());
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
    LinkBench bench(options);
    TMVQ40Setup& w = bench.W();
    qint64 most = 0;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { most = std::max(most, WindowProbe::Link(w).SerialPort()->bytesAvailable()); });
    watch.start();
    QCOMPARE(WindowProbe::ConnectTarget(w, true), identified);
    watch.stop();
    QVERIFY2(most <= Wire::QueueSize, qPrintable(QString::number(most)));
    // The stream did run: several times what the queue holds was sent.
    QVERIFY2(bench.Unit.Streamed() > 8 * Wire::QueueSize, qPrintable(QString::number(bench.Unit.Streamed())));
    if (!identified)
        QCOMPARE(bench.Folder.Dialogs->Texts(),
                 QStringList{"No responce from target\r\n\r\nOr the target button was not pressed   "});
}

QTEST_MAIN(SerialLinkTest)
#include "tst_seriallink.moc"

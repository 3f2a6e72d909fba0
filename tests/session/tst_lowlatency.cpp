// The low-latency request of the serial port's open: made on every open,
// and a driver that has no such setting or refuses it (a pseudo-terminal,
// a device that is no serial port, a closed descriptor) leaves the port
// open and working, with no error.
#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "core/wire/LinkFormat.h"
#include "session/SerialPortTransport.h"

using Session::LowLatency;
Q_DECLARE_METATYPE(LowLatency)

namespace
{

// A real pseudo-terminal: the far end (Far) and the device path of the
// near end.
struct Terminal {
    Terminal()
    {
        int near = -1;
        if (::openpty(&Far, &near, nullptr, nullptr, nullptr) != 0)
            qFatal("openpty failed");
        Path = QString::fromLocal8Bit(::ttyname(near));
        // The transport opens the device by its path; the far end stays
        // readable while it is closed.
        Near = near;
    }
    ~Terminal()
    {
        ::close(Near);
        ::close(Far);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    int Far = -1;
    int Near = -1;
    QString Path;
};

} // namespace

class LowLatencyTest : public QObject
{
    Q_OBJECT

  private slots:
    void RefusedOrMissingSettingIsNoError_data();
    void RefusedOrMissingSettingIsNoError();
    void OpenAsksAndWorksOnWhenRefused();
    void FailedOpenAsksNothing();
};

void LowLatencyTest::RefusedOrMissingSettingIsNoError_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<LowLatency>("expected");
    QTest::newRow("pseudo-terminal") << "pty" << LowLatency::Unsupported;
    QTest::newRow("not a terminal") << "/dev/null" << LowLatency::Unsupported;
    QTest::newRow("closed descriptor") << "closed" << LowLatency::Unsupported;
    QTest::newRow("no descriptor") << "none" << LowLatency::NotAsked;
}

void LowLatencyTest::RefusedOrMissingSettingIsNoError()
{
    QFETCH(QString, what);
    QFETCH(LowLatency, expected);
    Terminal terminal;
    int fd = -1;
    if (what == QLatin1String("pty")) {
        fd = terminal.Near;
    } else if (what == QLatin1String("/dev/null")) {
        fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    } else if (what == QLatin1String("closed")) {
        fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        ::close(fd);
    }
    QCOMPARE(Session::RequestLowLatency(fd), expected);
    if (what == QLatin1String("/dev/null"))
        ::close(fd);
}

void LowLatencyTest::OpenAsksAndWorksOnWhenRefused()
{
    Terminal terminal;
    Session::SerialPortTransport line;
    const Session::PortOpenOutcome opened = line.Open(terminal.Path);
    QCOMPARE(opened.Status, Session::PortOpenStatus::Opened);
    QCOMPARE(opened.Code, 0);
    QVERIFY(opened.Reason.isEmpty());
    QVERIFY(line.IsOpen());
    // The pseudo-terminal has no low-latency setting: asked, refused,
    // and the port works on.
    QCOMPARE(line.LowLatencyOutcome(), LowLatency::Unsupported);

    line.Write("s\r");
    char request[8] = {};
    ssize_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ::fcntl(terminal.Far, F_SETFL, ::fcntl(terminal.Far, F_GETFL) | O_NONBLOCK);
    while (got < 2 && std::chrono::steady_clock::now() < deadline) {
        line.Clock().WaitFor([] { return true; }, std::nullopt);
        const ssize_t n = ::read(terminal.Far, request + got, size_t(2 - got));
        if (n > 0)
            got += n;
    }
    QCOMPARE(QByteArray(request, int(got)), QByteArray("s\r"));

    QCOMPARE(::write(terminal.Far, "ZQT\r", 4), ssize_t(4));
    line.Clock().WaitFor([&] { return line.Available() >= 4; },
                         std::chrono::steady_clock::now() + std::chrono::seconds(10));
    QCOMPARE(line.Peek(4), QByteArray("ZQT\r"));
    line.Close();
}

void LowLatencyTest::FailedOpenAsksNothing()
{
    Terminal terminal;
    Session::SerialPortTransport line;
    QCOMPARE(line.Open(terminal.Path).Status, Session::PortOpenStatus::Opened);
    line.Close();
    const Session::PortOpenOutcome missing = line.Open(QStringLiteral("/nonexistent/ttyUSB9"));
    QCOMPARE(missing.Status, Session::PortOpenStatus::Failed);
    QCOMPARE(missing.Code, int(Wire::OpenNotFound));
    QVERIFY(!missing.Reason.isEmpty());
    QCOMPARE(line.LowLatencyOutcome(), LowLatency::NotAsked);
}

QTEST_GUILESS_MAIN(LowLatencyTest)
#include "tst_lowlatency.moc"

// Window operations of the serial link and the target session.
#include "shell/MVQ40a.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <optional>
#include <unistd.h>
#ifdef __linux__
#include <sys/timerfd.h>
#endif

#include "link/PortHelpWindow.h"
#include "shell/ProfileFile.h"
#include "ui_MVQ40a.h"

namespace
{

using Clock = std::chrono::steady_clock;

// Shown when CmbBoxPort has no selection, so that no port name applies.
const QString NoPortSelected = QStringLiteral("No port selected");

constexpr int AttemptCount = 8;
// How long a receive queue full of text without a carriage return is left
// before it is dropped: the rate at which such a flood is taken.
constexpr int QueueFullMs = 20;
constexpr int IdentifyWaitMs = 100;
constexpr int AttemptPauseMs = 25;

std::string Bytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

// Wakes the event loop at a deadline. A QTimer counts whole milliseconds
// and the event loop rounds its sleep up to the next one, so that a 25 ms
// pause would end a third of a millisecond late on average, every pause of
// a transfer; a timer file descriptor set to the deadline itself wakes the
// loop within microseconds. Where there is none, the precise QTimer.
class DeadlineWake
{
  public:
    explicit DeadlineWake(Clock::time_point deadline)
    {
#ifdef __linux__
        // steady_clock is CLOCK_MONOTONIC, so the deadline is absolute there.
        Fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (Fd >= 0) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
            itimerspec at{};
            at.it_value.tv_sec = time_t(ns / 1000000000);
            at.it_value.tv_nsec = long(ns % 1000000000);
            if (timerfd_settime(Fd, TFD_TIMER_ABSTIME, &at, nullptr) == 0) {
                Notifier.emplace(Fd, QSocketNotifier::Read);
                // Once it has woken the loop it has done its work.
                QObject::connect(&*Notifier, &QSocketNotifier::activated, [this] { Notifier->setEnabled(false); });
                return;
            }
            close(Fd);
            Fd = -1;
        }
#endif
        Timer.setSingleShot(true);
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.start(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
    }
    ~DeadlineWake()
    {
        Notifier.reset();
        if (Fd >= 0)
            close(Fd);
    }
    DeadlineWake(const DeadlineWake&) = delete;
    DeadlineWake& operator=(const DeadlineWake&) = delete;

  private:
    int Fd = -1;
    std::optional<QSocketNotifier> Notifier;
    QTimer Timer;
};

// Lets window messages run until done() holds or the deadline (if any) has
// passed. Each turn first handles what is pending, then blocks in the event
// loop until the next event or the deadline: a wait costs no processor time
// and sees a reply at once.
template <class Done> void WaitFor(const Done& done, std::optional<Clock::time_point> deadline)
{
    std::optional<DeadlineWake> wake;
    if (deadline)
        wake.emplace(*deadline);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return;
        if (deadline && Clock::now() >= *deadline)
            return;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

Clock::time_point After(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

// True unless the device refuses this user access (in which case a
// permission error means no rights, not another program holding it).
bool MayAccess(const QString& device)
{
    const QByteArray path = QFile::encodeName(device);
    if (euidaccess(path.constData(), R_OK | W_OK) == 0)
        return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

// The open failure as one of the driver's codes; failures that have none
// are shown with the port layer's own error number (a positive number, so
// that it cannot be taken for one of the driver's codes).
int OpenFailureCode(QSerialPort::SerialPortError error, const QString& device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return Wire::OpenNotFound;
    case QSerialPort::PermissionError:
        return MayAccess(device) ? Wire::OpenInUse : Wire::OpenRefused;
    default:
        return int(error);
    }
}

bool Configure(QSerialPort& port)
{
    return port.setBaudRate(Wire::BaudRate) && port.setDataBits(QSerialPort::Data8) &&
           port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
           port.setFlowControl(QSerialPort::NoFlowControl);
}

} // namespace

void TMVQ40Setup::InitLink()
{
    // The exchange timers bound the unit's answer time: a coarse timer may
    // run out up to 5 % early, so they keep to the millisecond.
    TimerReceive->setTimerType(Qt::PreciseTimer);
    TimerTransmit->setTimerType(Qt::PreciseTimer);
    Link.Port = std::make_unique<QSerialPort>();
    QSerialPort* port = Link.Port.get();
    // The receive queue holds what the driver's input queue holds; while it
    // is full the port reads no more from the line.
    port->setReadBufferSize(Wire::QueueSize);
    Link.QueueFull = std::make_unique<QTimer>();
    Link.QueueFull->setSingleShot(true);
    Link.QueueFull->setInterval(QueueFullMs);
    connect(Link.QueueFull.get(), &QTimer::timeout, this, &TMVQ40Setup::QueueFullTimer);
    connect(port, &QSerialPort::readyRead, this, &TMVQ40Setup::PortReadyRead);
    connect(port, &QSerialPort::bytesWritten, this, [this, port] {
        if (port->bytesToWrite() == 0)
            CommNotify(int(port->handle()), EvTxEmpty);
    });
    // A device that went away (the far end hung up, the adapter was pulled)
    // reports errors without end: close it on the first.
    connect(port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ReadError || error == QSerialPort::WriteError || error == QSerialPort::ResourceError)
            ClosePort();
    });
    connect(ui->CmbBoxPort, &QComboBox::currentIndexChanged, this, &TMVQ40Setup::ShowPortDevice);
    ShowPortDevice();
    InstallPortListTips(*this);
}

QString TMVQ40Setup::PortDevice(int index) const
{
    if (index < 0 || index >= int(Wire::PortNames.size()))
        return {};
    const std::string_view name = Wire::PortNames[size_t(index)];
    if (Ini) {
        if (const std::optional<std::string> mapped = Ini->Get("Ports", name); mapped && !mapped->empty())
            return QFile::decodeName(QByteArray::fromStdString(*mapped));
    }
    const QString portName = QString::fromLatin1(name.data(), qsizetype(name.size()));
    if (Env.DefaultPortDevice) {
        const QString device = Env.DefaultPortDevice(portName);
        if (!device.isEmpty())
            return device;
    }
    return QString::fromStdString(Wire::DefaultPortDevice(name));
}

void TMVQ40Setup::ShowPortDevice()
{
    const QString device = PortDevice(ui->CmbBoxPort->currentIndex());
    ui->CmbBoxPort->setToolTip(device.isEmpty() ? NoPortSelected : device);
}

bool TMVQ40Setup::OpenPort(bool showErrors)
{
    if (Link.PortOpen)
        return true;
    Link.PortHandle = 0;
    const int index = ui->CmbBoxPort->currentIndex();
    const QString device = PortDevice(index);
    Link.PortDevice = device;
    if (device.isEmpty()) {
        Link.PortHandle = -1;
        if (showErrors)
            ErrorBox(NoPortSelected);
        return false;
    }
    const std::string_view name = Wire::PortNames[size_t(index)];

    QSerialPort& port = *Link.Port;
    port.setPortName(device);
    int failure = 0;
    if (!port.open(QIODevice::ReadWrite)) {
        failure = OpenFailureCode(port.error(), device);
    } else if (!Configure(port)) {
        // Opened but not set up: release it at once rather than hold a
        // device that cannot be used.
        failure = int(port.error());
        port.close();
    }
    if (failure == 0) {
        Link.PortHandle = int(port.handle());
        Link.PortOpen = true;
    } else {
        Link.PortHandle = -1;
        Link.PortOpen = false;
        if (showErrors)
            ErrorBox(QString::fromStdString(Wire::OpenFailureMessage(name, failure)),
                     OpenFailureDetails(*this, index, failure, port.errorString()));
    }
    return Link.PortOpen;
}

void TMVQ40Setup::PortReadyRead()
{
    QSerialPort& port = *Link.Port;
    if (port.peek(Wire::QueueSize).contains(Wire::LineEnd))
        CommNotify(int(port.handle()), EvRxFlag);
    // Bytes that came in while the receive ran have had no readyRead of
    // their own.
    if (port.bytesAvailable() >= Wire::QueueSize && !Link.QueueFull->isActive())
        Link.QueueFull->start();
}

void TMVQ40Setup::QueueFullTimer()
{
    QSerialPort& port = *Link.Port;
    if (!Link.PortOpen || port.bytesAvailable() < Wire::QueueSize)
        return;
    if (port.peek(Wire::QueueSize).contains(Wire::LineEnd)) {
        // A carriage return that came while a receive was running.
        PortReadyRead();
        return;
    }
    // The queue holds nothing but the start of a line too long for it:
    // that is dropped, with all the line brought meanwhile. A full queue
    // stopped the port's reading; setting the bound again starts it.
    port.clear(QSerialPort::Input);
    port.setReadBufferSize(Wire::QueueSize);
}

void TMVQ40Setup::ClosePort()
{
    Link.QueueFull->stop();
    if (!Link.PortOpen)
        return;
    // The flags first: closing may report an error, which closes again.
    Link.PortHandle = -1;
    Link.PortOpen = false;
    Link.ReceiveBusy = false;
    if (Link.Port->isOpen())
        Link.Port->close();
}

void TMVQ40Setup::SendCommand(const QString& text)
{
    if (!Link.PortOpen)
        return;
    Link.ReplyReady = false;
    Link.ExchangePending = true;
    TimerTransmit->stop();
    TimerTransmit->start();
    const std::string line = Wire::FrameLine(Bytes(text));
    ProcessMessages();
    // The result is not examined: a line the driver does not take gets no
    // answer, and the timers end the exchange.
    if (Link.PortOpen)
        Link.Port->write(line.data(), qint64(line.size()));
}

void TMVQ40Setup::CommNotify(int device, unsigned events)
{
    if (!Link.PortOpen || device != Link.PortHandle)
        return;
    if (events & EvTxEmpty) {
        // From the end of the transmission the unit has 200 ms to answer.
        TimerTransmit->stop();
        TimerReceive->start();
    }
    if (events & EvRxFlag) {
        ProcessMessages();
        if (!Link.ReceiveBusy) {
            Link.ReceiveBusy = true;
            ReceiveReply();
            Link.ReceiveBusy = false;
            Link.ExchangePending = false;
        }
    }
}

void TMVQ40Setup::ReceiveReply()
{
    Link.ReplyLine.clear();
    if (!Link.PortOpen)
        return;
    const qint64 n = std::min<qint64>(Link.Port->bytesAvailable(), Wire::QueueSize);
    if (n == 0)
        return;
    TimerReceive->stop();
    const qint64 got = Link.Port->read(Link.ReceiveBuffer.data(), n);
    if (got != n || n <= 1)
        return;
    Link.ReceiveBuffer[size_t(n)] = 0;
    // The last complete line of this read is the reply; text behind the
    // last carriage return is dropped.
    const std::string_view bytes(Link.ReceiveBuffer.data(), size_t(n));
    size_t pos = 0;
    for (;;) {
        std::string_view line;
        const bool found = Wire::NextLine(bytes, pos, line);
        if (found)
            Link.ReplyLine = QString::fromLatin1(line.data(), qsizetype(line.size()));
        ProcessMessages();
        if (!found)
            break;
    }
    Link.ReplyReady = true;
}

void TMVQ40Setup::TimerReceiveTimer()
{
    TimerReceive->stop();
    Link.ReplyReady = false;
    Link.ExchangePending = false;
}

void TMVQ40Setup::TimerTransmitTimer()
{
    TimerTransmit->stop();
    Link.ReplyReady = false;
    Link.ExchangePending = false;
}

void TMVQ40Setup::Pause(int ms)
{
    WaitFor([] { return false; }, After(ms));
}

void TMVQ40Setup::AwaitReply(int ms)
{
    WaitFor([this] { return Link.ReplyReady; }, After(ms));
}

void TMVQ40Setup::AwaitExchange()
{
    // The two timers bound every exchange; with neither running nothing
    // could end it any more.
    WaitFor([this] { return !Link.ExchangePending || (!TimerTransmit->isActive() && !TimerReceive->isActive()); },
            std::nullopt);
}

bool TMVQ40Setup::ConnectTarget(bool showErrors)
{
    const QString opening = QStringLiteral("Opening port");
    const QString press = QStringLiteral("Press target button");
    const QString notFound = QStringLiteral("Not found");
    const QString identify = QString::fromLatin1(Wire::IdentifyCommand.data(), Wire::IdentifyCommand.size());

    ui->LabelStatTxtTarget->setText(opening);
    ui->LabelStatTxtAction->setText(opening);
    ui->LabelStatTxtSoft->setText(QStringLiteral("?"));
    int attemptsLeft = AttemptCount;
    bool identified = false;
    unsigned version = 0;
    TargetVersion = 0;
    ProcessMessages();
    if (!OpenPort(showErrors)) {
        ui->LabelStatTxtTarget->setText(notFound);
        return false;
    }
    SendCommand(identify);
    AwaitExchange();

    // The last line that came during the attempts, when one did.
    std::optional<std::string> lastReceived;
    do {
        // The answer to the request before is not evaluated: each attempt
        // waits for a fresh one.
        Link.ReplyReady = false;
        ui->LabelStatTxtTarget->setText(press);
        ui->LabelStatTxtAction->setText(press);
        AwaitReply(IdentifyWaitMs);
        if (!Link.ReplyReady && Link.PortOpen) {
            SendCommand(identify);
            AwaitExchange();
            AwaitReply(IdentifyWaitMs);
        }
        if (Link.ReplyReady)
            lastReceived = Bytes(Link.ReplyLine);
        if (Link.ReplyReady && Wire::IsIdentification(*lastReceived)) {
            identified = true;
            version = Wire::VersionOf(*lastReceived).value_or(0);
            if (lastReceived->size() > size_t(Wire::IdentifyLength)) {
                // The version comes from the answer to the repeated request
                // when that is an identification too; whatever else arrives
                // (noise, a lone carriage return) leaves the one checked.
                SendCommand(identify);
                AwaitExchange();
                AwaitReply(IdentifyWaitMs);
                const std::string again = Bytes(Link.ReplyLine);
                if (Link.ReplyReady && Wire::IsIdentification(again))
                    version = Wire::VersionOf(again).value_or(version);
            }
        } else {
            Pause(AttemptPauseMs);
        }
        --attemptsLeft;
        // A port that went away (the adapter pulled) cannot answer again:
        // the attempts end at once.
    } while (!identified && attemptsLeft > 0 && Link.PortOpen);

    if (identified) {
        TargetVersion = uint16_t(version);
        ui->LabelStatTxtTarget->setText(QStringLiteral("ZQT52"));
        ui->LabelStatTxtSoft->setText(QString::number(TargetVersion));
        return true;
    }
    // Something that speaks the line format answered, but not as the
    // programmer unit does, nor by repeating the request: another device.
    const bool unknownUnit = lastReceived && Wire::IsSoundLine(*lastReceived) && *lastReceived != Wire::IdentifyEcho;
    // Nothing more is exchanged: the port does not stay open behind the box.
    if (showErrors)
        ClosePort();
    if (unknownUnit) {
        ui->LabelStatTxtTarget->setText(QStringLiteral("Unknown unit"));
        if (showErrors)
            ErrorBox(QStringLiteral("Found unknown unit   \r\n"));
    } else {
        ui->LabelStatTxtTarget->setText(notFound);
        if (showErrors)
            ErrorBox(QStringLiteral("No responce from target\r\n\r\nOr the target button was not pressed   "));
    }
    return false;
}

bool TMVQ40Setup::ExchangeBlock(const QString& request, const QString& head, int length, int waitMs)
{
    const std::string expected = Bytes(head);
    int attemptsLeft = AttemptCount;
    bool accepted = false;
    do {
        SendCommand(request);
        AwaitExchange();
        AwaitReply(waitMs);
        accepted = Link.ReplyReady && Wire::IsBlockReply(Bytes(Link.ReplyLine), expected, size_t(length));
        if (accepted)
            Link.AcceptedLine = Link.ReplyLine;
        Pause(AttemptPauseMs);
        --attemptsLeft;
        // A port that went away (the adapter pulled, the far end hung up)
        // cannot answer again: the block ends as silence at once.
    } while (!accepted && attemptsLeft > 0 && Link.PortOpen);
    // Whatever arrived in the pause, the reply is the line accepted.
    if (accepted)
        Link.ReplyLine = Link.AcceptedLine;
    return accepted;
}

void TMVQ40Setup::ShowBlockProgress(const QString& actionWord, int address)
{
    ui->LabelStatTxtAction->setText(actionWord);
    ui->LabelStatTxtAddress->setText(QString::number(address * 100 / ImageSize) + QLatin1Char('%'));
}

bool TMVQ40Setup::RunBlockLoop(BlockPass pass,
                               const std::function<void(int address, const Wire::BlockWords& words)>& accepted,
                               const std::function<void(int address)>& silent)
{
    static const QString Words[] = {QStringLiteral("Reading"), QStringLiteral("Writing"), QStringLiteral("Verifying")};
    const QString& word = Words[int(pass)];
    for (int block = 0; block < Wire::BlockCount; ++block) {
        const int address = Wire::BlockAddress(block);
        Wire::BlockWords words{};
        std::string request;
        std::string head;
        int length = Wire::ReadReplyLength;
        int waitMs = 100;
        if (pass == BlockPass::Writing) {
            for (size_t i = 0; i < words.size(); ++i)
                words[i] = SetupImage[size_t(address) + i];
            request = Wire::WriteRequest(address, words);
            head = Wire::WriteReplyHead(address);
            length = Wire::WriteReplyLength;
        } else {
            request = Wire::ReadRequest(address);
            head = Wire::ReadReplyHead(address);
            if (pass == BlockPass::Verifying)
                waitMs = 200;
        }
        if (!ExchangeBlock(QString::fromStdString(request), QString::fromStdString(head), length, waitMs)) {
            if (silent)
                silent(address);
            Pause(AttemptPauseMs);
            return false;
        }
        if (pass != BlockPass::Writing)
            words = Wire::DataWords(Bytes(Link.AcceptedLine));
        if (accepted)
            accepted(address, words);
        if (address % 16 == 0)
            ShowBlockProgress(word, address);
        Pause(AttemptPauseMs);
    }
    return true;
}

#include "session/WindowsSerialTransport.h"

#include "core/wire/LinkFormat.h"
#include "io/WindowsFiles.h"

namespace Session
{

namespace
{

// The open failure as one of the driver's codes; Windows lets one program
// at a time hold a port and refuses it (access denied) to any other.
int OpenFailureCode(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Wire::OpenNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return Wire::OpenInUse;
    default:
        return Wire::OpenRefused;
    }
}

// A bare COM name ("COM3", also COM10 and above) is opened as the device
// \\.\COM3; a path as it stands.
std::wstring DevicePath(const QString& device)
{
    QString path = device;
    if (!path.startsWith(QStringLiteral("\\\\")) && !path.contains(QLatin1Char('/')) &&
        !path.contains(QLatin1Char('\\')))
        path.prepend(QStringLiteral("\\\\.\\"));
    return path.toStdWString();
}

} // namespace

WindowsSerialTransport::WindowsSerialTransport()
{
    Watch.setTimerType(Qt::PreciseTimer);
    Watch.setInterval(1);
    QObject::connect(&Watch, &QTimer::timeout, [this] { Poll(); });
}

WindowsSerialTransport::~WindowsSerialTransport()
{
    Close();
}

void WindowsSerialTransport::SetEvents(Events events)
{
    Notify = std::move(events);
}

PortOpenOutcome WindowsSerialTransport::Open(const QString& device)
{
    Close();
    const auto failed = [](int code, DWORD error) {
        return PortOpenOutcome{PortOpenStatus::Failed, code, WindowsReason(error)};
    };
    const HANDLE port = ::CreateFileW(DevicePath(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return failed(OpenFailureCode(error), error);
    }
    // 19200 baud, 8 data bits, no parity, one stop bit, no flow control,
    // the modem lines as the unit needs them (DTR and RTS on).
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    COMMTIMEOUTS timeouts{};
    bool ok = ::GetFileType(port) == FILE_TYPE_CHAR && ::GetCommState(port, &dcb);
    if (ok) {
        Restored = dcb;
        dcb.BaudRate = Wire::BaudRate;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        ok = ::SetCommState(port, &dcb) && ::GetCommTimeouts(port, &RestoredTimeouts);
    }
    if (ok) {
        // A read returns at once with what has arrived; a write may take
        // a second at most (the queue the unit reads is short).
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.WriteTotalTimeoutConstant = 1000;
        ok = ::SetCommTimeouts(port, &timeouts) && ::SetupComm(port, 4096, 4096) &&
             ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    }
    if (!ok) {
        // Opened but not set up (or no serial port at all): released at
        // once rather than held.
        const DWORD error = ::GetFileType(port) == FILE_TYPE_CHAR ? ::GetLastError() : ERROR_BAD_COMMAND;
        ::CloseHandle(port);
        return failed(int(error), error);
    }
    Port = port;
    Received.clear();
    Draining = false;
    Watch.start();
    return {PortOpenStatus::Opened, 0, {}};
}

void WindowsSerialTransport::Close()
{
    Watch.stop();
    if (Port == INVALID_HANDLE_VALUE)
        return;
    ::SetCommState(Port, &Restored);
    ::SetCommTimeouts(Port, &RestoredTimeouts);
    ::CloseHandle(Port);
    Port = INVALID_HANDLE_VALUE;
    Received.clear();
    Draining = false;
}

bool WindowsSerialTransport::IsOpen() const
{
    return Port != INVALID_HANDLE_VALUE;
}

int WindowsSerialTransport::Handle() const
{
    return IsOpen() ? int(intptr_t(Port)) : -1;
}

void WindowsSerialTransport::Write(std::string_view bytes)
{
    if (!IsOpen())
        return;
    DWORD written = 0;
    if (!::WriteFile(Port, bytes.data(), DWORD(bytes.size()), &written, nullptr)) {
        Fail(::GetLastError());
        return;
    }
    Draining = true;
}

qint64 WindowsSerialTransport::Available() const
{
    return Received.size();
}

QByteArray WindowsSerialTransport::Peek(qint64 count) const
{
    return Received.left(count);
}

qint64 WindowsSerialTransport::Read(char* into, qint64 count)
{
    const qint64 n = std::min<qint64>(count, Received.size());
    std::copy_n(Received.constData(), n, into);
    Received.remove(0, n);
    return n;
}

void WindowsSerialTransport::DropInput()
{
    Received.clear();
    if (IsOpen())
        ::PurgeComm(Port, PURGE_RXCLEAR);
}

void WindowsSerialTransport::Poll()
{
    if (!IsOpen())
        return;
    DWORD errors = 0;
    COMSTAT state{};
    if (!::ClearCommError(Port, &errors, &state)) {
        Fail(::GetLastError());
        return;
    }
    // The receive queue holds at most Wire::QueueSize bytes, as the
    // driver's input queue does: while it is full nothing more is read.
    const qint64 room = Wire::QueueSize - Received.size();
    const DWORD waiting = std::min<DWORD>(state.cbInQue, DWORD(std::max<qint64>(0, room)));
    if (waiting > 0) {
        const qsizetype had = Received.size();
        Received.resize(had + qsizetype(waiting));
        DWORD got = 0;
        if (!::ReadFile(Port, Received.data() + had, waiting, &got, nullptr)) {
            Received.resize(had);
            Fail(::GetLastError());
            return;
        }
        Received.resize(had + qsizetype(got));
        if (got > 0 && Notify.arrived)
            Notify.arrived();
        if (!IsOpen())
            return;
    }
    if (Draining && state.cbOutQue == 0) {
        Draining = false;
        if (Notify.drained)
            Notify.drained();
    }
}

void WindowsSerialTransport::Fail(DWORD error)
{
    const QString reason = WindowsReason(error);
    Watch.stop();
    if (Notify.gone)
        Notify.gone(reason);
}

} // namespace Session

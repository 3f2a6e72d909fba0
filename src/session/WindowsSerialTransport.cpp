#include "session/WindowsSerialTransport.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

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

// What the waiter posts to the bell window.
constexpr UINT RungMessage = WM_APP + 1;

} // namespace

ShortWakeClock::ShortWakeClock()
{
    Wake.setSingleShot(true);
    Wake.setTimerType(Qt::PreciseTimer);
}

void ShortWakeClock::WaitFor(const std::function<bool()>& done, std::optional<Time> deadline)
{
    // Each turn handles what is pending, then blocks in the event loop
    // until the next event, the deadline less a little (the rest is
    // turned out) or 10 ms at most, whichever comes first.
    // Timers here are of a millisecond or so (more under Wine): the loop
    // wakes 2 ms before the deadline and turns until it.
    constexpr auto WakeEarly = std::chrono::microseconds(300);
    constexpr auto Longest = std::chrono::milliseconds(10);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return;
        const Time now = Now();
        if (deadline && now >= *deadline)
            return;
        if (!deadline) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - WakeEarly - now);
        if (left.count() >= 1) {
            Wake.start(std::min<std::chrono::milliseconds>(left, Longest));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            Wake.stop();
        }
    }
}

WindowsSerialTransport::WindowsSerialTransport()
{
    // Manual-reset events, unsignalled: each ReadFile and WriteFile resets
    // its own before it starts.
    Reading.Overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Writing.Overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Handled = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // A message-only window of the event loop's thread, whose messages
    // the loop dispatches in every loop it runs.
    static const wchar_t* const bellClass = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == RungMessage) {
                if (auto* transport =
                        reinterpret_cast<WindowsSerialTransport*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
                    transport->Signalled();
                return 0;
            }
            return ::DefWindowProcW(window, message, wParam, lParam);
        };
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MVQ40SerialBell";
        ::RegisterClassW(&windowClass);
        return L"MVQ40SerialBell";
    }();
    Bell = ::CreateWindowExW(0, bellClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                             nullptr);
    if (Bell)
        ::SetWindowLongPtrW(Bell, GWLP_USERDATA, LONG_PTR(this));
    DrainCheck.setTimerType(Qt::PreciseTimer);
    DrainCheck.setSingleShot(true);
    DrainCheck.setInterval(1);
    QObject::connect(&DrainCheck, &QTimer::timeout, [this] {
        if (CheckDrained() && Notify.drained)
            Notify.drained();
    });
}

WindowsSerialTransport::~WindowsSerialTransport()
{
    Close();
    for (const HANDLE event : {Reading.Overlapped.hEvent, Writing.Overlapped.hEvent, Stop, Handled})
        if (event)
            ::CloseHandle(event);
    if (Bell)
        ::DestroyWindow(Bell);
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
    if (!Reading.Overlapped.hEvent || !Writing.Overlapped.hEvent || !Stop || !Handled || !Bell)
        return failed(Wire::OpenRefused, ERROR_INVALID_HANDLE);
    const HANDLE port = ::CreateFileW(DevicePath(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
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
        // No read timeouts: a posted read of one byte waits for it as
        // long as it takes, one of the bytes the driver holds completes at
        // once (PostRead); a write may take a second at most (the queue
        // the unit reads is short). The "return at once" settings (an
        // interval of MAXDWORD) make Wine's serial driver fail the reads
        // on a pseudo-terminal as a broken pipe, and an interval of a
        // millisecond costs more than one under Wine.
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
    Outgoing.clear();
    Draining = false;
    ::ResetEvent(Stop);
    ::ResetEvent(Handled);
    Waiter = std::thread([this] { Wait(); });
    PostRead();
    return {PortOpenStatus::Opened, 0, {}};
}

void WindowsSerialTransport::CancelPending()
{
    DrainCheck.stop();
    for (Operation* operation : {&Reading, &Writing}) {
        if (!operation->Pending)
            continue;
        ::CancelIoEx(Port, &operation->Overlapped);
        DWORD done = 0;
        ::GetOverlappedResult(Port, &operation->Overlapped, &done, TRUE);
        operation->Pending = false;
    }
    ::ResetEvent(Reading.Overlapped.hEvent);
    ::ResetEvent(Writing.Overlapped.hEvent);
}

void WindowsSerialTransport::Close()
{
    if (Port == INVALID_HANDLE_VALUE)
        return;
    StopWaiter();
    CancelPending();
    ::SetCommState(Port, &Restored);
    ::SetCommTimeouts(Port, &RestoredTimeouts);
    ::CloseHandle(Port);
    Port = INVALID_HANDLE_VALUE;
    Received.clear();
    Outgoing.clear();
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

bool WindowsSerialTransport::PostRead()
{
    bool took = false;
    // The receive queue holds at most Wire::QueueSize bytes, as the
    // driver's input queue does: while it is full nothing more is read
    // (Read posts again once there is room).
    while (IsOpen() && !Reading.Pending && Received.size() < Wire::QueueSize) {
        // As many bytes as the driver holds, at least one: a read of what
        // is there completes at once, one of a byte waits for it.
        DWORD errors = 0;
        COMSTAT state{};
        if (!::ClearCommError(Port, &errors, &state)) {
            Fail(::GetLastError());
            return took;
        }
        const qint64 room = Wire::QueueSize - Received.size();
        const DWORD count = DWORD(std::clamp<qint64>(qint64(state.cbInQue), 1, room));
        Reading.Bytes.resize(qsizetype(count));
        Reading.Pending = true;
        if (::ReadFile(Port, Reading.Bytes.data(), count, nullptr, &Reading.Overlapped)) {
            took = FinishRead() || took;
            continue;
        }
        if (::GetLastError() != ERROR_IO_PENDING) {
            Reading.Pending = false;
            Fail(::GetLastError());
        }
        return took;
    }
    return took;
}

bool WindowsSerialTransport::Take(Operation& operation, DWORD& count)
{
    const bool ok = ::GetOverlappedResult(Port, &operation.Overlapped, &count, FALSE);
    if (!ok && ::GetLastError() == ERROR_IO_INCOMPLETE)
        return false;
    operation.Pending = false;
    ::ResetEvent(operation.Overlapped.hEvent);
    if (!ok) {
        Fail(::GetLastError());
        return false;
    }
    return true;
}

bool WindowsSerialTransport::FinishRead()
{
    DWORD got = 0;
    if (!Take(Reading, got))
        return false;
    Received.append(Reading.Bytes.constData(), qsizetype(got));
    return got > 0;
}

bool WindowsSerialTransport::ReadDone()
{
    bool arrived = FinishRead();
    if (!IsOpen() || Reading.Pending)
        return arrived;
    return PostRead() || arrived;
}

void WindowsSerialTransport::Ring()
{
    ::PostMessageW(Bell, RungMessage, 0, 0);
}

void WindowsSerialTransport::Write(std::string_view bytes)
{
    if (!IsOpen())
        return;
    Outgoing.append(bytes.data(), qsizetype(bytes.size()));
    Draining = true;
    DrainCheck.stop();
    PostWrite();
}

void WindowsSerialTransport::PostWrite()
{
    if (!IsOpen() || Writing.Pending || Outgoing.isEmpty())
        return;
    Writing.Bytes = std::exchange(Outgoing, {});
    if (!::WriteFile(Port, Writing.Bytes.constData(), DWORD(Writing.Bytes.size()), nullptr, &Writing.Overlapped) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        Fail(::GetLastError());
        return;
    }
    Writing.Pending = true;
}

bool WindowsSerialTransport::WriteDone()
{
    DWORD written = 0;
    if (!Take(Writing, written))
        return false;
    // A write the timeout cut short leaves the rest to go first.
    if (written < DWORD(Writing.Bytes.size()))
        Outgoing.prepend(Writing.Bytes.constData() + written, Writing.Bytes.size() - qsizetype(written));
    Writing.Bytes.clear();
    if (!Outgoing.isEmpty()) {
        PostWrite();
        return false;
    }
    return CheckDrained();
}

bool WindowsSerialTransport::CheckDrained()
{
    if (!IsOpen() || !Draining || Writing.Pending || !Outgoing.isEmpty())
        return false;
    // Most drivers complete a write once its bytes are on the line or in
    // the adapter; one that completes it earlier still shows them queued.
    DWORD errors = 0;
    COMSTAT state{};
    if (!::ClearCommError(Port, &errors, &state)) {
        Fail(::GetLastError());
        return false;
    }
    if (state.cbOutQue > 0) {
        DrainCheck.start();
        return false;
    }
    Draining = false;
    return true;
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
    // Bytes taken here are told from the event loop, after this call.
    if (n > 0 && PostRead()) {
        Unannounced = true;
        Ring();
    }
    return n;
}

void WindowsSerialTransport::DropInput()
{
    if (!IsOpen()) {
        Received.clear();
        return;
    }
    // A read that has completed but not yet been taken holds bytes from
    // before: they go with the rest.
    if (Reading.Pending && ::WaitForSingleObject(Reading.Overlapped.hEvent, 0) == WAIT_OBJECT_0)
        FinishRead();
    Received.clear();
    if (!IsOpen())
        return;
    ::PurgeComm(Port, PURGE_RXCLEAR);
    if (PostRead()) {
        Unannounced = true;
        Ring();
    }
}

void WindowsSerialTransport::Wait()
{
    for (;;) {
        const HANDLE events[] = {Stop, Reading.Overlapped.hEvent, Writing.Overlapped.hEvent};
        const DWORD woken = ::WaitForMultipleObjects(3, events, FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED)
            return;
        Ring();
        const HANDLE answers[] = {Stop, Handled};
        if (::WaitForMultipleObjects(2, answers, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            return;
    }
}

void WindowsSerialTransport::Signalled()
{
    // Every signalled event is taken or reset, so the waiter never wakes
    // twice for one; it waits again before the link hears of the results,
    // as what the link does then (the next exchange, its waits in the
    // event loop) may run in this call.
    const auto signalled = [](HANDLE event) { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; };
    bool arrived = std::exchange(Unannounced, false);
    bool drained = false;
    if (IsOpen() && signalled(Reading.Overlapped.hEvent)) {
        if (Reading.Pending)
            arrived = ReadDone() || arrived;
        else
            ::ResetEvent(Reading.Overlapped.hEvent);
    }
    if (IsOpen() && signalled(Writing.Overlapped.hEvent)) {
        if (Writing.Pending)
            drained = WriteDone();
        else
            ::ResetEvent(Writing.Overlapped.hEvent);
    }
    ::SetEvent(Handled);
    if (drained && IsOpen() && Notify.drained)
        Notify.drained();
    if (arrived && IsOpen() && Notify.arrived)
        Notify.arrived();
}

void WindowsSerialTransport::StopWaiter()
{
    if (!Waiter.joinable())
        return;
    ::SetEvent(Stop);
    Waiter.join();
}

void WindowsSerialTransport::Fail(DWORD error)
{
    const QString reason = WindowsReason(error);
    // Nothing more is posted on a port that has failed; the link closes it.
    CancelPending();
    if (Notify.gone)
        Notify.gone(reason);
}

} // namespace Session

// The console's control events in mvq40-cli on Windows, as the signals
// are on Linux: Ctrl+C and Ctrl+Break are SIGINT, the console window
// closed is SIGHUP, a logoff or shutdown SIGTERM. An event ends a command
// at once (the system's own action), except while a hold is in force; one
// that comes then is kept and told after the hold, and the write finishes.
// The handler runs on a thread of the system's: for a closed console,
// which the system ends the process after, it waits there until the hold
// is over.
#include "cli/CliSignals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace
{

constexpr int HangUp = 1; // SIGHUP, which Windows's C library lacks

std::atomic<int> Holds{0};
std::atomic<int> Held{0};
HANDLE HoldOver = nullptr; // set while no hold is in force

BOOL WINAPI OnControl(DWORD event)
{
    int signal = SIGINT;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        signal = SIGINT;
        break;
    case CTRL_CLOSE_EVENT:
        signal = HangUp;
        break;
    default:
        signal = SIGTERM;
        break;
    }
    if (Holds.load() == 0)
        return FALSE;
    int none = 0;
    Held.compare_exchange_strong(none, signal);
    // Ctrl+C lets the process go on; the other events end it as soon as
    // this returns.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && HoldOver)
        ::WaitForSingleObject(HoldOver, INFINITE);
    return TRUE;
}

} // namespace

void InstallCliSignals()
{
    // Windows has no SIGPIPE: a closed pipe is a failed write
    // (ERROR_NO_DATA), reported when the command has done its work.
    HoldOver = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

SignalHold::SignalHold()
{
    if (Holds.fetch_add(1) == 0 && HoldOver)
        ::ResetEvent(HoldOver);
}

SignalHold::~SignalHold()
{
    if (Holds.fetch_sub(1) == 1 && HoldOver)
        ::SetEvent(HoldOver);
}

int HeldSignal()
{
    return Held.load();
}

void EndByHeldSignal()
{
    // As the console's own handling of the event ends a process.
    std::fflush(nullptr);
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case HangUp:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "a signal";
    }
}

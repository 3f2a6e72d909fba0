#include "cli/CliSignals.h"

#include <csignal>
#include <cstdlib>

namespace
{

volatile std::sig_atomic_t Holds = 0;
volatile std::sig_atomic_t Held = 0;

constexpr int CloseSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnCloseSignal(int signal)
{
    if (Holds > 0) {
        if (Held == 0)
            Held = signal;
        return;
    }
    // Not held: the signal's own action, as if there were no handler. It
    // is blocked while this runs and taken as soon as the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

void InstallCliSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    // A file grown past the size limit (`ulimit -f`) is a failed write
    // that is reported, not the end of a transfer.
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {
    };
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : CloseSignals)
        sigaddset(&action.sa_mask, signal);
    // A wait of the event loop that a held signal interrupts goes on.
    action.sa_flags = SA_RESTART;
    for (const int signal : CloseSignals) {
        // A signal ignored by whoever started the program stays ignored
        // (nohup).
        struct sigaction before {
        };
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

SignalHold::SignalHold()
{
    Holds = Holds + 1;
}

SignalHold::~SignalHold()
{
    Holds = Holds - 1;
}

int HeldSignal()
{
    return Held;
}

void EndByHeldSignal()
{
    const int signal = Held;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    default:
        return "a signal";
    }
}

#include "window/CloseSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

constexpr std::array<int, 3> Handled = {SIGTERM, SIGHUP, SIGINT};

int PipeRead = -1;
int PipeWrite = -1;
std::array<struct sigaction, Handled.size()> Before{};

void OnSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(PipeWrite, &number, 1);
    errno = saved;
}

} // namespace

CloseSignals::CloseSignals(QObject* parent) : QObject(parent)
{
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    PipeRead = ends[0];
    PipeWrite = ends[1];
    Notifier = new QSocketNotifier(PipeRead, QSocketNotifier::Read, this);
    Notifier->setEnabled(false);
    connect(Notifier, &QSocketNotifier::activated, this, &CloseSignals::Arrived);
    struct sigaction action {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < Handled.size(); ++i) {
        // SIGHUP ignored by whoever started the program stays ignored:
        // under nohup the terminal that closes leaves the window open.
        // SIGTERM and SIGINT are taken whatever came before (a shell
        // starts a background job with SIGINT ignored, yet a kill -INT of
        // it asks for the close).
        if (::sigaction(Handled[i], nullptr, &Before[i]) == 0 && Handled[i] == SIGHUP &&
            Before[i].sa_handler == SIG_IGN)
            continue;
        ::sigaction(Handled[i], &action, nullptr);
    }
}

CloseSignals::~CloseSignals()
{
    if (PipeRead < 0)
        return;
    for (size_t i = 0; i < Handled.size(); ++i)
        ::sigaction(Handled[i], &Before[i], nullptr);
    delete Notifier;
    ::close(PipeRead);
    ::close(PipeWrite);
    PipeRead = PipeWrite = -1;
}

void CloseSignals::Listen()
{
    if (Notifier)
        Notifier->setEnabled(true);
}

void CloseSignals::Arrived()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(PipeRead, numbers, sizeof numbers);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit Received(numbers[i]);
    }
}

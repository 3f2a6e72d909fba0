#include "Simulator.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace Zqt52
{

Simulator::Simulator(Options options) : Engine(std::move(options)) {}

Simulator::~Simulator()
{
    Stop();
    CloseLine();
    for (int fd : {WakeRead, WakeWrite})
        if (fd >= 0)
            ::close(fd);
}

bool Simulator::Open(std::string* error)
{
    auto fail = [error](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B19200);
    cfsetospeed(&raw, B19200);
    raw.c_cflag |= CLOCAL | CREAD;
    if (::openpty(&Master, &Slave, nullptr, &raw, nullptr) != 0)
        return fail("openpty");
    char name[256];
    if (::ptsname_r(Master, name, sizeof name) != 0)
        return fail("ptsname");
    Path = name;
    for (int fd : {Master, Slave})
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    int wake[2];
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
        return fail("pipe");
    WakeRead = wake[0];
    WakeWrite = wake[1];
    return true;
}

void Simulator::Start()
{
    StopFlag = false;
    Thread = std::thread([this] { Serve(StopFlag, false); });
}

void Simulator::Stop()
{
    StopFlag = true;
    Wake();
    if (Thread.joinable())
        Thread.join();
}

bool Simulator::Run(const std::atomic<bool>& stop)
{
    return Serve(stop, true);
}

void Simulator::Wake()
{
    if (WakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(WakeWrite, &byte, 1);
    }
}

ImageWords Simulator::Memory() const
{
    std::lock_guard lock(Mutex);
    return Engine.Memory;
}

void Simulator::SetMemory(const ImageWords& memory)
{
    std::lock_guard lock(Mutex);
    Engine.Memory = memory;
}

std::vector<std::string> Simulator::Requests() const
{
    std::lock_guard lock(Mutex);
    return Engine.Requests;
}

std::vector<std::string> Simulator::Replies() const
{
    std::lock_guard lock(Mutex);
    return Engine.Replies;
}

std::vector<Clock::time_point> Simulator::RequestTimes() const
{
    std::lock_guard lock(Mutex);
    return Engine.RequestTimes;
}

bool Simulator::StreamWindow(Clock::time_point& from, std::optional<Clock::time_point>& to) const
{
    const Options& o = Engine.Settings();
    const std::optional<Clock::time_point> first = Engine.FirstRequestAt();
    if (o.StreamFromMs < 0 || !first)
        return false;
    from = *first + std::chrono::milliseconds(o.StreamFromMs);
    to.reset();
    if (o.StreamForMs >= 0)
        to = from + std::chrono::milliseconds(o.StreamForMs);
    return true;
}

int Simulator::DamagedReplies() const
{
    std::lock_guard lock(Mutex);
    return Engine.DamagedReplies;
}

void Simulator::PressButton()
{
    std::lock_guard lock(Mutex);
    Engine.PressButton(Clock::now());
}

void Simulator::Inject(const std::string& bytes)
{
    {
        std::lock_guard lock(Mutex);
        std::vector<Output> out{{Clock::now(), bytes}};
        Queue(out);
    }
    Wake();
}

void Simulator::HangUp()
{
    {
        std::lock_guard lock(Mutex);
        std::vector<Output> out{{Clock::now(), {}, true}};
        Queue(out);
    }
    Wake();
}

// Keeps Pending in order of time; outputs due at the same time keep the
// order they were made in.
void Simulator::Queue(std::vector<Output>& outputs)
{
    for (Output& output : outputs) {
        auto at = Pending.end();
        while (at != Pending.begin() && std::prev(at)->Due > output.Due)
            --at;
        Pending.insert(at, std::move(output));
    }
    outputs.clear();
}

void Simulator::CloseLine()
{
    for (int* fd : {&Master, &Slave}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

bool Simulator::Serve(const std::atomic<bool>& stop, bool endOnHangUp)
{
    std::vector<Output> outputs;
    char buffer[4096];
    // The streamed text: printable, never a line end.
    std::string stream(4096, ' ');
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = char('!' + i % 94);
    size_t streamAt = 0;
    while (!stop && !StopFlag) {
        std::optional<Clock::time_point> wakeAt;
        bool streaming = false;
        {
            std::lock_guard lock(Mutex);
            if (!Pending.empty())
                wakeAt = Pending.front().Due;
            Clock::time_point from;
            std::optional<Clock::time_point> to;
            if (Master >= 0 && StreamWindow(from, to)) {
                const Clock::time_point now = Clock::now();
                if (now < from) {
                    wakeAt = wakeAt ? std::min(*wakeAt, from) : from;
                } else if (!to || now < *to) {
                    streaming = true;
                    if (to)
                        wakeAt = wakeAt ? std::min(*wakeAt, *to) : *to;
                }
            }
        }
        timespec timeout{};
        timespec* wait = nullptr;
        if (wakeAt) {
            const auto left = std::max(*wakeAt - Clock::now(), Clock::duration::zero());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = time_t(ns / 1000000000);
            timeout.tv_nsec = long(ns % 1000000000);
            wait = &timeout;
        }
        pollfd fds[2] = {{WakeRead, POLLIN, 0}, {Master, short(POLLIN | (streaming ? POLLOUT : 0)), 0}};
        const nfds_t count = Master >= 0 ? 2 : 1;
        if (::ppoll(fds, count, wait, nullptr) < 0 && errno != EINTR)
            return Gone;
        if (fds[0].revents & POLLIN)
            while (::read(WakeRead, buffer, sizeof buffer) > 0) {
            }

        std::lock_guard lock(Mutex);
        if (count == 2 && (fds[1].revents & POLLIN)) {
            const ssize_t n = ::read(Master, buffer, sizeof buffer);
            if (n > 0) {
                const size_t requests = Engine.Requests.size();
                const size_t replies = Engine.Replies.size();
                Engine.Receive(std::string_view(buffer, size_t(n)), Clock::now(), outputs);
                Queue(outputs);
                if (Trace) {
                    for (size_t i = requests; i < Engine.Requests.size(); ++i)
                        Trace(true, Engine.Requests[i]);
                    for (size_t i = replies; i < Engine.Replies.size(); ++i)
                        Trace(false, Engine.Replies[i]);
                }
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // Only when nothing holds the near end any more.
                CloseLine();
                Gone = true;
                Pending.clear();
            }
        }
        if (streaming && Master >= 0 && (fds[1].revents & POLLOUT)) {
            // As fast as the line takes it: what does not fit waits.
            const ssize_t n = ::write(Master, stream.data() + streamAt, stream.size() - streamAt);
            if (n > 0) {
                StreamedBytes += n;
                streamAt = (streamAt + size_t(n)) % stream.size();
            }
        }
        const Clock::time_point now = Clock::now();
        while (!Pending.empty() && Pending.front().Due <= now) {
            const Output output = std::move(Pending.front());
            Pending.pop_front();
            if (output.HangUp) {
                CloseLine();
                Gone = true;
                Pending.clear();
            } else if (Master >= 0) {
                // A full input queue on the far side loses the bytes, as
                // a real line would.
                [[maybe_unused]] const ssize_t written = ::write(Master, output.Bytes.data(), output.Bytes.size());
            }
        }
        if (Gone && endOnHangUp)
            return true;
    }
    return Gone;
}

} // namespace Zqt52

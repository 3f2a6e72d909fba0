// A latency relay: a pseudo-terminal of its own between a program and the
// unit's device, passing the program's bytes on at once and holding each
// chunk the unit sends for a latency before it passes it on, as a USB
// serial adapter does with its latency timer. The latency of a chunk is
// drawn evenly from [min, max] microseconds (fixed when they are equal,
// from the seed's sequence otherwise); chunks keep their order, so one may
// wait for the one before it.
//
//   latency_relay DEVICE MIN_US MAX_US [SEED]
//
// Prints its own device on the first line of standard output, then traces
// on standard error: "<" for each carriage return the program sends (the
// end of a request), "> HOLD_US PASSED_US" for each chunk passed on to the
// program: how long after its arrival the relay meant to pass it on, and
// when it had.
// Runs until it is ended (SIGTERM) or the unit's device goes away.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;

void MakeRaw(int fd)
{
    termios raw{};
    if (tcgetattr(fd, &raw) != 0)
        return;
    cfmakeraw(&raw);
    cfsetispeed(&raw, B19200);
    cfsetospeed(&raw, B19200);
    raw.c_cflag |= CLOCAL | CREAD;
    tcsetattr(fd, TCSANOW, &raw);
}

// Writes all of `size` bytes to a non-blocking descriptor; false when it
// has gone.
bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

struct Chunk {
    Clock::time_point Arrival;
    Clock::time_point Release;
    std::string Bytes;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: latency_relay DEVICE MIN_US MAX_US [SEED]\n");
        return 1;
    }
    const long minUs = std::strtol(argv[2], nullptr, 10);
    const long maxUs = std::strtol(argv[3], nullptr, 10);
    const unsigned seed = argc > 4 ? unsigned(std::strtoul(argv[4], nullptr, 10)) : 1u;
    if (minUs < 0 || maxUs < minUs) {
        std::fprintf(stderr, "latency_relay: bad latency range %ld..%ld us\n", minUs, maxUs);
        return 1;
    }
    const int unit = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (unit < 0) {
        std::fprintf(stderr, "latency_relay: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    MakeRaw(unit);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "latency_relay: openpty: %s\n", std::strerror(errno));
        return 1;
    }
    // The relay keeps its own end open, so that the program may close and
    // open the device again without the relay's side hanging up.
    MakeRaw(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::printf("%s\n", ttyname(slave));
    std::fflush(stdout);

    std::mt19937 random(seed);
    std::uniform_int_distribution<long> latency(minUs, maxUs);
    std::deque<Chunk> held;
    char buffer[4096];
    for (;;) {
        const Clock::time_point now = Clock::now();
        while (!held.empty() && held.front().Release <= now) {
            const Chunk& chunk = held.front();
            if (!WriteAll(master, chunk.Bytes.data(), chunk.Bytes.size()))
                return 0;
            const auto us = [&chunk](Clock::time_point at) {
                return (long long)std::chrono::duration_cast<std::chrono::microseconds>(at - chunk.Arrival).count();
            };
            std::fprintf(stderr, "> %lld %lld\n", us(chunk.Release), us(Clock::now()));
            std::fflush(stderr);
            held.pop_front();
        }
        timespec timeout{};
        timespec* wait = nullptr;
        if (!held.empty()) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(held.front().Release - Clock::now());
            const long long left = std::max<long long>(0, ns.count());
            timeout.tv_sec = time_t(left / 1000000000);
            timeout.tv_nsec = long(left % 1000000000);
            wait = &timeout;
        }
        pollfd fds[2] = {{master, POLLIN, 0}, {unit, POLLIN, 0}};
        if (ppoll(fds, 2, wait, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                if (!WriteAll(unit, buffer, size_t(n)))
                    return 0;
                for (ssize_t i = 0; i < n; ++i)
                    if (buffer[i] == '\r')
                        std::fputs("<\n", stderr);
                std::fflush(stderr);
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = read(unit, buffer, sizeof buffer);
            if (n > 0) {
                const Clock::time_point arrival = Clock::now();
                Clock::time_point release = arrival + std::chrono::microseconds(latency(random));
                if (!held.empty() && release < held.back().Release)
                    release = held.back().Release;
                held.push_back({arrival, release, std::string(buffer, size_t(n))});
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            return 0;
        }
    }
}

// The programmer unit behind a pseudo-terminal: the far end of the pair
// (the master) is the unit's side of the line, the device path of the
// near end (the slave) is what the program opens. Runs on a thread of its
// own (tests) or on the calling thread (the command). No Qt.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Zqt52Unit.h"

namespace Zqt52
{

class Simulator
{
  public:
    explicit Simulator(Options options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pseudo-terminal pair (raw, no echo); false with a reason in
    // `error` when that fails.
    bool Open(std::string* error = nullptr);
    // The device path of the program's side, as /dev/pts/N.
    const std::string& DevicePath() const { return Path; }

    // Serves the line on a thread of its own until Stop.
    void Start();
    void Stop();
    // Serves the line on the calling thread until `stop` is set, Stop is
    // called, or the unit hung up (then returns true).
    bool Run(const std::atomic<bool>& stop);

    // ---- thread-safe ---------------------------------------------------------
    ImageWords Memory() const;
    void SetMemory(const ImageWords& memory);
    std::vector<std::string> Requests() const;
    std::vector<Clock::time_point> RequestTimes() const;
    // Bytes of the text without carriage return streamed so far.
    long long Streamed() const { return StreamedBytes.load(); }
    std::vector<std::string> Replies() const;
    int DamagedReplies() const;
    void PressButton();
    // Sends raw bytes at once, as if the unit had sent them.
    void Inject(const std::string& bytes);
    // Hangs up now: the far end of the line goes away.
    void HangUp();
    bool HungUp() const { return Gone.load(); }
    // Called with every line received and every reply made (for a log);
    // set before Start or Run.
    std::function<void(bool received, const std::string& line)> Trace;
    // A descriptor whose write wakes the serving loop (async-signal-safe).
    int WakeHandle() const { return WakeWrite; }

  private:
    void Wake();
    void Queue(std::vector<Output>& outputs);
    void CloseLine();
    bool Serve(const std::atomic<bool>& stop, bool endOnHangUp);
    // When the stream of text without carriage return starts and ends, once
    // the first request came.
    bool StreamWindow(Clock::time_point& from, std::optional<Clock::time_point>& to) const;

    mutable std::mutex Mutex;
    Unit Engine;
    std::deque<Output> Pending;
    std::string Path;
    int Master = -1;
    int Slave = -1; // kept open so that the line stays up between opens
    int WakeRead = -1;
    int WakeWrite = -1;
    std::atomic<bool> StopFlag{false};
    std::atomic<bool> Gone{false};
    std::atomic<long long> StreamedBytes{0};
    std::thread Thread;
};

} // namespace Zqt52

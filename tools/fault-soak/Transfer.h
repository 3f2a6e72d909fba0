// One transfer of the soak in the window, and what was found about it.
#pragma once

#include <QList>

#include <memory>
#include <string>

#include "FaultPlan.h"

namespace Zqt52
{
class Simulator;
}

namespace Soak
{

struct Box;

// Time a transfer may take: every request the unit saw ends within the
// link's answer timer, the longest reply wait and the pause after it;
// identification adds its own waits, each block a pause; then slack for a
// loaded machine.
inline constexpr int RequestBoundMs = 200 + 200 + 200 + 25;
inline constexpr int FixedBoundMs = 8 * (100 + 25) + 32 * 25 + 3 * 25 + 2500;
// The longest any transfer can take by the protocol (identification, then
// 32 blocks of 8 requests each): past it the program hangs.
inline constexpr int ProtocolBoundMs = FixedBoundMs + (8 * 2 + 2 + 32 * 8) * RequestBoundMs;

struct Result {
    int Number = 0;
    bool Write = false;
    Fault Kind = Fault::Clean;
    bool Succeeded = false; // the success message was shown
    int Boxes = 0;          // message boxes shown
    int ElapsedMs = 0;
    int BoundMs = 0;
    int Requests = 0;          // lines the unit received
    int Damaged = 0;           // replies the unit damaged
    bool OverBound = false;    // took longer than its bound
    bool FalseSuccess = false; // success shown, device memory not the image
    bool WrongImage = false;   // a Read reported success over other data, or
                               // a verify counted wrong
    bool Unresponsive = false; // the window did not take events, or stayed
                               // locked or the port open
    bool FilesChanged = false; // a file of the program folder changed (but
                               // the INI file that a close writes)
    bool HalfWritten = false;  // a close request cut a Write short: the
                               // window closed before its end, or the device
                               // does not hold the whole image, verified
    std::string Detail;        // the fault's parameters and the messages

    bool Failed() const
    {
        return OverBound || FalseSuccess || WrongImage || Unresponsive || FilesChanged || HalfWritten;
    }
};

// One line, and back.
std::string Format(const Result& result);
bool Parse(const std::string& line, Result& result);

// A window in a program folder with saved projects, and the transfers run
// in it one after another.
class Bench
{
  public:
    // trace: the lines the unit received and the replies it made (before
    // any damage) of each transfer on standard error.
    Bench(uint64_t seed, bool trace);
    ~Bench();
    Result Run(int number);

  private:
    struct Parts;
    void OpenWindow();
    // A Read or a Write through the transfers of both programs, as the
    // window runs them: its boxes, and whether the event loop still takes
    // events with the port closed.
    void RunTransfer(const Plan& plan, Result& result, QList<Box>& boxes, bool& responds);
    // A Close transfer: the window's Write with a close request in its
    // middle; `usable`: the Write button was enabled.
    void RunWindowClose(const Plan& plan, Zqt52::Simulator& unit, Result& result, QList<Box>& boxes, bool& usable,
                        bool& responds);
    // A CliClose transfer: mvq40-cli writes the image, a real signal comes
    // at the planned request; what it came to goes into `result`.
    void RunCliWrite(const Plan& plan, Zqt52::Simulator& unit, Result& result);
    std::unique_ptr<Parts> P;
    uint64_t Seed;
    bool Trace;
};

} // namespace Soak

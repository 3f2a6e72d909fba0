// What one transfer of the soak does: Read or Write, the one fault the
// simulated unit commits, the device memory and the image. Drawn from the
// seed and the transfer's number alone, so that a transfer can be run again
// by itself (--seed N --only K). No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Zqt52Unit.h"
#include "core/model/ImageWords.h"

namespace Soak
{

enum class Fault {
    Clean,        // none
    Silence,      // no answer from a random block on
    ByteDamage,   // replies with one byte damaged
    HeavyDamage,  // replies with 2 to 8 bytes damaged
    Split,        // replies in pieces
    Joined,       // two replies in one read
    Noise,        // noise bytes in front of replies
    Checksum,     // wrong or lower-case checksums
    ChangedWord,  // the device stores a word differently (Write only)
    HangUp,       // the line goes away mid-transfer
    LateButton,   // the target button is pressed late
    Slow,         // answers come late
    Echo,         // every request comes back before its answer
    LoneCr,       // a carriage return alone behind replies, in a pause
    TrailNoise,   // noise without a carriage return behind replies
    TrailNoiseCr, // noise and a carriage return behind replies
    OtherBlock,   // a sound reply to another block behind replies
    Stale,        // the reply before again behind replies
    Stream,       // text without any carriage return, as fast as the line takes it
    Close,        // a close request or a signal in the middle of a Write (Write only)
    CliClose,     // a signal to mvq40-cli in the middle of its write (Write only)
    Count
};
inline constexpr int FaultCount = int(Fault::Count);
std::string_view FaultName(Fault fault);

// Faults whose damage the line's checksum always catches: under them a
// transfer may fail, but never report success over wrong data.
constexpr bool Guaranteed(Fault fault)
{
    return fault != Fault::HeavyDamage;
}

// The saved projects the program folder holds.
inline constexpr int SavedProjectCount = 3;

struct Plan {
    int Number = 0;
    bool Write = false;
    Fault Kind = Fault::Clean;
    std::string Detail;  // the fault's parameters, for the log
    Zqt52::Options Unit; // the unit with its fault
    ImageWords Device{}; // the device memory at the start
    ImageWords Image{};  // Write: the image written
    // Close: when the request comes (ms after the click), and which: 0 the
    // window's close, else the signal.
    int CloseAtMs = -1;
    int CloseSignal = 0;
    // CliClose: the signal comes once the unit has received this many
    // requests (1 the first identification request).
    int CloseAtRequest = -1;
};

// A random image with every setting at one of its choices (so that the
// program may write it), the relay words' check-box bits and the words
// that hold no setting at random, and the description given.
ImageWords RandomImage(std::mt19937_64& random, std::string_view description);

// Saved project k (0 .. SavedProjectCount-1), the same for every seed.
ImageWords SavedProject(int k);

Plan MakePlan(uint64_t seed, int number);

} // namespace Soak

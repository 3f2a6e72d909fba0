// The programmer unit as a peer on the serial line: it answers identify,
// read and write requests from a 128-word device memory, and can be told to
// misbehave. This part does no input or output: it takes the received bytes
// and says what to send and when. No Qt.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/ImageWords.h"

namespace Zqt52
{

using Clock = std::chrono::steady_clock;

// Wire time of one character at 19200 baud (start bit, 8 data bits, stop
// bit).
inline constexpr std::chrono::nanoseconds CharacterTime{520833};

// Bytes the line carries on its own behind a reply, as a bouncing line, an
// adapter's echo or a unit that repeats itself would.
enum class TrailerKind {
    LoneCr,     // a carriage return alone
    Noise,      // a few noise bytes without a carriage return
    NoiseCr,    // a few noise bytes, then a carriage return
    OtherBlock, // a sound reply of the same kind to the next block
    Stale,      // the reply before this one again
    Bytes,      // the bytes given
};
struct Trailer {
    int Reply = -1;  // after this reply (0 = the first); negative: every reply
    int DelayMs = 8; // after the reply's last byte
    TrailerKind Kind = TrailerKind::LoneCr;
    std::string Bytes; // for TrailerKind::Bytes
};
// "cr", "noise", "noise-cr", "other-block", "stale"; nullopt for others.
std::optional<TrailerKind> TrailerKindNamed(std::string_view name);
std::string_view TrailerKindName(TrailerKind kind);

struct Options {
    // The target button is pressed this long after the first request came;
    // no answer before. 0: pressed from the start; negative: never (until
    // PressButton).
    int ButtonAfterMs = 0;
    // Software version reported by the identify reply (two hex digits).
    unsigned Version = 1;
    // The identify reply's text before its checksum; empty: "S15" and the
    // version. Another text makes another kind of unit.
    std::string IdentifyText;
    // Scripted answers (tests): given a sound request's text before its
    // checksum, the text to answer with instead, or nullopt for the unit's
    // own answer. The answer is framed and misbehaves as any other.
    std::function<std::optional<std::string>(std::string_view request)> Script;
    // No answer to read (write) requests for blocks from this word address
    // on; a write that gets no answer is not stored. Negative: always
    // answer.
    int SilentReadFrom = -1;
    int SilentWriteFrom = -1;
    // Words the device stores differently: the value given, or (nullopt)
    // the written value with its lowest bit inverted.
    std::map<int, std::optional<uint16_t>> ChangedWords;
    // How many replies (from the first) come with a wrong checksum (one
    // more than the right one), with lower-case checksum digits, or with
    // three noise bytes in front. Negative: all.
    int BadChecksum = 0;
    int LowerChecksum = 0;
    int Noise = 0;
    // Line damage: each reply, with this chance in percent, goes out with
    // CorruptBytes of its bytes (line end included) each replaced by
    // another byte value, at random places.
    int CorruptPercent = 0;
    int CorruptBytes = 1;
    // Seed of the unit's randomness (noise bytes, line damage).
    unsigned Seed = 52;
    // Every received line is sent back at once, before any answer.
    bool Echo = false;
    // Replies go out in pieces of this many bytes (0: whole), SplitGapMs
    // apart.
    int SplitPiece = 0;
    int SplitGapMs = 5;
    // Each reply goes out in one write together with the reply before it
    // (the first with itself), so that both arrive in one read.
    bool Double = false;
    // After answering this many requests the unit hangs up at the next one.
    // Negative: never.
    int HangUpAfter = -1;
    // Time from the end of a request to the start of its answer.
    int ReplyDelayMs = 0;
    // Tests: the delay for this request's answer (its text before the
    // checksum) instead of ReplyDelayMs.
    std::function<int(std::string_view request)> ReplyDelay;
    // Bytes sent behind replies.
    std::vector<Trailer> Trailers;
    // Text without any carriage return streamed as fast as the line takes
    // it, from StreamFromMs after the first request for StreamForMs
    // (negative: without end). Negative StreamFromMs: no stream.
    int StreamFromMs = -1;
    int StreamForMs = -1;
    // Take the wire time of 19200 baud: the answer starts after the
    // request's own wire time and goes out one character every 0.52 ms.
    bool Pace = false;
};

// Bytes to send at a time, or the hang-up.
struct Output {
    Clock::time_point Due;
    std::string Bytes;
    bool HangUp = false;
};

class Unit
{
  public:
    explicit Unit(Options options = {});

    // Takes bytes received at `now`; appends to `out` what to send.
    void Receive(std::string_view bytes, Clock::time_point now, std::vector<Output>& out);
    void PressButton(Clock::time_point now);
    bool ButtonPressed(Clock::time_point now) const;

    // The device memory; erased (all 0xFFFF) at the start.
    ImageWords Memory;
    // Every complete line received, without its line end, and when its
    // line end came.
    std::vector<std::string> Requests;
    std::vector<Clock::time_point> RequestTimes;
    // What the unit answered, framed lines without line end, in order.
    std::vector<std::string> Replies;
    // How many replies went out damaged (CorruptPercent).
    int DamagedReplies = 0;
    const Options& Settings() const { return Opt; }
    // When the first request came, if one did.
    std::optional<Clock::time_point> FirstRequestAt() const { return FirstRequest; }

  private:
    void HandleLine(const std::string& line, std::string_view lineEnd, Clock::time_point now, std::vector<Output>& out);
    std::optional<std::string> Answer(std::string_view body);
    void Send(const std::string& text, std::string_view requestText, std::string_view lineEnd, size_t requestLength,
              Clock::time_point now, std::vector<Output>& out);
    bool Applies(int count) const { return count < 0 || ReplyCount < count; }
    void Damage(std::string& reply);
    void SendTrailers(const std::string& text, Clock::time_point after, std::vector<Output>& out);
    std::string NoiseBytes(int count);

    Options Opt;
    std::string Line;
    bool SkipLineFeed = false;
    std::optional<Clock::time_point> ButtonAt;
    std::optional<Clock::time_point> FirstRequest;
    int Answered = 0;
    int ReplyCount = 0;
    bool HungUp = false;
    std::string PreviousReply;
    // When the last byte made so far goes out; a hang-up waits for it.
    Clock::time_point LastDue{};
    std::minstd_rand Random;
};

} // namespace Zqt52

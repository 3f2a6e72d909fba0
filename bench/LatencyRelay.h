// The latency relay (latency_relay) as the transfer benchmarks use it: the
// latencies it is run with and what its trace says a transfer waited for.
#pragma once

#include <string>
#include <vector>

namespace Bench
{

// A latency the relay holds each chunk of the unit for, drawn evenly from
// [MinUs, MaxUs].
struct RelayLatency {
    const char* Name; // the case's mode, e.g. "latency-16ms"
    long MinUs;
    long MaxUs;
    // The relay holding nothing: what its own pseudo-terminal hop costs a
    // transfer (its wall time less the direct one's and less what the
    // relay's trace counts as held), which the floors of the cases after it
    // take in. No goal of its own.
    bool OwnCost = false;
};
// The relay's own cost first, then a USB serial adapter's default latency
// timer, anything up to it, and the timer at its least.
inline constexpr RelayLatency RelayLatencies[] = {
    {"relay-0ms", 0, 0, true},
    {"latency-16ms", 16000, 16000},
    {"latency-0-16ms", 0, 16000},
    {"latency-1ms", 1000, 1000},
};
// How a transfer benchmark reaches the unit: directly, prompt or pacing the
// line at 19200 baud, or prompt through the relay at each of its latencies.
struct UnitMode {
    std::string Name; // "prompt", "paced-19200" or the relay latency's name
    bool Paced = false;
    const RelayLatency* Relay = nullptr;
};
std::vector<UnitMode> UnitModes();

// The seed of the relay's random latencies: the same sequence every run.
inline constexpr const char* RelaySeed = "24";

// The latency the relay added to one clean transfer, in milliseconds,
// from its trace lines ("<" a request's end, "> HOLD_US PASSED_US" a chunk
// passed on): for each exchange, how long the last chunk passed on before
// the next request was held, from its arrival to its passing on, since the
// reply is complete only then. A relay that passes a chunk on later than it
// meant has applied that much more latency. Every exchange counts, the
// opening identify request's too: no answer to it is evaluated, but its
// reply wait starts only once the exchange has ended with the reply.
struct RelayHolds {
    double AppliedMs = 0;
    // Of AppliedMs, the time the relay passed chunks on later than meant
    // (waking late).
    double LateMs = 0;
};
RelayHolds HoldsOf(const std::vector<std::string>& trace);

} // namespace Bench

#include "LatencyRelay.h"

#include <cstdlib>

namespace Bench
{

std::vector<UnitMode> UnitModes()
{
    std::vector<UnitMode> modes{{"prompt", false, nullptr}, {"paced-19200", true, nullptr}};
    for (const RelayLatency& latency : RelayLatencies)
        modes.push_back({latency.Name, false, &latency});
    return modes;
}

RelayHolds HoldsOf(const std::vector<std::string>& trace)
{
    long long appliedUs = 0, lateUs = 0;
    long long lastHoldUs = 0, lastPassedUs = 0;
    auto closeExchange = [&] {
        appliedUs += lastPassedUs;
        lateUs += lastPassedUs - lastHoldUs;
        lastHoldUs = lastPassedUs = 0;
    };
    bool requested = false;
    for (const std::string& line : trace) {
        if (line == "<") {
            closeExchange();
            requested = true;
        } else if (line.rfind("> ", 0) == 0 && requested) {
            char* end = nullptr;
            lastHoldUs = std::strtoll(line.c_str() + 2, &end, 10);
            lastPassedUs = std::strtoll(end, nullptr, 10);
        }
    }
    closeExchange();
    return {double(appliedUs) / 1000, double(lateUs) / 1000};
}

} // namespace Bench

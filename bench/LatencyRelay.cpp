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
    long long evaluatedUs = 0, allUs = 0, lateUs = 0;
    long long lastHoldUs = 0, lastPassedUs = 0;
    int exchange = 0;
    auto closeExchange = [&] {
        allUs += lastPassedUs;
        if (exchange > 1) {
            evaluatedUs += lastPassedUs;
            lateUs += lastPassedUs - lastHoldUs;
        }
        lastHoldUs = lastPassedUs = 0;
    };
    for (const std::string& line : trace) {
        if (line == "<") {
            closeExchange();
            ++exchange;
        } else if (line.rfind("> ", 0) == 0 && exchange > 0) {
            char* end = nullptr;
            lastHoldUs = std::strtoll(line.c_str() + 2, &end, 10);
            lastPassedUs = std::strtoll(end, nullptr, 10);
        }
    }
    closeExchange();
    return {double(evaluatedUs) / 1000, double(allUs) / 1000, double(lateUs) / 1000};
}

} // namespace Bench

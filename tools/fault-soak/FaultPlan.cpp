#include "FaultPlan.h"

#include <csignal>
#include <cstring>

#include "core/model/ParameterCatalogue.h"
#include "core/model/SetupImage.h"
#include "core/wire/LinkFormat.h"

namespace Soak
{
namespace
{

int Between(std::mt19937_64& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::string RandomDescription(std::mt19937_64& random)
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -/,.";
    std::string text = "Site ";
    const int length = Between(random, 1, 40);
    for (int i = 0; i < length; ++i)
        text += Letters[Between(random, 0, int(sizeof Letters) - 2)];
    return text;
}

std::string SavedDescription(int k)
{
    return "Saved project " + std::to_string(k + 1);
}

} // namespace

std::string_view FaultName(Fault fault)
{
    static constexpr std::array<std::string_view, FaultCount> Names = {
        "clean",       "silence",        "byte-damage", "heavy-damage", "split",  "joined", "noise",
        "checksum",    "changed-word",   "hang-up",     "late-button",  "slow",   "echo",   "lone-cr",
        "trail-noise", "trail-noise-cr", "other-block", "stale",        "stream", "close",  "cli-close"};
    return Names[size_t(fault)];
}

ImageWords RandomImage(std::mt19937_64& random, std::string_view description)
{
    const Catalogue& catalogue = BuiltInCatalogue();
    ImageWords image = DefaultImage(catalogue);
    for (const Setting& setting : catalogue)
        StoreChoice(setting, Between(random, 0, int(setting.Choices.size()) - 1), image);
    for (int relay = 0; relay < RelayCount; ++relay) {
        uint16_t& word = image[size_t(RelayWord(relay))];
        word = uint16_t((word & FunctionMask) | (Between(random, 0, 0x3FF) << 6));
    }
    // Words 20 to 95 hold no setting list, except the calibration words 30
    // and 31 (left at their defaults, so that the settings stay valid).
    for (int i = 20; i < DescriptionFirstWord; ++i)
        if (i != DynEnbWord && i != CalibrateWord && Between(random, 0, 3) != 0)
            image[size_t(i)] = uint16_t(Between(random, 0, 0xFFFF));
    SetDescription(image, description);
    return image;
}

ImageWords SavedProject(int k)
{
    std::mt19937_64 random(uint64_t(1000 + k));
    return RandomImage(random, SavedDescription(k));
}

Plan MakePlan(uint64_t seed, int number)
{
    std::mt19937_64 random(seed * 0x9E3779B97F4A7C15ull + uint64_t(number));
    Plan plan;
    plan.Number = number;
    plan.Write = Between(random, 0, 1) == 1;
    do
        plan.Kind = Fault(Between(random, 0, FaultCount - 1));
    while (!plan.Write &&
           (plan.Kind == Fault::ChangedWord || plan.Kind == Fault::Close || plan.Kind == Fault::CliClose));

    // The device holds a saved project as it is, one with the same
    // description but other data, or a project of its own; a Write writes
    // another such image over it.
    auto image = [&] {
        const int k = Between(random, 0, 2 * SavedProjectCount);
        if (k < SavedProjectCount)
            return SavedProject(k);
        if (k < 2 * SavedProjectCount)
            return RandomImage(random, SavedDescription(k - SavedProjectCount));
        return RandomImage(random, RandomDescription(random));
    };
    plan.Device = image();
    plan.Image = plan.Write ? image() : plan.Device;

    Zqt52::Options& unit = plan.Unit;
    unit.Seed = unsigned(random() & 0x7FFFFFFF);
    const auto block = [&] { return Wire::BlockAddress(Between(random, 0, Wire::BlockCount - 1)); };
    std::string& detail = plan.Detail;
    switch (plan.Kind) {
    case Fault::Clean:
    case Fault::Count:
        break;
    case Fault::Silence:
        if (plan.Write && Between(random, 0, 1) == 0) {
            unit.SilentWriteFrom = block();
            detail = "write from " + Wire::HexByte(unsigned(unit.SilentWriteFrom));
        } else {
            unit.SilentReadFrom = block();
            detail = "read from " + Wire::HexByte(unsigned(unit.SilentReadFrom));
        }
        break;
    case Fault::ByteDamage:
    case Fault::HeavyDamage:
        unit.CorruptPercent = Between(random, 5, 40);
        unit.CorruptBytes = plan.Kind == Fault::ByteDamage ? 1 : Between(random, 2, 8);
        detail = std::to_string(unit.CorruptPercent) + "% x" + std::to_string(unit.CorruptBytes);
        break;
    case Fault::Split:
        unit.SplitPiece = Between(random, 1, 12);
        unit.SplitGapMs = Between(random, 0, 3);
        detail = std::to_string(unit.SplitPiece) + " bytes, " + std::to_string(unit.SplitGapMs) + " ms";
        break;
    case Fault::Joined:
        unit.Double = true;
        break;
    case Fault::Noise:
        unit.Noise = Between(random, 1, 30);
        detail = std::to_string(unit.Noise) + " replies";
        break;
    case Fault::Checksum:
        if (Between(random, 0, 1) == 0) {
            unit.BadChecksum = Between(random, 1, 20);
            detail = "wrong on " + std::to_string(unit.BadChecksum);
        } else {
            unit.LowerChecksum = Between(random, 1, 20);
            detail = "lower case on " + std::to_string(unit.LowerChecksum);
        }
        break;
    case Fault::ChangedWord:
        for (int n = Between(random, 1, 3); n > 0; --n) {
            const int word = Between(random, 0, ImageSize - 1);
            unit.ChangedWords[word] = std::nullopt;
            detail += (detail.empty() ? "word " : ", ") + std::to_string(word);
        }
        break;
    case Fault::HangUp:
        // Identification takes a few requests, then 16 blocks (32 for a
        // Write).
        unit.HangUpAfter = Between(random, 0, plan.Write ? 36 : 20);
        detail = "after " + std::to_string(unit.HangUpAfter);
        break;
    case Fault::LateButton:
        unit.ButtonAfterMs = Between(random, 50, 4500);
        detail = std::to_string(unit.ButtonAfterMs) + " ms";
        break;
    case Fault::Echo:
        unit.Echo = true;
        break;
    case Fault::LoneCr:
    case Fault::TrailNoise:
    case Fault::TrailNoiseCr:
    case Fault::OtherBlock:
    case Fault::Stale: {
        static constexpr Zqt52::TrailerKind Kinds[] = {Zqt52::TrailerKind::LoneCr, Zqt52::TrailerKind::Noise,
                                                       Zqt52::TrailerKind::NoiseCr, Zqt52::TrailerKind::OtherBlock,
                                                       Zqt52::TrailerKind::Stale};
        // Behind one to four replies (an identification takes a few, then
        // 16 or 32 blocks), each at a moment inside the 50 ms of pauses
        // that follow an accepted reply.
        for (int n = Between(random, 1, 4); n > 0; --n) {
            Zqt52::Trailer trailer;
            trailer.Kind = Kinds[int(plan.Kind) - int(Fault::LoneCr)];
            trailer.Reply = Between(random, 0, plan.Write ? 34 : 18);
            trailer.DelayMs = Between(random, 1, 48);
            unit.Trailers.push_back(trailer);
            detail += (detail.empty() ? "" : ", ") + std::string("reply ") + std::to_string(trailer.Reply) + " +" +
                      std::to_string(trailer.DelayMs) + " ms";
        }
        break;
    }
    case Fault::Stream:
        unit.StreamFromMs = Between(random, 0, 3000);
        unit.StreamForMs = Between(random, 0, 3) == 0 ? -1 : Between(random, 50, 2000);
        detail = "from " + std::to_string(unit.StreamFromMs) + " ms for " +
                 (unit.StreamForMs < 0 ? std::string("ever") : std::to_string(unit.StreamForMs) + " ms");
        break;
    case Fault::Close: {
        static constexpr int Signals[] = {0, SIGTERM, SIGHUP, SIGINT};
        plan.CloseSignal = Signals[Between(random, 0, 3)];
        // Identification about 100 ms, the write phase about 800, the verify
        // as long again.
        plan.CloseAtMs = Between(random, 0, 1800);
        detail = std::string(plan.CloseSignal == 0 ? "window" : strsignal(plan.CloseSignal)) + " at " +
                 std::to_string(plan.CloseAtMs) + " ms";
        break;
    }
    case Fault::CliClose: {
        static constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};
        plan.CloseSignal = Signals[Between(random, 0, 2)];
        // The as-found read's two identification and 16 read requests, then
        // two identification, 16 write and 16 verify requests: any moment
        // from the first to the last but one.
        plan.CloseAtRequest = Between(random, 1, (2 + Wire::BlockCount) + 2 + 2 * Wire::BlockCount - 1);
        detail = std::string(strsignal(plan.CloseSignal)) + " at request " + std::to_string(plan.CloseAtRequest);
        break;
    }
    case Fault::Slow:
        unit.ReplyDelayMs = Between(random, 20, 350);
        detail = std::to_string(unit.ReplyDelayMs) + " ms";
        break;
    }
    return plan;
}

} // namespace Soak

// Shared by the harnesses: a deterministic stream of choices drawn from the
// input itself, so that a saved crash input replays the same pieces and
// damages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Fuzz
{

// FNV-1a of the input, the seed of its choices.
inline uint64_t Hash(std::string_view bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (const char c : bytes) {
        h ^= uint8_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

// splitmix64: small, fast and good enough to spread the choices.
class Choices
{
  public:
    explicit Choices(uint64_t seed) : State(seed) {}
    uint64_t Next()
    {
        uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. bound-1 (bound > 0).
    size_t Below(size_t bound) { return size_t(Next() % bound); }

  private:
    uint64_t State;
};

// Cuts bytes into pieces of 1 to maxPiece bytes, as a driver or a disk may
// hand them over.
inline std::vector<std::string_view> Pieces(std::string_view bytes, Choices& choices, size_t maxPiece)
{
    std::vector<std::string_view> pieces;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = 1 + choices.Below(maxPiece);
        pieces.push_back(bytes.substr(at, length));
        at += pieces.back().size();
    }
    return pieces;
}

} // namespace Fuzz

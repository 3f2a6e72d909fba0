// The 128-word parameter image shared with the device and the project files.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int ImageSize = 128;
inline constexpr uint16_t ErasedWord = 0xFFFF;
using ImageWords = std::array<uint16_t, ImageSize>;

// Layout of the parameter image and its description field. No Qt.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"

// The words of the calibration boxes: CalibrationMarker is the only value
// that counts as on in them, any other reads as off.
inline constexpr uint16_t CalibrationMarker = 0xA55A;
inline constexpr int CalibrateWord = 31; // the Calibrate box
inline constexpr int DynEnbWord = 30;    // the Dynamic enable box
inline constexpr int DescriptionFirstWord = 96;
inline constexpr int DescriptionBytes = 64;
// The field holds a length byte and at most this many characters.
inline constexpr int MaxDescriptionLength = 63;

// The default image: header words 0 and 1, word 31 (calibration off), word
// 80, an empty description, the code of every setting's default choice
// (relay words without check-box bits), erased elsewhere.
ImageWords DefaultImage(const Catalogue& catalogue);
// The same from the built-in catalogue.
ImageWords DefaultImage();

// Byte k (0..63) of the description field: the high byte of word
// 96 + k/2 when k is even, its low byte when k is odd.
uint8_t DescriptionByte(const ImageWords& image, int k);
void SetDescriptionByte(ImageWords& image, int k, uint8_t value);

// The description held in the field (Windows-1252 bytes): bytes 1..L when
// the length byte L is 1..maxLength, otherwise empty.
std::string DescriptionOf(const ImageWords& image, int maxLength = MaxDescriptionLength);
// Packs a description into the field: length byte, characters, 0xFF filler.
// Text beyond 63 bytes is not written.
void SetDescription(ImageWords& image, std::string_view bytes);

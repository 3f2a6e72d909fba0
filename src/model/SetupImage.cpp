/*
 * Builds the default setup image and keeps a length-prefixed description in its 16-bit words.
 * Reading and writing the text both go through the byte accessors, which alone settle the byte
 * order.
 */
#include "model/SetupImage.h"

ImageWords DefaultImage()
{
    ImageWords image;
    image.fill(ErasedWord);
    image[96] = 0x00FF;
    image[31] = 0;
    image[80] = 0x0020;
    image[0] = 22;
    image[1] = 1;
    // Default choices: 400 VAC, limits OFF, 50 Hz, relays None with timers
    // 1 s / 5 s / 2 s.
    const uint16_t settings[18] = {400, 1000, 0, 0, 0, 50, 0, 0, 0, 0, 0, 100, 500, 200, 0, 100, 500, 200};
    // Fills words 2 to 19; the words not set here stay ErasedWord.
    for (int i = 0; i < 18; ++i)
        image[2 + i] = settings[i];
    return image;
}

uint8_t DescriptionByte(const ImageWords& image, int k)
{
    // High byte first: k = 3 is the low byte of the second description word.
    const uint16_t word = image[DescriptionFirstWord + k / 2];
    return (k % 2 == 0) ? uint8_t(word >> 8) : uint8_t(word & 0xFF);
}

void SetDescriptionByte(ImageWords& image, int k, uint8_t value)
{
    uint16_t& word = image[DescriptionFirstWord + k / 2];
    if (k % 2 == 0)
        word = uint16_t((word & 0x00FF) | (value << 8));
    else
        word = uint16_t((word & 0xFF00) | value);
}

std::string DescriptionOf(const ImageWords& image, int maxLength)
{
    const int length = DescriptionByte(image, 0);
    // A zero length or one over either limit gives an empty text.
    if (length < 1 || length > maxLength || length > MaxDescriptionLength)
        return {};
    std::string text;
    for (int k = 1; k <= length; ++k)
        text.push_back(char(DescriptionByte(image, k)));
    return text;
}

void SetDescription(ImageWords& image, std::string_view bytes)
{
    const int length = int(std::min<size_t>(bytes.size(), MaxDescriptionLength));
    SetDescriptionByte(image, 0, uint8_t(length));
    // Bytes behind the text become 0xFF, so no earlier, longer description shows through.
    for (int k = 1; k < DescriptionBytes; ++k)
        SetDescriptionByte(image, k, k <= length ? uint8_t(bytes[size_t(k - 1)]) : 0xFF);
}

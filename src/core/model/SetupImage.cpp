#include "core/model/SetupImage.h"

ImageWords DefaultImage(const Catalogue& catalogue)
{
    ImageWords image;
    image.fill(ErasedWord);
    image[96] = 0x00FF;
    image[CalibrateWord] = 0;
    image[80] = 0x0020;
    image[0] = 22;
    image[1] = 1;
    for (const Setting& setting : catalogue) {
        const int choice = FindChoiceText(setting, setting.Default);
        if (choice < 0)
            continue;
        // A relay word takes the function code alone: no boxes checked.
        if (setting.Kind == SettingKind::RelayFunction)
            image[size_t(setting.Word)] = 0;
        StoreChoice(setting, choice, image);
    }
    return image;
}

ImageWords DefaultImage()
{
    return DefaultImage(BuiltInCatalogue());
}

uint8_t DescriptionByte(const ImageWords& image, int k)
{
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
    for (int k = 1; k < DescriptionBytes; ++k)
        SetDescriptionByte(image, k, k <= length ? uint8_t(bytes[size_t(k - 1)]) : 0xFF);
}

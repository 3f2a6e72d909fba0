/*
 * Holds the table that ties each setting to its image word, its choices and its default, and
 * translates between choices and stored words. The table is built once; a localized copy differs
 * from it only in the decimal separators of its texts. Reading goes from image word to choice
 * index, writing from index to word, and both treat the three kinds of setting alike, so that a
 * stored choice is found again.
 */
#include "core/model/ParameterCatalogue.h"

namespace
{

using Choices = std::vector<Choice>;

// Three choices share each code, so only the factor tells them apart. It is the displayed voltage
// in thousandths of the code: 230 * 957 / 1000 is about 220, and 400 * 1038 / 1000 about 415.
const Choices VoltNomChoices = {
    {u"220 VAC", 230, 957}, {u"230 VAC", 230, 1000}, {u"240 VAC", 230, 1043},
    {u"380 VAC", 400, 950}, {u"400 VAC", 400, 1000}, {u"415 VAC", 400, 1038},
};
// The sign stands in the text only; the minimum and maximum lists store the same positive numbers,
// and OFF is 0.
const Choices VoltMinChoices = {
    {u"-3 %", 3}, {u"-4 %", 4}, {u"-5 %", 5}, {u"-7 %", 7}, {u"-10 %", 10}, {u"-15 %", 15}, {u"OFF", 0},
};
const Choices VoltMaxChoices = {
    {u"+3 %", 3}, {u"+4 %", 4}, {u"+5 %", 5}, {u"+7 %", 7}, {u"+10 %", 10}, {u"+15 %", 15}, {u"OFF", 0},
};
const Choices VoltAsymChoices = {
    {u"3 %", 3}, {u"4 %", 4}, {u"5 %", 5}, {u"7 %", 7}, {u"10 %", 10}, {u"OFF", 0},
};
const Choices FreqNomChoices = {
    {u"50..60 Hz", 55},
    {u"50 Hz", 50},
    {u"60 Hz", 60},
};
// Stored in tenths of a hertz, so "-0.2 Hz" is 2 and "-5 Hz" is 50, unlike the nominal frequency,
// which is in whole hertz.
const Choices FreqMinChoices = {
    {u"-0.2 Hz", 2}, {u"-0.3 Hz", 3}, {u"-0.5 Hz", 5}, {u"-1 Hz", 10},
    {u"-2 Hz", 20},  {u"-3 Hz", 30},  {u"-5 Hz", 50},  {u"OFF", 0},
};
const Choices FreqMaxChoices = {
    {u"+0.2 Hz", 2}, {u"+0.3 Hz", 3}, {u"+0.5 Hz", 5}, {u"+1 Hz", 10},
    {u"+2 Hz", 20},  {u"+3 Hz", 30},  {u"+5 Hz", 50},  {u"OFF", 0},
};
const Choices FreqDfDtChoices = {
    {u"0.5 Hz / S", 5}, {u"1.0 Hz / S", 10}, {u"1.5 Hz / S", 15}, {u"2 Hz / S", 20}, {u"3 Hz / S", 30}, {u"OFF", 0},
};
const Choices PhShiftChoices = {
    {u"5 deg.", 5}, {u"10 deg.", 10}, {u"15 deg.", 15}, {u"20 deg.", 20}, {u"30 deg.", 30}, {u"OFF", 0},
};
// Each function but None is a bit of its own, and the code shares its word with other bits.
const Choices FunctionChoices = {
    {u"None", 0}, {u"Enable", 1}, {u"Auto", 2}, {u"Latch", 4}, {u"Reset", 8},
};
// Times in hundredths of a second.
const Choices ReactionChoices = {
    {u"0.1 Sec.", 10}, {u"0.2 Sec.", 20}, {u"0.3 Sec.", 30}, {u"0.5 Sec.", 50}, {u"0.7 Sec.", 70},  {u"1 Sec.", 100},
    {u"2 Sec.", 200},  {u"3 Sec.", 300},  {u"5 Sec.", 500},  {u"7 Sec.", 700},  {u"10 Sec.", 1000},
};
// "10 Sec." stands twice in the device's own list; both items store 1000.
const Choices HoldChoices = {
    {u"1 Sec.", 100},   {u"2 Sec.", 200},   {u"3 Sec.", 300},   {u"5 Sec.", 500},
    {u"7 Sec.", 700},   {u"10 Sec.", 1000}, {u"10 Sec.", 1000}, {u"20 Sec.", 2000},
    {u"30 Sec.", 3000}, {u"45 Sec.", 4500}, {u"1 Min.", 6000},  {u"2 Min.", 12000},
    {u"3 Min.", 18000}, {u"5 Min.", 30000}, {u"7 Min.", 42000}, {u"10 Min.", 60000},
};
const Choices StartChoices = {
    {u"1 Sec.", 100}, {u"2 Sec.", 200}, {u"3 Sec.", 300}, {u"5 Sec.", 500}, {u"7 Sec.", 700}, {u"10 Sec.", 1000},
};

// The nominal voltage fills words 2 and 3, code then factor, which is why the next setting starts
// at 4. Each default must match a text in its own list of choices, or a search for it finds
// nothing.
Catalogue Build()
{
    using K = SettingKind;
    return Catalogue{{
        {"CmbBoxVoltNom", 2, K::NominalVoltage, VoltNomChoices, u"400 VAC", u"Voltage", u"Nominal"},
        {"CmbBoxVoltMin", 4, K::Word, VoltMinChoices, u"OFF", u"Voltage", u"Min. limit"},
        {"CmbBoxVoltMax", 5, K::Word, VoltMaxChoices, u"OFF", u"Voltage", u"Max. limit"},
        {"CmbBoxVoltAsym", 6, K::Word, VoltAsymChoices, u"OFF", u"Voltage", u"Asymmetry"},
        {"CmbBoxFreqNom", 7, K::Word, FreqNomChoices, u"50 Hz", u"Frequency", u"Nominal"},
        {"CmbBoxFreqMin", 8, K::Word, FreqMinChoices, u"OFF", u"Frequency", u"Min. limit"},
        {"CmbBoxFreqMax", 9, K::Word, FreqMaxChoices, u"OFF", u"Frequency", u"Max. limit"},
        {"CmbBoxFreqDfDt", 10, K::Word, FreqDfDtChoices, u"OFF", u"Frequency", u"df / dt"},
        {"CmbBoxPhShift", 11, K::Word, PhShiftChoices, u"OFF", u"Frequency", u"Phase shift"},
        {"CmbBoxRel1Fnc", 12, K::RelayFunction, FunctionChoices, u"None", u"", u"Control 1 Function"},
        {"CmbBoxRel1TimeReact", 13, K::Word, ReactionChoices, u"1 Sec.", u"Timer", u"Reaction"},
        {"CmbBoxRel1TimeHold", 14, K::Word, HoldChoices, u"5 Sec.", u"Timer", u"Hold"},
        {"CmbBoxRel1TimeStart", 15, K::Word, StartChoices, u"2 Sec.", u"Timer", u"Start"},
        {"CmbBoxRel2Fnc", 16, K::RelayFunction, FunctionChoices, u"None", u"", u"Control 2 Function"},
        {"CmbBoxRel2TimeReact", 17, K::Word, ReactionChoices, u"1 Sec.", u"Timer", u"Reaction"},
        {"CmbBoxRel2TimeHold", 18, K::Word, HoldChoices, u"5 Sec.", u"Timer", u"Hold"},
        {"CmbBoxRel2TimeStart", 19, K::Word, StartChoices, u"2 Sec.", u"Timer", u"Start"},
    }};
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Letter case of ASCII and Latin-1 letters; the choice texts use no others.
char16_t Fold(char16_t c)
{
    // 0xD7 is the multiplication sign, which sits among the Latin-1 capitals but has no lower
    // case.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 0x20);
    return c;
}

} // namespace

const Catalogue& BuiltInCatalogue()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const Catalogue catalogue = Build();
    return catalogue;
}

// Replaces the first point only, and only between two digits: with a comma "-0.2 Hz" becomes "-0,2
// Hz", while "50..60 Hz" and "1 Sec." stay as they are.
std::u16string LocalizeDecimalPoint(std::u16string_view text, std::u16string_view separator)
{
    std::u16string result(text);
    const size_t p = text.find(u'.');
    // Makes sure that a character stands on both sides before they are read below.
    if (p == std::u16string_view::npos || p == 0 || p + 1 >= text.size())
        return result;
    if (IsDigit(text[p - 1]) && IsDigit(text[p + 1]))
        result.replace(p, 1, separator);
    return result;
}

Catalogue LocalizedCatalogue(std::u16string_view separator)
{
    Catalogue catalogue = BuiltInCatalogue();
    for (Setting& setting : catalogue) {
        // The default gets the same change as the choices, so it still matches one of them.
        setting.Default = LocalizeDecimalPoint(setting.Default, separator);
        for (Choice& choice : setting.Choices)
            choice.Text = LocalizeDecimalPoint(choice.Text, separator);
    }
    return catalogue;
}

bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

// Gives the first match or -1. For the hold time "10 Sec." that is index 5, never its twin at 6.
int FindChoiceText(const Setting& setting, std::u16string_view text)
{
    for (size_t i = 0; i < setting.Choices.size(); ++i)
        if (SameTextIgnoringCase(setting.Choices[i].Text, text))
            return int(i);
    return -1;
}

// Gives the first choice that fits the stored word, or -1 when none does, as for a hold time of
// 1500.
int ChoiceOfImage(const Setting& setting, const ImageWords& image)
{
    const uint16_t word = image[size_t(setting.Word)];
    for (size_t i = 0; i < setting.Choices.size(); ++i) {
        const Choice& choice = setting.Choices[i];
        switch (setting.Kind) {
        case SettingKind::Word:
            if (choice.Code == word)
                return int(i);
            break;
        case SettingKind::NominalVoltage:
            // Both words must fit: 230 with 1000 is "230 VAC", but 230 with 990 is no choice.
            if (choice.Code == word && choice.Factor == image[size_t(setting.Word + 1)])
                return int(i);
            break;
        case SettingKind::RelayFunction:
            // Bits outside the mask are ignored, so they cannot hide the function.
            if (choice.Code == (word & FunctionMask))
                return int(i);
            break;
        }
    }
    return -1;
}

// The index must be valid, since it is not checked here; a -1 from the searches above has to be
// caught by the caller.
void StoreChoice(const Setting& setting, int choice, ImageWords& image)
{
    const Choice& c = setting.Choices[size_t(choice)];
    uint16_t& word = image[size_t(setting.Word)];
    switch (setting.Kind) {
    case SettingKind::Word:
        word = c.Code;
        break;
    case SettingKind::NominalVoltage:
        word = c.Code;
        image[size_t(setting.Word + 1)] = c.Factor;
        break;
    case SettingKind::RelayFunction:
        // Only the function bits are replaced; writing the bare code would clear the others in the
        // word.
        word = uint16_t((word & ~FunctionMask) | c.Code);
        break;
    }
}

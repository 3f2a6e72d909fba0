// The parameter catalogue: every setting the program edits, its choices in
// display order with their codes, its default and the image word that holds
// it. Constant data; only the decimal points of the texts are adapted to the
// user's separator once at start-up. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/ImageWords.h"
#include "core/wire/LinkFormat.h"

// The 17 setting lists, in the order in which they are filled, defaulted,
// blanked and decoded. Their image words rise with the order (2, 4..19).
enum SettingId : int {
    VoltNom,
    VoltMin,
    VoltMax,
    VoltAsym,
    FreqNom,
    FreqMin,
    FreqMax,
    FreqDfDt,
    PhShift,
    Rel1Fnc,
    Rel1TimeReact,
    Rel1TimeHold,
    Rel1TimeStart,
    Rel2Fnc,
    Rel2TimeReact,
    Rel2TimeHold,
    Rel2TimeStart,
    SettingCount
};
inline constexpr int MasterSettingCount = PhShift + 1;

enum class SettingKind {
    Word,           // the code is the whole word
    NominalVoltage, // base voltage in the word, factor in the next word
    RelayFunction,  // the code is bits 0..5 of the relay word
};

struct Choice {
    std::u16string Text;
    uint16_t Code = 0;   // the word's value (the base voltage for VoltNom)
    uint16_t Factor = 0; // VoltNom only: per mille of the base, next word
};

struct Setting {
    std::string_view Control; // the list's object name
    int Word = 0;
    SettingKind Kind = SettingKind::Word;
    std::vector<Choice> Choices;
    std::u16string Default;
    // Where the window shows it: the group label it stands under ("Voltage";
    // empty for none) and its own label ("Min. limit").
    std::u16string_view Group;
    std::u16string_view Caption;
};

using Catalogue = std::array<Setting, SettingCount>;

// The catalogue as built into the program, decimal points as ".".
const Catalogue& BuiltInCatalogue();

// The ten check boxes of a relay, in the bit order of the relay word
// (bit 6 .. bit 15).
enum RelayBox : int {
    BoxVoltMin,
    BoxVoltMax,
    BoxAsym,
    BoxNeutrDet,
    BoxFreqMin,
    BoxFreqMax,
    BoxFreqDfDt,
    BoxPhShift,
    BoxPhSeqNorm,
    BoxPhSeqRev,
    RelayBoxCount
};
inline constexpr int RelayCount = 2;

// A relay check box as the page shows it: the end of its object name after
// "ChkBoxRel1" / "ChkBoxRel2", its group label and its caption.
struct RelayBoxLabel {
    std::string_view Name;
    std::u16string_view Group;
    std::u16string_view Caption;
};
inline constexpr std::array<RelayBoxLabel, RelayBoxCount> RelayBoxLabels = {{
    {"VoltMin", u"Voltage", u"Min. limit"},
    {"VoltMax", u"Voltage", u"Max. limit"},
    {"Asym", u"Voltage", u"Asymmetry"},
    {"NeutrDet", u"Voltage", u"Neutral detect"},
    {"FreqMin", u"Frequency", u"Min. limit"},
    {"FreqMax", u"Frequency", u"Max. limit"},
    {"FreqDfDt", u"Frequency", u"df / dt"},
    {"PhShift", u"Frequency", u"Phase shift"},
    {"PhSeqNorm", u"Phase sequence", u"Normal"},
    {"PhSeqRev", u"Phase sequence", u"Revers"},
}};
inline constexpr uint16_t FunctionMask = 0x003F;
constexpr uint16_t RelayBoxMask(int box)
{
    return uint16_t(1u << (6 + box));
}
// The function list of relay 0 or 1; its timer lists follow it.
constexpr SettingId RelayFunctionSetting(int relay)
{
    return SettingId(Rel1Fnc + 4 * relay);
}
// Word 12 for relay 0, word 16 for relay 1.
constexpr int RelayWord(int relay)
{
    return 12 + 4 * relay;
}

// The serial ports the port list offers, in order: the line's port names.
using Wire::PortNames;

// Replaces the first "." of a text by the separator when it stands between
// two digits; any other text comes back unchanged.
std::u16string LocalizeDecimalPoint(std::u16string_view text, std::u16string_view separator);
// The catalogue with every default and choice text localized.
Catalogue LocalizedCatalogue(std::u16string_view separator);

// Equal when they differ at most in letter case.
bool SameTextIgnoringCase(std::u16string_view a, std::u16string_view b);
// The first choice whose text equals the text, letter case ignored; -1 when
// none does.
int FindChoiceText(const Setting& setting, std::u16string_view text);
// The first choice whose code is the one the image holds for the setting
// (both words for VoltNom, the low six bits for a relay function); -1 when
// none matches.
int ChoiceOfImage(const Setting& setting, const ImageWords& image);
// Stores the code(s) of a choice into the image; a relay function keeps
// bits 6..15 of its word.
void StoreChoice(const Setting& setting, int choice, ImageWords& image);

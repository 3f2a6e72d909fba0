// The parameter image by name, as the window shows it: every setting with
// its page, group and caption, the image words and bits that hold it and
// the text of its value in an image; the words no setting covers, by
// address. On it, the differences of two images and the settings an image
// holds that may not be written or saved, in the order of the window's
// pages. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"

// The pages of the window, in the order of their tabs.
enum class SettingPage : int { Master, Relay1, Relay2, Data };
// "Master", "Relay 1", "Relay 2", "Data": the tab texts as the user reads
// them.
std::u16string_view PageName(SettingPage page);

enum class NamedKind {
    List,        // one of the 17 setting lists
    RelayBox,    // one of the ten check boxes of a relay
    Calibrate,   // ChkBoxCalibrate, word 31
    DynEnb,      // ChkBoxDynEnb, word 30
    Description, // the description field, words 96..127
    Word,        // a word no setting covers
};

struct NamedSetting {
    NamedKind Kind = NamedKind::Word;
    SettingPage Page = SettingPage::Data;
    std::u16string Group;          // empty when it stands under no group label
    std::u16string Caption;        // "Min. limit"; "word 0x25" for a word
    std::string Control;           // the control's object name; empty for a word
    SettingId List = SettingCount; // List: which list
    int Relay = -1;                // RelayBox: relay 0 or 1
    RelayBox Box = RelayBoxCount;  // RelayBox: which box
    int Word = 0;                  // the first image word that holds it
    int Words = 1;                 // how many words from Word on
    uint16_t Mask = 0xFFFF;        // its bits in each of those words

    // "Relay 1 / Voltage / Min. limit", "Master / Calibrate", "word 0x25".
    std::u16string Name() const;
    // Whether the two images differ in the setting's bits.
    bool Differs(const ImageWords& a, const ImageWords& b) const;
};

// A setting with its value in each of two images.
struct SettingDifference {
    NamedSetting Setting;
    std::u16string First;
    std::u16string Second;
};

// A setting with its value in one image.
struct SettingValue {
    NamedSetting Setting;
    std::u16string Value;
};

class ImageNames
{
  public:
    // The settings with the choice texts of `catalogue` (as the lists show
    // them, decimal points localized). With `calibration` words 31 and 30
    // are the Calibrate and Dynamic enable boxes, without it they are words
    // no setting covers, as where the window does not show the boxes.
    explicit ImageNames(const Catalogue& catalogue, bool calibration = false);

    // The description, the Master page, Relay 1 and Relay 2, each page in
    // the order of its controls, then the words no setting covers in
    // address order. Every bit of the image belongs to exactly one.
    const std::vector<NamedSetting>& Settings() const { return Named; }
    // The setting that holds bit `bit` (0..15) of word `word` (0..127).
    const NamedSetting& SettingOf(int word, int bit) const;
    // The setting called `name`: its parts (split at "/") compared without
    // the blanks around them and without the letter case of ASCII and
    // Latin-1 letters; null for none. One look-up in a table made with the
    // names, whatever the name's length.
    const NamedSetting* Find(std::u16string_view name) const;

    // The value as the window shows it: the list's choice text, "out of
    // range (0x05DC)" for a stored code no choice matches (both words for
    // the nominal voltage, bits 0..5 for a relay function), "on" / "off"
    // for a box, the description in double quotes, "0x1234" for a word.
    std::u16string ValueText(const NamedSetting& setting, const ImageWords& image) const;

    // The settings whose bits differ, with their values in each image, in
    // the order of Settings(); empty exactly when the images are equal.
    // Where both values read the same, each carries its raw bits
    // ("off (0x0000)"); a word of the description field that differs beyond
    // both descriptions is named as a word.
    std::vector<SettingDifference> Differences(const ImageWords& first, const ImageWords& second) const;

    // The settings that keep the image from being written or saved: lists
    // whose stored code no choice matches, and phase shift and df / dt when
    // not "OFF" while Calibrate is on without Dynamic enable. Empty exactly
    // when the window would find the settings valid.
    std::vector<SettingValue> InvalidSettings(const ImageWords& image) const;

  private:
    Catalogue ChoiceTexts; // the catalogue whose choice texts the values are given in
    std::vector<NamedSetting> Named;
    std::array<std::array<uint8_t, 16>, ImageSize> Owner{}; // [word][bit]: index into Named
    std::unordered_map<std::u16string, size_t> ByName;      // NameKey of each name: index into Named
};

// The key by which Find() knows a name: its parts without the blanks
// around them, letters folded to lower case, joined by "/".
std::u16string NameKey(std::u16string_view name);

// Whether the window shows the calibration boxes with this image: the INI
// option Calibrate is on, or the image has either box checked.
bool CalibrationShown(bool calibrateOption, const ImageWords& image);

// "word 0x25": a word named by its address.
std::u16string WordName(int word);

// "Master / Voltage / Min. limit: -5 % (project 0007.DHX) -> -7 % (device)"
std::u16string DifferenceLine(const SettingDifference& difference, std::u16string_view firstSource,
                              std::u16string_view secondSource);
// "Relay 1 / Timer / Hold: out of range (0x05DC)"
std::u16string ValueLine(const SettingValue& value);

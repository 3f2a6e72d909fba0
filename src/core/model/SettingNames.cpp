/*
 * Turns the words of a parameter image into named settings with readable values, and names back
 * into settings. The ImageNames constructor first builds the list of settings, then an index from
 * each bit to its list entry, then entries for the words left over, and last the look-up by name;
 * each step needs the ones before it. The queries only read these tables. Differences() and
 * InvalidSettings() walk the list from front to back, so the order of insertion in the constructor
 * is also the order of their results.
 */
#include "core/model/SettingNames.h"

#include <algorithm>

#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"
#include "core/text/HexDigits.h"

namespace
{

// The Master page's lists in the order of its controls, row by row: the
// catalogue keeps them in the order of their words.
constexpr std::array<SettingId, MasterSettingCount> MasterOrder = {
    VoltNom, VoltAsym, VoltMin, VoltMax, FreqNom, FreqMin, FreqMax, FreqDfDt, PhShift,
};
// A relay page's check boxes in the order of the controls, row by row: the
// relay word keeps them in the order of their bits.
constexpr std::array<RelayBox, RelayBoxCount> RelayBoxOrder = {
    BoxVoltMin, BoxVoltMax,  BoxNeutrDet, BoxAsym,      BoxFreqMin,
    BoxFreqMax, BoxFreqDfDt, BoxPhShift,  BoxPhSeqNorm, BoxPhSeqRev,
};

constexpr int DescriptionWords = DescriptionBytes / 2;

// Each char is converted by itself, so the text must be plain ASCII: where char is signed, byte
// 0xE9 would become 0xFFE9.
std::u16string Ascii(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string Hex(unsigned value, int digits)
{
    std::string text = "0x";
    HexDigits::Append(text, value, digits);
    return Ascii(text);
}

// The setting's bits of each of its words, "0x0016" or "0x00E6, 0x03B6".
std::u16string RawBits(const NamedSetting& setting, const ImageWords& image)
{
    // The mask keeps out the bits of other settings and nothing is shifted down: a relay word
    // 0x0056 under a function mask of bits 0..5 (0x003F) reads 0x0016.
    std::u16string text;
    for (int i = 0; i < setting.Words; ++i) {
        if (i > 0)
            text += u", ";
        text += Hex(image[size_t(setting.Word + i)] & setting.Mask, 4);
    }
    return text;
}

std::u16string OnOffText(bool on)
{
    return on ? u"on" : u"off";
}

NamedSetting ListSetting(const Setting& list, SettingId id, SettingPage page)
{
    NamedSetting named;
    named.Kind = NamedKind::List;
    named.Page = page;
    named.Group = list.Group;
    named.Caption = list.Caption;
    named.Control = std::string(list.Control);
    named.List = id;
    named.Word = list.Word;
    // The default of one whole word holds for a plain list. The nominal voltage takes two words in
    // a row, and a relay function only the low bits, because the relay's check boxes hold the rest
    // of that word.
    switch (list.Kind) {
    case SettingKind::Word:
        break;
    case SettingKind::NominalVoltage:
        named.Words = 2;
        break;
    case SettingKind::RelayFunction:
        named.Mask = FunctionMask;
        break;
    }
    return named;
}

// Mask keeps its default of all 16 bits, so a box made here owns its whole word and differs when
// any bit of it changes.
NamedSetting BoxSetting(NamedKind kind, std::string_view control, std::u16string_view caption, int word)
{
    NamedSetting named;
    named.Kind = kind;
    named.Page = SettingPage::Master;
    named.Caption = caption;
    named.Control = std::string(control);
    named.Word = word;
    return named;
}

NamedSetting WordSetting(int word)
{
    NamedSetting named;
    named.Caption = WordName(word);
    named.Word = word;
    return named;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Letter case of ASCII and Latin-1 letters, as the lists' texts compare.
char16_t Folded(char16_t c)
{
    // Adding 0x20 gives the small letter: 0xC9 becomes 0xE9. 0xD7 is the multiplication sign;
    // folding it would make it equal to the division sign 0xF7.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char16_t(c + 0x20);
    return c;
}

std::u16string DescriptionValue(const ImageWords& image)
{
    return u"\"" + Cp1252::DecodeString(DescriptionOf(image)) + u"\"";
}

} // namespace

std::u16string_view PageName(SettingPage page)
{
    switch (page) {
    case SettingPage::Master:
        return u"Master";
    case SettingPage::Relay1:
        return u"Relay 1";
    case SettingPage::Relay2:
        return u"Relay 2";
    case SettingPage::Data:
        break;
    }
    return u"Data";
}

std::u16string NamedSetting::Name() const
{
    if (Kind == NamedKind::Word)
        return Caption;
    std::u16string name(PageName(Page));
    if (!Group.empty())
        name += u" / " + Group;
    return name + u" / " + Caption;
}

bool NamedSetting::Differs(const ImageWords& a, const ImageWords& b) const
{
    // XOR leaves a 1 where the images differ and the mask drops foreign bits: 0x0056 against
    // 0x0016 gives 0x0040, a change for the box on bit 6 but not for the function list in bits
    // 0..5.
    for (int i = Word; i < Word + Words; ++i)
        if ((a[size_t(i)] ^ b[size_t(i)]) & Mask)
            return true;
    return false;
}

ImageNames::ImageNames(const Catalogue& catalogue, bool calibration) : ChoiceTexts(catalogue)
{
    NamedSetting description =
        BoxSetting(NamedKind::Description, "CmbBoxDescription", u"Desciption", DescriptionFirstWord);
    description.Words = DescriptionWords;
    Named.push_back(description);
    for (SettingId id : MasterOrder)
        Named.push_back(ListSetting(ChoiceTexts[size_t(id)], id, SettingPage::Master));
    if (calibration) {
        Named.push_back(BoxSetting(NamedKind::Calibrate, "ChkBoxCalibrate", u"Calibrate", CalibrateWord));
        Named.push_back(BoxSetting(NamedKind::DynEnb, "ChkBoxDynEnb", u"Dynamic enable", DynEnbWord));
    }
    for (int relay = 0; relay < RelayCount; ++relay) {
        // Relay2 must follow Relay1 directly in the enum for this sum to give the right page.
        const SettingPage page = SettingPage(int(SettingPage::Relay1) + relay);
        const SettingId function = RelayFunctionSetting(relay);
        Named.push_back(ListSetting(ChoiceTexts[size_t(function)], function, page));
        const std::string prefix = "ChkBoxRel" + std::to_string(relay + 1);
        for (RelayBox box : RelayBoxOrder) {
            const RelayBoxLabel& label = RelayBoxLabels[size_t(box)];
            NamedSetting named;
            named.Kind = NamedKind::RelayBox;
            named.Page = page;
            named.Group = label.Group;
            named.Caption = label.Caption;
            named.Control = prefix + std::string(label.Name);
            named.Relay = relay;
            named.Box = box;
            named.Word = RelayWord(relay);
            named.Mask = RelayBoxMask(box);
            Named.push_back(named);
        }
        // The three timer lists of a relay must follow its function list directly in SettingId.
        for (int timer = function + 1; timer <= function + 3; ++timer)
            Named.push_back(ListSetting(ChoiceTexts[size_t(timer)], SettingId(timer), page));
    }

    // Marks a bit without an owner. Indexes are stored in one byte and must stay below 0xFF; at
    // most 40 covered settings plus one entry for each of the 128 words do.
    constexpr uint8_t None = 0xFF;
    for (auto& bits : Owner)
        bits.fill(None);
    auto own = [this](const NamedSetting& setting, size_t index) {
        for (int word = setting.Word; word < setting.Word + setting.Words; ++word)
            for (int bit = 0; bit < 16; ++bit)
                if (setting.Mask & (1u << bit))
                    Owner[size_t(word)][size_t(bit)] = uint8_t(index);
    };
    for (size_t i = 0; i < Named.size(); ++i)
        own(Named[i], i);
    // Bit 0 stands for the whole word: a relay word has it in the function list, and the other
    // covered words are owned in full. A setting that held only higher bits would lose them here
    // to the word's own entry.
    for (int word = 0; word < ImageSize; ++word) {
        if (Owner[size_t(word)][0] != None)
            continue;
        Named.push_back(WordSetting(word));
        own(Named.back(), Named.size() - 1);
    }
    // Every name is another key (the first setting of a name would win).
    for (size_t i = 0; i < Named.size(); ++i)
        ByName.emplace(NameKey(Named[i].Name()), i);
}

// Cuts at each slash, trims and folds the part and joins again: " Master /CALIBRATE" gives
// "master/calibrate". Blanks inside a part and empty parts stay, so "a//b" is not "a/b". Stored
// and searched names both pass through here, so a caption with a slash of its own is still found.
std::u16string NameKey(std::u16string_view name)
{
    std::u16string key;
    key.reserve(name.size());
    for (;;) {
        const size_t slash = name.find(u'/');
        std::u16string_view part = name.substr(0, slash);
        while (!part.empty() && IsBlank(part.front()))
            part.remove_prefix(1);
        while (!part.empty() && IsBlank(part.back()))
            part.remove_suffix(1);
        for (char16_t c : part)
            key += Folded(c);
        if (slash == std::u16string_view::npos)
            return key;
        key += u'/';
        name.remove_prefix(slash + 1);
    }
}

// The pointer leads into Named, so it must not be used after this object is gone.
const NamedSetting* ImageNames::Find(std::u16string_view name) const
{
    const auto found = ByName.find(NameKey(name));
    return found == ByName.end() ? nullptr : &Named[found->second];
}

// There is no range check on word and bit. The constructor gives each bit an owner, so the stored
// index is never the 0xFF mark.
const NamedSetting& ImageNames::SettingOf(int word, int bit) const
{
    return Named[Owner[size_t(word)][size_t(bit)]];
}

std::u16string ImageNames::ValueText(const NamedSetting& setting, const ImageWords& image) const
{
    switch (setting.Kind) {
    case NamedKind::List: {
        const Setting& list = ChoiceTexts[size_t(setting.List)];
        const int choice = ChoiceOfImage(list, image);
        if (choice >= 0)
            return list.Choices[size_t(choice)].Text;
        return u"out of range (" + RawBits(setting, image) + u")";
    }
    case NamedKind::RelayBox:
        return OnOffText((image[size_t(setting.Word)] & setting.Mask) != 0);
    case NamedKind::Calibrate:
    case NamedKind::DynEnb:
        // Only the exact marker reads as on; any other value of the word, zero or not, reads as
        // off.
        return OnOffText(image[size_t(setting.Word)] == CalibrationMarker);
    case NamedKind::Description:
        return DescriptionValue(image);
    case NamedKind::Word:
        break;
    }
    return RawBits(setting, image);
}

std::vector<SettingDifference> ImageNames::Differences(const ImageWords& first, const ImageWords& second) const
{
    std::vector<SettingDifference> differences;
    auto add = [&](const NamedSetting& setting) {
        SettingDifference difference{setting, ValueText(setting, first), ValueText(setting, second)};
        // Bits can differ while the text stays the same, as when a box word holds two different
        // values that both read off. The raw bits then tell them apart, since add() is called only
        // where the masked bits differ.
        if (difference.First == difference.Second) {
            difference.First += u" (" + RawBits(setting, first) + u")";
            difference.Second += u" (" + RawBits(setting, second) + u")";
        }
        differences.push_back(std::move(difference));
    };
    // The description by its text; the words of its field that differ
    // beyond both texts by address, after every other word (the field ends
    // the image).
    const NamedSetting* description = nullptr;
    int used = -1; // bytes 0..used of the field belong to the texts
    for (const NamedSetting& setting : Named) {
        if (!setting.Differs(first, second))
            continue;
        if (setting.Kind != NamedKind::Description) {
            add(setting);
            continue;
        }
        description = &setting;
        std::u16string a = ValueText(setting, first);
        std::u16string b = ValueText(setting, second);
        if (a != b) {
            differences.push_back({setting, std::move(a), std::move(b)});
            // The byte just after the longer text still counts as used. With texts of 5 and 3
            // bytes used is 5, so words are compared by address from k = 3 (byte 6) on. With equal
            // texts used stays -1 and each differing word of the field is listed.
            used = int(std::max(DescriptionOf(first).size(), DescriptionOf(second).size()));
        }
    }
    if (description) {
        // Word 96 + k holds bytes 2k and 2k + 1.
        for (int k = 0; k < description->Words; ++k) {
            const int word = description->Word + k;
            if (2 * k > used && first[size_t(word)] != second[size_t(word)])
                add(WordSetting(word));
        }
    }
    return differences;
}

std::vector<SettingValue> ImageNames::InvalidSettings(const ImageWords& image) const
{
    std::vector<SettingValue> invalid;
    // Read from the words themselves, so the rule also holds when this object was made without the
    // calibration boxes.
    const bool calibrateAlone = image[CalibrateWord] == CalibrationMarker && image[DynEnbWord] != CalibrationMarker;
    for (const NamedSetting& setting : Named) {
        if (setting.Kind != NamedKind::List)
            continue;
        const Setting& list = ChoiceTexts[size_t(setting.List)];
        const int choice = ChoiceOfImage(list, image);
        // A code that no choice matches is reported once, here; the second test may index Choices
        // only because choice is not negative there.
        if (choice < 0) {
            invalid.push_back({setting, ValueText(setting, image)});
        } else if (calibrateAlone && (setting.List == PhShift || setting.List == FreqDfDt) &&
                   list.Choices[size_t(choice)].Text != u"OFF") {
            invalid.push_back({setting, list.Choices[size_t(choice)].Text +
                                            u" (must be OFF while Calibrate is on without Dynamic enable)"});
        }
    }
    return invalid;
}

bool CalibrationShown(bool calibrateOption, const ImageWords& image)
{
    // The same exact comparison as in ValueText(): a word that reads as off does not bring up the
    // boxes.
    return calibrateOption || image[CalibrateWord] == CalibrationMarker || image[DynEnbWord] == CalibrationMarker;
}

std::u16string WordName(int word)
{
    return u"word " + Hex(unsigned(word), 2);
}

std::u16string DifferenceLine(const SettingDifference& difference, std::u16string_view firstSource,
                              std::u16string_view secondSource)
{
    std::u16string line = difference.Setting.Name() + u": " + difference.First + u" (";
    line += firstSource;
    line += u") -> " + difference.Second + u" (";
    line += secondSource;
    return line + u")";
}

std::u16string ValueLine(const SettingValue& value)
{
    return value.Setting.Name() + u": " + value.Value;
}

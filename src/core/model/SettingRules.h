// Decisions of the setting rules that tie the relay trigger options to the
// master limits, and the encoders of the words the handlers own. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/model/ParameterCatalogue.h"

// A master limit is on when its list has a selection whose text is not
// exactly "OFF" (letter case counts).
bool LimitIsOn(bool hasSelection, std::u16string_view text);

// One rule: the relay box it governs on both relay pages is offered while
// both of its limits are on (the same limit twice for a single-limit rule).
struct MasterRule {
    SettingId Limit;
    SettingId OtherLimit;
    RelayBox Box;
    // The rule is applied right after the word of the later of its lists.
    constexpr SettingId AppliesAfter() const { return Limit > OtherLimit ? Limit : OtherLimit; }
};

// The eight rules in the order they are applied.
inline constexpr std::array<MasterRule, 8> MasterRules = {{
    {VoltMin, VoltMin, BoxVoltMin},
    {VoltMax, VoltMax, BoxVoltMax},
    {VoltMin, VoltMax, BoxNeutrDet},
    {VoltAsym, VoltAsym, BoxAsym},
    {FreqMin, FreqMin, BoxFreqMin},
    {FreqMax, FreqMax, BoxFreqMax},
    {FreqDfDt, FreqDfDt, BoxFreqDfDt},
    {PhShift, PhShift, BoxPhShift},
}};

// What a rule does to a box, from the box's own enabled state.
struct BoxChange {
    bool CheckFirst = false; // check before enabling (a newly offered box)
    bool Enable = false;
    bool UncheckAfter = false; // uncheck after disabling
};
BoxChange ApplyRuleToBox(bool ruleOn, bool boxEnabled);

// The relay word from its old value, the selected function code (-1: no
// selection, bits 0..5 stay) and the checked boxes (bits 6..15).
uint16_t EncodeRelayWord(uint16_t word, int functionCode, uint16_t checkedBoxes);

// The values of DynEnbWord and CalibrateWord.
struct CalibrationWords {
    uint16_t DynEnb;
    uint16_t Calibrate;
};
CalibrationWords EncodeCalibration(bool calibrateChecked, bool dynamicChecked, bool calibrateOption);

// Whether the shown settings may not be written or saved: a list without a
// selection, or calibration without the dynamic option while phase shift or
// df / dt is not "OFF".
bool SettingsAreInvalid(bool anyListUnselected, bool calibrateChecked, bool dynamicChecked,
                        std::u16string_view phShiftText, std::u16string_view dfDtText);

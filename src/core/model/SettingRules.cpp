#include "core/model/SettingRules.h"

#include "core/model/SetupImage.h"

bool LimitIsOn(bool hasSelection, std::u16string_view text)
{
    return hasSelection && text != u"OFF";
}

BoxChange ApplyRuleToBox(bool ruleOn, bool boxEnabled)
{
    BoxChange change;
    change.Enable = ruleOn;
    change.CheckFirst = ruleOn && !boxEnabled;
    change.UncheckAfter = !ruleOn;
    return change;
}

uint16_t EncodeRelayWord(uint16_t word, int functionCode, uint16_t checkedBoxes)
{
    if (functionCode >= 0)
        word = uint16_t((word & ~FunctionMask) | (uint16_t(functionCode) & FunctionMask));
    return uint16_t((word & FunctionMask) | (checkedBoxes & ~FunctionMask));
}

CalibrationWords EncodeCalibration(bool calibrateChecked, bool dynamicChecked, bool calibrateOption)
{
    CalibrationWords words{};
    words.Calibrate = calibrateChecked ? CalibrationMarker : 0;
    if (dynamicChecked)
        words.DynEnb = CalibrationMarker;
    else if (calibrateOption && calibrateChecked)
        words.DynEnb = 0;
    else
        words.DynEnb = ErasedWord;
    return words;
}

bool SettingsAreInvalid(bool anyListUnselected, bool calibrateChecked, bool dynamicChecked,
                        std::u16string_view phShiftText, std::u16string_view dfDtText)
{
    if (anyListUnselected)
        return true;
    if (calibrateChecked && !dynamicChecked)
        return phShiftText != u"OFF" || dfDtText != u"OFF";
    return false;
}

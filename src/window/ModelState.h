// State of the parameter model that the main window holds for the whole run.
#pragma once

#include <array>
#include <string>

#include "core/model/ParameterCatalogue.h"
#include "core/model/SettingEdits.h"

class QCheckBox;
class QComboBox;
class QWidget;

struct ModelState {
    // The catalogue with the texts the lists show (decimal points localized
    // by FillChoiceLists); every lookup between lists and image uses it.
    Catalogue Settings = BuiltInCatalogue();
    // The user's decimal separator, read once before the lists are filled.
    std::u16string DecimalSeparator;
    bool SeparatorRead = false;

    // The window's controls, by catalogue order and relay box bit order:
    // Lists are the pages' list controls.
    std::array<QComboBox*, SettingCount> Lists{};
    std::array<std::array<QCheckBox*, RelayBoxCount>, RelayCount> RelayBoxes{};
    std::array<QWidget*, RelayCount> RelayPanels{};

    // The pages' state and rules, in the texts of Settings: the controls
    // above are drawn from it after each handler.
    SettingEdits Pages{Settings, false};
};

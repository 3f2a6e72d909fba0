// The window's setting controls in one table: each list and check box of
// the pages with its place in the model (catalogue list, relay box) and
// the handler its change runs. The model's control arrays, the handler
// connections and the printout's page are all made from it.
#pragma once

#include <QCheckBox>
#include <QComboBox>

#include <array>

#include "core/model/ParameterCatalogue.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace SettingControls
{

using Handler = void (TMVQ40Setup::*)();

struct ListControl {
    QComboBox* Ui::TMVQ40Setup::*Control;
    SettingId List;
    Handler Change; // connected to QComboBox::activated
};

// Relay -1: a box of the Master page (Calibrate, Dynamic enable).
struct BoxControl {
    QCheckBox* Ui::TMVQ40Setup::*Control;
    int Relay;
    RelayBox Box;
    Handler Change; // connected to QCheckBox::toggled
};

// The table names the window's handlers, which are its own: a friend of
// the window.
struct Table {
    using W = TMVQ40Setup;
    using F = Ui::TMVQ40Setup;

    // The lists in catalogue order.
    static inline const std::array<ListControl, SettingCount> Lists = {{
        {&F::CmbBoxVoltNom, VoltNom, &W::ControlsMasterChange},
        {&F::CmbBoxVoltMin, VoltMin, &W::ControlsMasterChange},
        {&F::CmbBoxVoltMax, VoltMax, &W::ControlsMasterChange},
        {&F::CmbBoxVoltAsym, VoltAsym, &W::ControlsMasterChange},
        {&F::CmbBoxFreqNom, FreqNom, &W::ControlsMasterChange},
        {&F::CmbBoxFreqMin, FreqMin, &W::ControlsMasterChange},
        {&F::CmbBoxFreqMax, FreqMax, &W::ControlsMasterChange},
        {&F::CmbBoxFreqDfDt, FreqDfDt, &W::ControlsMasterChange},
        {&F::CmbBoxPhShift, PhShift, &W::ControlsMasterChange},
        {&F::CmbBoxRel1Fnc, Rel1Fnc, &W::ControlsRelay1Change},
        {&F::CmbBoxRel1TimeReact, Rel1TimeReact, &W::ControlsRelay1Change},
        {&F::CmbBoxRel1TimeHold, Rel1TimeHold, &W::ControlsRelay1Change},
        {&F::CmbBoxRel1TimeStart, Rel1TimeStart, &W::ControlsRelay1Change},
        {&F::CmbBoxRel2Fnc, Rel2Fnc, &W::ControlsRelay2Change},
        {&F::CmbBoxRel2TimeReact, Rel2TimeReact, &W::ControlsRelay2Change},
        {&F::CmbBoxRel2TimeHold, Rel2TimeHold, &W::ControlsRelay2Change},
        {&F::CmbBoxRel2TimeStart, Rel2TimeStart, &W::ControlsRelay2Change},
    }};

    // The boxes: relay 1 and relay 2 in the bit order of the relay word, then
    // Calibrate and Dynamic enable.
    static inline const std::array<BoxControl, RelayCount* RelayBoxCount + 2> Boxes = {{
        {&F::ChkBoxRel1VoltMin, 0, BoxVoltMin, &W::ControlsRelay1Change},
        {&F::ChkBoxRel1VoltMax, 0, BoxVoltMax, &W::ControlsRelay1Change},
        {&F::ChkBoxRel1Asym, 0, BoxAsym, &W::ControlsRelay1Change},
        {&F::ChkBoxRel1NeutrDet, 0, BoxNeutrDet, &W::ControlsRelay1Change},
        {&F::ChkBoxRel1FreqMin, 0, BoxFreqMin, &W::ControlsRelay1Change},
        {&F::ChkBoxRel1FreqMax, 0, BoxFreqMax, &W::ControlsRelay1Change},
        {&F::ChkBoxRel1FreqDfDt, 0, BoxFreqDfDt, &W::ControlsRelay1Change},
        {&F::ChkBoxRel1PhShift, 0, BoxPhShift, &W::ControlsRelay1Change},
        {&F::ChkBoxRel1PhSeqNorm, 0, BoxPhSeqNorm, &W::ChkBoxRel1PhSeqNormClick},
        {&F::ChkBoxRel1PhSeqRev, 0, BoxPhSeqRev, &W::ChkBoxRel1PhSeqRevClick},
        {&F::ChkBoxRel2VoltMin, 1, BoxVoltMin, &W::ControlsRelay2Change},
        {&F::ChkBoxRel2VoltMax, 1, BoxVoltMax, &W::ControlsRelay2Change},
        {&F::ChkBoxRel2Asym, 1, BoxAsym, &W::ControlsRelay2Change},
        {&F::ChkBoxRel2NeutrDet, 1, BoxNeutrDet, &W::ControlsRelay2Change},
        {&F::ChkBoxRel2FreqMin, 1, BoxFreqMin, &W::ControlsRelay2Change},
        {&F::ChkBoxRel2FreqMax, 1, BoxFreqMax, &W::ControlsRelay2Change},
        {&F::ChkBoxRel2FreqDfDt, 1, BoxFreqDfDt, &W::ControlsRelay2Change},
        {&F::ChkBoxRel2PhShift, 1, BoxPhShift, &W::ControlsRelay2Change},
        {&F::ChkBoxRel2PhSeqNorm, 1, BoxPhSeqNorm, &W::ChkBoxRel2PhSeqNormClick},
        {&F::ChkBoxRel2PhSeqRev, 1, BoxPhSeqRev, &W::ChkBoxRel2PhSeqRevClick},
        {&F::ChkBoxCalibrate, -1, RelayBoxCount, &W::ControlsMasterChange},
        {&F::ChkBoxDynEnb, -1, RelayBoxCount, &W::ControlsMasterChange},
    }};
};

inline const auto& Lists = Table::Lists;
inline const auto& Boxes = Table::Boxes;

} // namespace SettingControls

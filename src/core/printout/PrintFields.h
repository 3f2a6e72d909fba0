// The fields of a printed page by setting: where each list's text and each
// box's state go. No Qt.
#pragma once

#include <string>

#include "core/model/ParameterCatalogue.h"
#include "core/printout/PrintLayout.h"

// The text field of a list on the page.
inline std::string& PageListText(PrintPage& page, SettingId id)
{
    switch (id) {
    case VoltNom:
        return page.VoltNom;
    case VoltMin:
        return page.VoltMin;
    case VoltMax:
        return page.VoltMax;
    case VoltAsym:
        return page.VoltAsym;
    case FreqNom:
        return page.FreqNom;
    case FreqMin:
        return page.FreqMin;
    case FreqMax:
        return page.FreqMax;
    case FreqDfDt:
        return page.FreqDfDt;
    case PhShift:
        return page.PhShift;
    default:
        break;
    }
    // A relay's function and its three timers follow each other.
    const int relay = id >= Rel2Fnc ? 1 : 0;
    RelayPrint& r = page.Relay[relay];
    switch (id - RelayFunctionSetting(relay)) {
    case 0:
        return r.Fnc;
    case 1:
        return r.TimeReact;
    case 2:
        return r.TimeHold;
    default:
        return r.TimeStart;
    }
}

// The state field of a relay's box on the page.
inline bool& PageRelayBox(PrintPage& page, int relay, RelayBox box)
{
    RelayPrint& r = page.Relay[relay];
    switch (box) {
    case BoxVoltMin:
        return r.VoltMin;
    case BoxVoltMax:
        return r.VoltMax;
    case BoxAsym:
        return r.Asym;
    case BoxNeutrDet:
        return r.NeutrDet;
    case BoxFreqMin:
        return r.FreqMin;
    case BoxFreqMax:
        return r.FreqMax;
    case BoxFreqDfDt:
        return r.FreqDfDt;
    case BoxPhShift:
        return r.PhShift;
    case BoxPhSeqNorm:
        return r.PhSeqNorm;
    default:
        return r.PhSeqRev;
    }
}

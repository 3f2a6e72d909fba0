// The fields of a printed page by setting: where each list's text and each
// box's state go, and the page filled from where a program takes them. No
// Qt.
#pragma once

#include <string>
#include <utility>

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

// The page with its fields filled: the description, each list's text
// (`listText(SettingId)`), each relay box's state (`boxState(relay,
// RelayBox)`) and the two calibration boxes. The window takes them from
// its controls, the command line from an image; the footer is not set.
template <class ListText, class BoxState>
PrintPage FilledPrintPage(std::string description, ListText listText, BoxState boxState, bool calibrate, bool dynEnb)
{
    PrintPage page;
    page.Description = std::move(description);
    for (int id = 0; id < SettingCount; ++id)
        PageListText(page, SettingId(id)) = listText(SettingId(id));
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box)
            PageRelayBox(page, relay, RelayBox(box)) = boxState(relay, RelayBox(box));
    page.Calibrate = calibrate;
    page.DynEnb = dynEnb;
    return page;
}

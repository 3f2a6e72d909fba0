// The setting pages as a user changes them: the lists' selections, the
// check boxes and which of them are offered, Dynamic enable shown or not,
// and the image they encode, moved by the pages' rules in the order their
// change handlers run. The window draws its pages from one of these, and
// the command line's set and import edit one the same way. No Qt.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "core/model/SettingNames.h"

class SettingEdits
{
  public:
    // The pages before anything is shown on them: no list selected, every
    // box unchecked and offered, Dynamic enable hidden, the image erased.
    // The catalogue is not copied: it outlives the edits.
    SettingEdits(const Catalogue& settings, bool calibrateOption);
    // The pages as the window shows them once it has opened the image as
    // its first project: the controls decoded from the image (no handler
    // running), then the master handler run twice, as a start with that
    // project selected runs it, each relay box offered before it. With
    // `calibrateOption` (the INI file's Calibrate) an unchecked Dynamic
    // enable under a checked Calibrate is stored as 0, else erased.
    SettingEdits(const Catalogue& settings, bool calibrateOption, const ImageWords& image);

    const ImageWords& Image() const { return Words; }
    // The image itself, for a whole image put in its place (a project
    // loaded, the device's settings read) or a description written into
    // it: the pages show it only once it is decoded.
    ImageWords& Image() { return Words; }
    // The lists and their choice texts, as the pages show them.
    const Catalogue& Choices() const { return Settings; }
    // The INI file's Calibrate, as the master handler finds it when it runs.
    void SetCalibrateOption(bool on) { CalibrateOption = on; }

    // The selected choice of a list, -1 for none.
    int Selected(SettingId list) const { return Selection[size_t(list)]; }
    bool Checked(int relay, RelayBox box) const { return Boxes[size_t(relay)][size_t(box)].Checked; }
    // Whether the box may be clicked: the master limits it depends on are on.
    bool Offered(int relay, RelayBox box) const { return Boxes[size_t(relay)][size_t(box)].Enabled; }
    bool Calibrate() const { return CalibrateChecked; }
    bool DynEnb() const { return DynEnbChecked; }
    // Dynamic enable is shown, and may be clicked, while Calibrate was
    // checked the last time the master handler ran.
    bool DynEnbShown() const { return DynEnbVisible; }

    // How often each handler has run since the pages were made. What only
    // a handler draws (the data view, Dynamic enable shown or hidden) is
    // drawn again when it ran.
    struct HandlerRuns {
        unsigned Master = 0;
        unsigned Relay = 0;
        bool operator==(const HandlerRuns&) const = default;
    };
    const HandlerRuns& Runs() const { return HandlerCount; }

    // ---- The controls as they are set, no handler running.
    // A list's selection; a choice outside the list is none.
    void Select(SettingId list, int choice);
    // A relay box's state and whether it is offered.
    void SetRelayBoxState(int relay, RelayBox box, bool checked, bool offered);
    void SetCalibrationState(bool calibrate, bool dynEnb);
    // Each list selected by the text of the image's choice (the first
    // choice of that text, letter case ignored), the boxes set from their
    // bits; which boxes are offered and the image stay as they are. False
    // when a list finds no choice for the image's words: it is then left
    // without a selection.
    bool Decode();
    // Each list's default choice, none for a list without such a choice.
    void SelectDefaults();

    // ---- The handlers and what runs them.
    // The master handler: the master lists and the calibration encoded,
    // the relay boxes offered or withdrawn by the master limits.
    void MasterChange();
    // A relay's handler: its lists and boxes encoded into its words.
    void RelayChange(int relay);
    // A phase sequence box of the relay has been clicked into its new state:
    // Normal and Revers exclude each other, so a checked one unchecks the
    // other (whose handler runs), then the relay's handler runs.
    void PhaseSequenceClick(int relay, RelayBox clicked);
    // Every box unchecked in page order, relay 1's, relay 2's, Calibrate,
    // Dynamic enable; each one's handler runs when it changes.
    void UncheckAll();
    // The image erased, no list selected, then every box unchecked as
    // UncheckAll does.
    void Blank();

    // The user picks a choice of a list: the list's handler runs (the
    // master handler for a Master list, the relay's for its own lists).
    void Pick(SettingId list, int choice);
    // The user clicks a relay box into the state `on` (nothing happens when
    // it is in that state already); its handler runs. Only an offered box
    // can be clicked: false, and nothing changed, for one that is not (a box
    // already in that state needs no click and is always taken).
    bool ClickRelayBox(int relay, RelayBox box, bool on);
    // Calibrate and Dynamic enable, clicked; false for Dynamic enable into
    // another state while it is not shown.
    void ClickCalibrate(bool on);
    bool ClickDynEnb(bool on);
    // The description typed, as Windows-1252 bytes.
    void SetDescription(std::string_view bytes);

    // Whether the settings shown may not be written or saved, as the
    // window's check finds.
    bool Invalid() const;

  private:
    struct Box {
        bool Checked = false;
        bool Enabled = true;
    };
    bool LimitOn(SettingId list) const;
    std::u16string_view SelectedText(SettingId list) const;
    // A box's state set: its handler runs when the state changes.
    void SetRelayBox(int relay, RelayBox box, bool on);
    void SetDynEnb(bool on);

    const Catalogue& Settings;
    bool CalibrateOption = false;
    ImageWords Words{};
    std::array<int, SettingCount> Selection{};
    std::array<std::array<Box, RelayBoxCount>, RelayCount> Boxes{};
    bool CalibrateChecked = false;
    bool DynEnbChecked = false;
    bool DynEnbVisible = false;
    HandlerRuns HandlerCount;
};

// One setting changed by its name, as `show` prints it
// ("Relay 1 / Voltage / Min. limit"), to a value as `show` prints it.
struct NamedEdit {
    bool Done = false;
    // What is wrong: the name or the value unknown, or the box not offered.
    std::u16string Error;
    // For an unknown name the names near it (the settings of the page or
    // group it starts with, else every setting); for an unknown value the
    // values the setting takes.
    std::vector<std::u16string> Valid;
};

// The setting `names` calls `name` (ImageNames::Find): its parts (split at
// "/") compared without the blanks around them and without letter case;
// null for none.
const NamedSetting* FindNamedSetting(const ImageNames& names, std::u16string_view name);

// The user's change of the named setting to `value`, on the pages in
// `edits`. A list takes the text of one of its choices as the pages show it
// (letter case ignored, as the window selects it), or the same text with a
// decimal point "." where the pages show another separator; a box "on" or
// "off"; the description its text, in double quotes or not, at most 63
// characters as the description box takes them (Save makes it ready). A word no setting covers is not changed.
NamedEdit EditByName(const ImageNames& names, SettingEdits& edits, std::u16string_view name, std::u16string_view value);
// The same for a setting already found by its name.
NamedEdit EditSetting(SettingEdits& edits, const NamedSetting& setting, std::u16string_view value);
// The refusal of a name no setting has, with the names near it.
NamedEdit UnknownName(const ImageNames& names, std::u16string_view name);

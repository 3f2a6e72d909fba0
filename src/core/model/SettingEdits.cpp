/*
 * Keeps the controls of the setting pages and the 128-word image in step. A change is put into the
 * control's state first, then a handler encodes that state into Words: MasterChange for the master
 * lists and the calibration, RelayChange for one relay's lists and boxes. The handlers nest, since
 * MasterChange can change relay boxes and Dynamic enable, and the setters end the nesting by
 * returning when the state is already as asked. Decode goes the other way, from Words to the
 * controls, and runs no handler. The edits by name turn texts into the same picks and clicks, so
 * the same rules hold for them.
 */
#include "core/model/SettingEdits.h"

#include "core/model/SettingRules.h"
#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"

SettingEdits::SettingEdits(const Catalogue& settings, bool calibrateOption)
    : Settings(settings), CalibrateOption(calibrateOption)
{
    Words.fill(ErasedWord);
    Selection.fill(-1);
}

SettingEdits::SettingEdits(const Catalogue& settings, bool calibrateOption, const ImageWords& image)
    : SettingEdits(settings, calibrateOption)
{
    // The image must be in place before Decode reads it, and the controls must be decoded before
    // the master handler encodes them back into the image.
    Words = image;
    Decode();
    // Selecting the project runs the master handler, and the start-up runs
    // it once more.
    MasterChange();
    MasterChange();
}

void SettingEdits::Select(SettingId list, int choice)
{
    // The sign is tested before the cast, because -1 as size_t would be a huge index.
    const bool inList = choice >= 0 && size_t(choice) < Settings[size_t(list)].Choices.size();
    Selection[size_t(list)] = inList ? choice : -1;
}

void SettingEdits::SetRelayBoxState(int relay, RelayBox box, bool checked, bool offered)
{
    Boxes[size_t(relay)][size_t(box)] = {checked, offered};
}

void SettingEdits::SetCalibrationState(bool calibrate, bool dynEnb)
{
    CalibrateChecked = calibrate;
    DynEnbChecked = dynEnb;
}

bool SettingEdits::Decode()
{
    bool allFound = true;
    for (int id = 0; id < SettingCount; ++id) {
        const Setting& list = Settings[size_t(id)];
        const int choice = ChoiceOfImage(list, Words);
        // The code finds a choice, and its text then finds the first choice with that text. If
        // choices 3 and 5 share a text and the image holds the code of 5, 3 is selected, and the
        // list's next handler run stores the code of 3.
        Selection[size_t(id)] = choice < 0 ? -1 : FindChoiceText(list, list.Choices[size_t(choice)].Text);
        // The loop goes on after a list without a match, so the lists behind it are still decoded.
        allFound = allFound && Selection[size_t(id)] >= 0;
    }
    CalibrateChecked = Words[CalibrateWord] == CalibrationMarker;
    DynEnbChecked = Words[DynEnbWord] == CalibrationMarker;
    // Only Checked is written, so whether a box is offered survives decoding. With 0x0041 in word
    // 12, bit 6 checks Min. limit of relay 1 and the low six bits give function code 1.
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box)
            Boxes[size_t(relay)][size_t(box)].Checked = (Words[size_t(RelayWord(relay))] & RelayBoxMask(box)) != 0;
    return allFound;
}

// Changes the selections only; the image keeps its words until the handlers run.
void SettingEdits::SelectDefaults()
{
    for (int id = 0; id < SettingCount; ++id)
        Selection[size_t(id)] = FindChoiceText(Settings[size_t(id)], Settings[size_t(id)].Default);
}

// The view points into the catalogue's own text and is empty when nothing is selected.
std::u16string_view SettingEdits::SelectedText(SettingId list) const
{
    const int choice = Selection[size_t(list)];
    return choice >= 0 ? std::u16string_view(Settings[size_t(list)].Choices[size_t(choice)].Text)
                       : std::u16string_view();
}

bool SettingEdits::LimitOn(SettingId list) const
{
    return LimitIsOn(Selection[size_t(list)] >= 0, SelectedText(list));
}

void SettingEdits::MasterChange()
{
    ++HandlerCount.Master;
    for (int id = 0; id < MasterSettingCount; ++id) {
        // A list without a selection leaves its word as it was, so a value that Decode could not
        // match is not overwritten here.
        if (Selection[size_t(id)] >= 0)
            StoreChoice(Settings[size_t(id)], Selection[size_t(id)], Words);
        for (const MasterRule& rule : MasterRules) {
            // A rule waits for the list it names, so its box changes come after that list's word
            // is stored and before the next list's.
            if (rule.AppliesAfter() != id)
                continue;
            const bool on = LimitOn(rule.Limit) && LimitOn(rule.OtherLimit);
            for (int relay = 0; relay < RelayCount; ++relay) {
                Box& box = Boxes[size_t(relay)][size_t(rule.Box)];
                // The change is worked out once from the old Enabled. Checking comes before the
                // new Enabled is set and unchecking after it; each runs the relay's handler if the
                // box really changes, so the relay word is encoded again within this loop.
                const BoxChange change = ApplyRuleToBox(on, box.Enabled);
                if (change.CheckFirst)
                    SetRelayBox(relay, rule.Box, true);
                box.Enabled = change.Enable;
                if (change.UncheckAfter)
                    SetRelayBox(relay, rule.Box, false);
            }
        }
    }
    DynEnbVisible = CalibrateChecked;
    // Dynamic enable goes with Calibrate: unchecking it runs this handler
    // once more, nested.
    if (!CalibrateChecked)
        SetDynEnb(false);
    // Encoded after Dynamic enable was unchecked, so that both words come from the final state. A
    // nested run has by then stored the same words, and this run stores them again.
    const CalibrationWords words = EncodeCalibration(CalibrateChecked, DynEnbChecked, CalibrateOption);
    Words[CalibrateWord] = words.Calibrate;
    Words[DynEnbWord] = words.DynEnb;
}

void SettingEdits::RelayChange(int relay)
{
    ++HandlerCount.Relay;
    const int function = RelayFunctionSetting(relay);
    const int choice = Selection[size_t(function)];
    // Codes are 16-bit and unsigned, so -1 in an int cannot be mistaken for a real one.
    const int code = choice >= 0 ? Settings[size_t(function)].Choices[size_t(choice)].Code : -1;
    // The three timer lists follow the function list in SettingId: for relay 1 the function is 13
    // and the timers are 14 to 16.
    for (int timer = function + 1; timer <= function + 3; ++timer)
        if (Selection[size_t(timer)] >= 0)
            StoreChoice(Settings[size_t(timer)], Selection[size_t(timer)], Words);
    // Collects the checked boxes as bits 6 to 15; Min. limit of the voltage and Revers together
    // give 0x0040 | 0x8000 = 0x8040.
    uint16_t checked = 0;
    for (int box = 0; box < RelayBoxCount; ++box)
        if (Boxes[size_t(relay)][size_t(box)].Checked)
            checked |= RelayBoxMask(box);
    uint16_t& word = Words[size_t(RelayWord(relay))];
    word = EncodeRelayWord(word, code, checked);
}

// Expects the clicked box's new state to be stored already. If the other box was checked,
// unchecking it comes back here for that box, which is now unchecked and so goes no further than
// RelayChange; the relay's handler then runs twice in all.
void SettingEdits::PhaseSequenceClick(int relay, RelayBox clicked)
{
    if (Checked(relay, clicked))
        SetRelayBox(relay, clicked == BoxPhSeqNorm ? BoxPhSeqRev : BoxPhSeqNorm, false);
    RelayChange(relay);
}

void SettingEdits::SetRelayBox(int relay, RelayBox box, bool on)
{
    Box& state = Boxes[size_t(relay)][size_t(box)];
    if (state.Checked == on)
        return;
    // Stored before the handler runs, because the handler encodes what it finds in Boxes. Whether
    // the box is offered is not looked at here; ClickRelayBox does that for the user's clicks.
    state.Checked = on;
    if (box == BoxPhSeqNorm || box == BoxPhSeqRev)
        PhaseSequenceClick(relay, box);
    else
        RelayChange(relay);
}

void SettingEdits::SetDynEnb(bool on)
{
    if (DynEnbChecked == on)
        return;
    DynEnbChecked = on;
    MasterChange();
}

void SettingEdits::UncheckAll()
{
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box)
            SetRelayBox(relay, RelayBox(box), false);
    // With Calibrate checked, this runs the master handler, which unchecks Dynamic enable too. The
    // call after it changes something only when Calibrate was already unchecked.
    ClickCalibrate(false);
    SetDynEnb(false);
}

void SettingEdits::Blank()
{
    Words.fill(ErasedWord);
    // Cleared before the boxes, since their handlers would otherwise store the old selections into
    // the erased words. When no box was checked no handler runs, and the offered states stay as
    // they were.
    Selection.fill(-1);
    UncheckAll();
}

// The handler runs even when the same choice is picked again. Lists 0 to 8 go to the master
// handler, 9 to 12 to relay 0 and 13 to 16 to relay 1.
void SettingEdits::Pick(SettingId list, int choice)
{
    Select(list, choice);
    if (list < MasterSettingCount)
        MasterChange();
    else
        RelayChange(list < RelayFunctionSetting(1) ? 0 : 1);
}

bool SettingEdits::ClickRelayBox(int relay, RelayBox box, bool on)
{
    if (Checked(relay, box) == on)
        return true;
    if (!Offered(relay, box))
        return false;
    SetRelayBox(relay, box, on);
    return true;
}

void SettingEdits::ClickCalibrate(bool on)
{
    if (CalibrateChecked == on)
        return;
    CalibrateChecked = on;
    MasterChange();
}

bool SettingEdits::ClickDynEnb(bool on)
{
    if (DynEnbChecked == on)
        return true;
    // Only the master handler updates this, so a caller that turns on both must click Calibrate
    // first.
    if (!DynEnbShown())
        return false;
    SetDynEnb(on);
    return true;
}

// The leading :: reaches the free function that writes into an image; the bare name would find
// this method instead.
void SettingEdits::SetDescription(std::string_view bytes)
{
    ::SetDescription(Words, bytes);
}

bool SettingEdits::Invalid() const
{
    bool anyUnselected = false;
    for (int choice : Selection)
        anyUnselected = anyUnselected || choice < 0;
    return SettingsAreInvalid(anyUnselected, CalibrateChecked, DynEnbChecked, SelectedText(PhShift),
                              SelectedText(FreqDfDt));
}

namespace
{

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Returns a view into the caller's text, which must outlive it. Line breaks are not blanks here
// and stay.
std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The most parts a setting's name has: page, group, caption.
constexpr size_t MostNameParts = 3;

// The parts of a name between its "/", without the blanks around them; at
// most `most` of them (the rest of the name is not looked at).
std::vector<std::u16string> NameParts(std::u16string_view name, size_t most = MostNameParts + 1)
{
    std::vector<std::u16string> parts;
    for (;;) {
        const size_t slash = name.find(u'/');
        // Without a further slash, substr takes all that is left. An empty name therefore gives
        // one empty part, never an empty list.
        parts.emplace_back(Trimmed(name.substr(0, slash)));
        if (slash == std::u16string_view::npos || parts.size() == most)
            return parts;
        name.remove_prefix(slash + 1);
    }
}

// A name as a message quotes it: a long one cut short.
std::u16string Quoted(std::u16string_view name)
{
    constexpr size_t Most = 80;
    name = Trimmed(name);
    return name.size() <= Most ? std::u16string(name) : std::u16string(name.substr(0, Most)) + u"...";
}

bool SameParts(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b, size_t count)
{
    if (a.size() < count || b.size() < count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!SameTextIgnoringCase(a[i], b[i]))
            return false;
    return true;
}

// The names near an unknown one: those of the longest run of its leading
// parts that names a page or group, else every setting's.
std::vector<std::u16string> NearNames(const ImageNames& names, std::u16string_view name)
{
    // A setting's name has at most three parts: only a run of the first
    // two can name a page or group of one.
    const std::vector<std::u16string> given = NameParts(name, MostNameParts - 1);
    // For "Relay 1 / Voltage / Min" the settings of that group are returned. For "Relay 1 / Xyz /
    // Min" two parts match nothing, so one part is tried and gives the whole page.
    for (size_t count = given.size(); count > 0; --count) {
        std::vector<std::u16string> near;
        for (const NamedSetting& setting : names.Settings()) {
            const std::vector<std::u16string> parts = NameParts(setting.Name());
            // A setting needs more parts than are compared, so that the run names a page or group
            // above it and not the setting itself.
            if (setting.Kind != NamedKind::Word && parts.size() > count && SameParts(parts, given, count))
                near.push_back(setting.Name());
        }
        if (!near.empty())
            return near;
    }
    std::vector<std::u16string> all;
    for (const NamedSetting& setting : names.Settings())
        if (setting.Kind != NamedKind::Word)
            all.push_back(setting.Name());
    return all;
}

NamedEdit RefusedEdit(std::u16string error, std::vector<std::u16string> valid = {})
{
    NamedEdit edit;
    edit.Error = std::move(error);
    edit.Valid = std::move(valid);
    return edit;
}

NamedEdit Done()
{
    NamedEdit edit;
    edit.Done = true;
    return edit;
}

// "on" or "off", letter case ignored: 1, 0, or -1 for neither.
int ParsedOnOff(std::u16string_view value)
{
    if (SameTextIgnoringCase(value, u"on"))
        return 1;
    if (SameTextIgnoringCase(value, u"off"))
        return 0;
    return -1;
}

NamedEdit EditDescription(SettingEdits& edits, std::u16string_view value)
{
    // The value comes with its outer blanks trimmed, so quotes are the way to keep blanks at the
    // ends. One pair is removed and not counted in the length; "" gives an empty description, and
    // a single quote mark stays as text.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.substr(1, value.size() - 2);
    // The description box takes at most 63 characters; Save makes the text
    // ready (core/project ProjectNames::CleanDescription) before it is kept.
    const std::u16string text(value);
    if (text.size() > size_t(MaxDescriptionLength)) {
        const std::string count = std::to_string(text.size());
        return RefusedEdit(u"The description has " + std::u16string(count.begin(), count.end()) +
                           u" characters; it may have at most 63");
    }
    // Each character is checked before anything is stored, so a refused description leaves the
    // image unchanged.
    for (char16_t c : text)
        if (!Cp1252::CanEncode(c))
            return RefusedEdit(u"The description holds a character the device cannot keep: \"" + text + u"\"");
    edits.SetDescription(Cp1252::EncodeString(text));
    return Done();
}

// "Master / Voltage / Min. limit", or two such names joined by "or": the
// limits whose rule offers the box.
std::u16string LimitNames(const Catalogue& settings, RelayBox box)
{
    auto nameOf = [&settings](SettingId id) {
        const Setting& list = settings[size_t(id)];
        return u"Master / " + std::u16string(list.Group) + u" / " + std::u16string(list.Caption);
    };
    // The first rule for the box decides; one with the same limit on both sides gives a single
    // name.
    for (const MasterRule& rule : MasterRules)
        if (rule.Box == box)
            return rule.Limit == rule.OtherLimit ? nameOf(rule.Limit)
                                                 : nameOf(rule.Limit) + u" or " + nameOf(rule.OtherLimit);
    return {};
}

} // namespace

const NamedSetting* FindNamedSetting(const ImageNames& names, std::u16string_view name)
{
    return names.Find(name);
}

NamedEdit EditByName(const ImageNames& names, SettingEdits& edits, std::u16string_view name, std::u16string_view value)
{
    const NamedSetting* setting = FindNamedSetting(names, name);
    if (!setting)
        return UnknownName(names, name);
    return EditSetting(edits, *setting, value);
}

NamedEdit UnknownName(const ImageNames& names, std::u16string_view name)
{
    return RefusedEdit(u"No setting is named \"" + Quoted(name) + u"\"", NearNames(names, name));
}

NamedEdit EditSetting(SettingEdits& edits, const NamedSetting& named, std::u16string_view value)
{
    const NamedSetting* setting = &named;
    value = Trimmed(value);
    const std::u16string full = setting->Name();
    switch (setting->Kind) {
    case NamedKind::List: {
        const Setting& list = edits.Choices()[size_t(setting->List)];
        int choice = FindChoiceText(list, value);
        if (choice < 0)
            choice = FindChoiceText(BuiltInCatalogue()[size_t(setting->List)], value);
        // An index found in the built-in catalogue is used on the pages' own list, so both must
        // hold their choices in the same order. Where the pages show "1,5", the text "1.5" is
        // found only by that second search.
        if (choice < 0) {
            std::vector<std::u16string> valid;
            for (const Choice& c : list.Choices)
                valid.push_back(c.Text);
            return RefusedEdit(full + u" has no value \"" + std::u16string(value) + u"\"", std::move(valid));
        }
        edits.Pick(setting->List, choice);
        return Done();
    }
    case NamedKind::RelayBox:
    case NamedKind::Calibrate:
    case NamedKind::DynEnb: {
        const int on = ParsedOnOff(value);
        if (on < 0)
            return RefusedEdit(full + u" has no value \"" + std::u16string(value) + u"\"", {u"on", u"off"});
        if (setting->Kind == NamedKind::Calibrate) {
            edits.ClickCalibrate(on == 1);
            return Done();
        }
        if (setting->Kind == NamedKind::DynEnb) {
            if (!edits.ClickDynEnb(on == 1))
                return RefusedEdit(full + u" is shown only while Master / Calibrate is on");
            return Done();
        }
        // Refused only when the box would have to change; "off" for an unchecked box that is not
        // offered succeeds.
        if (!edits.ClickRelayBox(setting->Relay, setting->Box, on == 1))
            return RefusedEdit(full + u" is not offered while " + LimitNames(edits.Choices(), setting->Box) +
                               u" is OFF");
        return Done();
    }
    case NamedKind::Description:
        return EditDescription(edits, value);
    case NamedKind::Word:
        break;
    }
    return RefusedEdit(full + u" is a word no setting covers; it is not changed by name");
}

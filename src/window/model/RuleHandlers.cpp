// The change handlers of the setting pages: each encodes its page into the
// image words it owns; the master handler also offers or withdraws the relay
// trigger options by the master limits.
#include "core/model/SettingRules.h"
#include "core/model/SetupImage.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"
#include "window/model/ModelControls.h"

using namespace ModelControls;

namespace
{

bool LimitOn(const ModelState& model, SettingId id)
{
    const QComboBox* list = model.Lists[size_t(id)];
    return LimitIsOn(list->currentIndex() >= 0, list->currentText().toStdU16String());
}

// The box's own enabled flag survives while its panel is disabled, so it is
// read and set relative to the panel. Checking or unchecking raises the
// box's click handler when its state changes.
void ApplyRule(QCheckBox* box, QWidget* panel, bool on)
{
    const BoxChange change = ApplyRuleToBox(on, box->isEnabledTo(panel));
    if (change.CheckFirst)
        box->setChecked(true);
    box->setEnabled(change.Enable);
    if (change.UncheckAfter)
        box->setChecked(false);
}

} // namespace

void TMVQ40Setup::RelayChange(int relay)
{
    const int function = RelayFunctionSetting(relay);
    const int choice = SelectedChoice(Model, function);
    const int code = choice >= 0 ? Model.Settings[size_t(function)].Choices[size_t(choice)].Code : -1;
    for (int timer = function + 1; timer <= function + 3; ++timer) {
        const int selected = SelectedChoice(Model, timer);
        if (selected >= 0)
            StoreChoice(Model.Settings[size_t(timer)], selected, SetupImage);
    }
    uint16_t checked = 0;
    for (int box = 0; box < RelayBoxCount; ++box)
        if (Model.RelayBoxes[size_t(relay)][size_t(box)]->isChecked())
            checked |= RelayBoxMask(box);
    uint16_t& word = SetupImage[size_t(RelayWord(relay))];
    word = EncodeRelayWord(word, code, checked);
    RefreshDataView();
}

// Normal and Revers exclude each other: checking one unchecks the other
// (whose own handler then only re-encodes).
void TMVQ40Setup::PhaseSequenceClick(int relay, RelayBox clicked, RelayBox other)
{
    const auto& boxes = Model.RelayBoxes[size_t(relay)];
    if (boxes[size_t(clicked)]->isChecked())
        boxes[size_t(other)]->setChecked(false);
    if (relay == 0)
        ControlsRelay1Change();
    else
        ControlsRelay2Change();
}

void TMVQ40Setup::ControlsMasterChange()
{
    for (int id = 0; id < MasterSettingCount; ++id) {
        const int choice = SelectedChoice(Model, id);
        if (choice >= 0)
            StoreChoice(Model.Settings[size_t(id)], choice, SetupImage);
        for (const MasterRule& rule : MasterRules) {
            if (rule.AppliesAfter() != id)
                continue;
            const bool on = LimitOn(Model, rule.Limit) && LimitOn(Model, rule.OtherLimit);
            for (int relay = 0; relay < RelayCount; ++relay)
                ApplyRule(Model.RelayBoxes[size_t(relay)][size_t(rule.Box)], Model.RelayPanels[size_t(relay)], on);
        }
    }

    const bool calibrate = ui->ChkBoxCalibrate->isChecked();
    ui->ChkBoxDynEnb->setVisible(calibrate);
    ui->LabelDynEnb->setVisible(calibrate);
    // Unchecking Dynamic runs this handler once more, nested, through the box.
    if (!calibrate)
        ui->ChkBoxDynEnb->setChecked(false);

    const CalibrationWords words =
        EncodeCalibration(ui->ChkBoxCalibrate->isChecked(), ui->ChkBoxDynEnb->isChecked(), Calibrate);
    SetupImage[CalibrateWord] = words.Calibrate;
    SetupImage[DynEnbWord] = words.DynEnb;
    RefreshDataView();
}

void TMVQ40Setup::ControlsRelay1Change()
{
    RelayChange(0);
}

void TMVQ40Setup::ControlsRelay2Change()
{
    RelayChange(1);
}

void TMVQ40Setup::ChkBoxRel1PhSeqNormClick()
{
    PhaseSequenceClick(0, BoxPhSeqNorm, BoxPhSeqRev);
}

void TMVQ40Setup::ChkBoxRel1PhSeqRevClick()
{
    PhaseSequenceClick(0, BoxPhSeqRev, BoxPhSeqNorm);
}

void TMVQ40Setup::ChkBoxRel2PhSeqNormClick()
{
    PhaseSequenceClick(1, BoxPhSeqNorm, BoxPhSeqRev);
}

void TMVQ40Setup::ChkBoxRel2PhSeqRevClick()
{
    PhaseSequenceClick(1, BoxPhSeqRev, BoxPhSeqNorm);
}

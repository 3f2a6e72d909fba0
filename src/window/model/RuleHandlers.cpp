// The change handlers of the setting pages: each takes what the user set on
// the controls into the pages' state (Model.Pages), lets that run the
// handler's rules, and draws the controls from it again.
#include <QSignalBlocker>

#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

SettingEdits::HandlerRuns TMVQ40Setup::TakePageControls()
{
    SettingEdits& pages = Model.Pages;
    pages.SetCalibrateOption(Calibrate);
    for (int id = 0; id < SettingCount; ++id)
        pages.Select(SettingId(id), Model.Lists[size_t(id)]->currentIndex());
    // A box's own enabled flag survives while its panel is disabled, so it
    // is read relative to the panel.
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box) {
            const QCheckBox* control = Model.RelayBoxes[size_t(relay)][size_t(box)];
            pages.SetRelayBoxState(relay, RelayBox(box), control->isChecked(),
                                   control->isEnabledTo(Model.RelayPanels[size_t(relay)]));
        }
    pages.SetCalibrationState(ui->ChkBoxCalibrate->isChecked(), ui->ChkBoxDynEnb->isChecked());
    return pages.Runs();
}

namespace
{

// A box set as the pages have it; its handler must not run, the pages'
// rules have run already.
void DrawBox(QCheckBox* box, bool checked)
{
    if (box->isChecked() == checked)
        return;
    const QSignalBlocker held(box);
    box->setChecked(checked);
}

} // namespace

void TMVQ40Setup::DrawPages(const SettingEdits::HandlerRuns& before)
{
    const SettingEdits& pages = Model.Pages;
    for (int id = 0; id < SettingCount; ++id) {
        QComboBox* list = Model.Lists[size_t(id)];
        if (list->currentIndex() != pages.Selected(SettingId(id))) {
            const QSignalBlocker held(list);
            list->setCurrentIndex(pages.Selected(SettingId(id)));
        }
    }
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box) {
            QCheckBox* control = Model.RelayBoxes[size_t(relay)][size_t(box)];
            DrawBox(control, pages.Checked(relay, RelayBox(box)));
            if (control->isEnabledTo(Model.RelayPanels[size_t(relay)]) != pages.Offered(relay, RelayBox(box)))
                control->setEnabled(pages.Offered(relay, RelayBox(box)));
        }
    DrawBox(ui->ChkBoxCalibrate, pages.Calibrate());
    DrawBox(ui->ChkBoxDynEnb, pages.DynEnb());
    const SettingEdits::HandlerRuns& after = pages.Runs();
    if (after.Master != before.Master) {
        ui->ChkBoxDynEnb->setVisible(pages.DynEnbShown());
        ui->LabelDynEnb->setVisible(pages.DynEnbShown());
    }
    if (after != before)
        RefreshDataView();
}

void TMVQ40Setup::ControlsMasterChange()
{
    const SettingEdits::HandlerRuns before = TakePageControls();
    Model.Pages.MasterChange();
    DrawPages(before);
}

void TMVQ40Setup::ControlsRelay1Change()
{
    const SettingEdits::HandlerRuns before = TakePageControls();
    Model.Pages.RelayChange(0);
    DrawPages(before);
}

void TMVQ40Setup::ControlsRelay2Change()
{
    const SettingEdits::HandlerRuns before = TakePageControls();
    Model.Pages.RelayChange(1);
    DrawPages(before);
}

void TMVQ40Setup::PhaseSequenceClick(int relay, RelayBox clicked)
{
    const SettingEdits::HandlerRuns before = TakePageControls();
    Model.Pages.PhaseSequenceClick(relay, clicked);
    DrawPages(before);
}

void TMVQ40Setup::ChkBoxRel1PhSeqNormClick()
{
    PhaseSequenceClick(0, BoxPhSeqNorm);
}

void TMVQ40Setup::ChkBoxRel1PhSeqRevClick()
{
    PhaseSequenceClick(0, BoxPhSeqRev);
}

void TMVQ40Setup::ChkBoxRel2PhSeqNormClick()
{
    PhaseSequenceClick(1, BoxPhSeqNorm);
}

void TMVQ40Setup::ChkBoxRel2PhSeqRevClick()
{
    PhaseSequenceClick(1, BoxPhSeqRev);
}

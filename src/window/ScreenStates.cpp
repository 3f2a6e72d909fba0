// ScreenState and TargetActivity turned into enabled and visible states.
// This is the one place that enables and disables the window's commands
// (the Print button during a print job aside); every change of either
// value is followed by a call of UpdateControlStates. The table itself is
// ControlStatesOf.
#include "core/screen/ScreenStates.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

void TMVQ40Setup::UpdateControlStates()
{
    Ui::TMVQ40Setup& f = *ui;
    ControlInputs in;
    in.ScreenState = ScreenState;
    in.TargetActivity = TargetActivity;
    in.ProjectCount = ProjectCount();
    in.CalibrateChecked = f.ChkBoxCalibrate->isChecked();
    in.DynamicChecked = f.ChkBoxDynEnb->isChecked();
    in.CalibrateSwitch = Calibrate;
    in.PrintJobRunning = Print.JobRunning;
    const ControlStates s = ControlStatesOf(in);

    f.ButtonWrite->setEnabled(s.Write);
    f.ButtonRead->setEnabled(s.Read);
    f.ButtonProjectNew->setEnabled(s.ProjectNew);
    f.ButtonProjectEdit->setEnabled(s.ProjectEdit);
    f.ButtonProjectCancel->setEnabled(s.ProjectCancel);
    f.ButtonProjectSave->setEnabled(s.ProjectSave);
    f.ButtonProjectPrint->setEnabled(s.ProjectPrint);
    for (QPushButton* button : {f.ButtonExit1, f.ButtonExit2, f.ButtonExit3, f.ButtonExit4, f.ButtonExit5})
        if (button) // the History page's is gone with History=0
            button->setEnabled(s.Exit);
    f.ChkBoxCalibrate->setVisible(s.Calibration);
    f.ChkBoxDynEnb->setVisible(s.Calibration);
    f.LabelDynEnb->setVisible(s.Calibration);

    // A disabled panel disables everything inside it while the controls
    // keep their own states.
    f.PanelMaster->setEnabled(s.Settings);
    f.PanelRelay1->setEnabled(s.Settings);
    f.PanelRelay2->setEnabled(s.Settings);
    f.CmbBoxPort->setEnabled(s.Port);
    f.CmbBoxDescription->setEnabled(s.Description);

    // The tab strip is usable once the window is shown, never disabled again.
    if (isVisible() && f.TabSetMain->isVisible())
        f.TabSetMain->setEnabled(true);
}

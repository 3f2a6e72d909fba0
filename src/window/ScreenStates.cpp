// ScreenState and TargetActivity turned into enabled and visible states.
// This is the one place that enables and disables the window's commands
// (the Print button during a print job aside); every change of either
// value is followed by a call of UpdateControlStates.
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

void TMVQ40Setup::UpdateControlStates()
{
    Ui::TMVQ40Setup& f = *ui;
    const int n = ProjectCount();
    const bool c = f.ChkBoxCalibrate->isChecked();
    const bool d = f.ChkBoxDynEnb->isChecked();
    // Any activity locks the window, not only the two known ones: a
    // transfer keeps window messages running while it waits.
    const bool busy = TargetActivity != TargetIdle;
    const bool viewing = ScreenState == ViewProject;
    const bool editing = ScreenState == EditProject || ScreenState == NewProject;
    // Busy, SavingProject, CancellingEdit, Exiting (and any unknown state)
    // leave every command locked.
    const bool locked = busy || !(viewing || editing);

    // 1. Buttons, by the first matching case.
    bool write = false, read = false, projectNew = false, edit = false;
    bool cancel = false, save = false, print = false, exit = false;
    bool calibration = c || d;
    if (!locked && viewing) {
        write = read = projectNew = exit = true;
        edit = n > 0;
        // A print job keeps its button disabled until the job is over.
        print = !Print.JobRunning;
    } else if (!locked) {
        read = n == 0;
        cancel = n > 0;
        save = exit = true;
        calibration = calibration || Calibrate;
    }
    f.ButtonWrite->setEnabled(write);
    f.ButtonRead->setEnabled(read);
    f.ButtonProjectNew->setEnabled(projectNew);
    f.ButtonProjectEdit->setEnabled(edit);
    f.ButtonProjectCancel->setEnabled(cancel);
    f.ButtonProjectSave->setEnabled(save);
    f.ButtonProjectPrint->setEnabled(print);
    for (QPushButton* button : {f.ButtonExit1, f.ButtonExit2, f.ButtonExit3, f.ButtonExit4})
        button->setEnabled(exit);
    f.ChkBoxCalibrate->setVisible(calibration);
    f.ChkBoxDynEnb->setVisible(calibration);
    f.LabelDynEnb->setVisible(calibration);

    // 2. Setting panels: a disabled panel disables everything inside it
    // while the controls keep their own states.
    const bool settings = !busy && editing;
    f.PanelMaster->setEnabled(settings);
    f.PanelRelay1->setEnabled(settings);
    f.PanelRelay2->setEnabled(settings);

    // 3. Port list: fixed while a saved project is being changed.
    f.CmbBoxPort->setEnabled(!busy && !(editing && n > 0));

    // 4. Description.
    f.CmbBoxDescription->setEnabled(!locked);

    // 5. Tab strip: usable once the window is shown, never disabled again.
    if (isVisible() && f.TabSetMain->isVisible())
        f.TabSetMain->setEnabled(true);
}

#include "core/screen/ScreenStates.h"

ControlStates ControlStatesOf(const ControlInputs& in)
{
    // A transfer keeps window messages running while it waits, so any
    // activity locks the window, not only the two known ones.
    const bool busy = in.TargetActivity != TargetActivity::TargetIdle;
    const bool viewing = in.ScreenState == ScreenState::ViewProject;
    const bool editing = in.ScreenState == ScreenState::EditProject || in.ScreenState == ScreenState::NewProject;
    const bool locked = busy || !(viewing || editing);
    const int n = in.ProjectCount;

    ControlStates s;
    s.Calibration = in.CalibrateChecked || in.DynamicChecked;
    if (!locked && viewing) {
        s.Write = s.Read = s.ProjectNew = s.Exit = true;
        s.ProjectEdit = n > 0;
        // A print job keeps its button disabled until the job is over.
        s.ProjectPrint = !in.PrintJobRunning;
    } else if (!locked) {
        // While a change is open, Read is offered only when no project
        // exists yet.
        s.Read = n == 0;
        s.ProjectCancel = n > 0;
        s.ProjectSave = s.Exit = true;
        s.Calibration = s.Calibration || in.CalibrateSwitch;
    }
    s.Settings = !busy && editing;
    // The port is fixed while a saved project is being changed.
    s.Port = !busy && !(editing && n > 0);
    s.Description = !locked;
    return s;
}

// Test support: the one way tests and tools reach inside the main window.
// A friend of the window, it names the form, the parts of the window's
// state that tests look at or set up, and the window's inner steps that a
// test or the fault soak drives on their own. Every name is the window's
// own (WindowProbe::ClosePort(w) runs its ClosePort), but for
// WindowProbe::SetupImage(w), the pages' image of its model.
#pragma once

#include <type_traits>
#include <utility>

#include "core/printout/PrintLayout.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

// A window's state by its name, for a window and for a const window.
#define MVQ_PROBE_STATE(Name)                                                                                          \
    static auto& Name(TMVQ40Setup& w)                                                                                  \
    {                                                                                                                  \
        return w.Name;                                                                                                 \
    }                                                                                                                  \
    static const auto& Name(const TMVQ40Setup& w)                                                                      \
    {                                                                                                                  \
        return w.Name;                                                                                                 \
    }

// One of a window's inner steps by its name, with the step's own arguments.
#define MVQ_PROBE_STEP(Name)                                                                                           \
    template <typename Window, typename... Args>                                                                       \
    requires std::is_same_v<std::remove_const_t<Window>, TMVQ40Setup>                                                  \
    static decltype(auto) Name(Window& w, Args&&... args)                                                              \
    {                                                                                                                  \
        return w.Name(std::forward<Args>(args)...);                                                                    \
    }

class WindowProbe
{
  public:
    // The form: the window's controls by their names.
    static Ui::TMVQ40Setup* Form(const TMVQ40Setup& w) { return w.ui.get(); }

    // The handlers of the user's events, run as the form runs them, whether
    // their control is enabled or not.
    MVQ_PROBE_STEP(ButtonExitClick)
    MVQ_PROBE_STEP(ControlsMasterChange)
    MVQ_PROBE_STEP(ButtonReadClick)
    MVQ_PROBE_STEP(ButtonWriteClick)
    MVQ_PROBE_STEP(CmbBoxDescriptionChange)
    MVQ_PROBE_STEP(ButtonProjectNewClick)
    MVQ_PROBE_STEP(ButtonProjectEditClick)
    MVQ_PROBE_STEP(ButtonProjectCancelClick)
    MVQ_PROBE_STEP(ButtonProjectSaveClick)
    MVQ_PROBE_STEP(ButtonProjectPrintClick)
    MVQ_PROBE_STEP(TimerPrintTimer)

    // ---- the shell and its timers
    MVQ_PROBE_STATE(Ini)
    MVQ_PROBE_STATE(BaseTitle)
    MVQ_PROBE_STATE(ApplicationTitle)
    MVQ_PROBE_STATE(Calibrate)
    MVQ_PROBE_STATE(ScreenState)
    MVQ_PROBE_STATE(TargetActivity)
    MVQ_PROBE_STATE(CurrentProjectFile)
    MVQ_PROBE_STATE(SavedDescription)
    MVQ_PROBE_STATE(TimerPrint)
    // Puts the window into a screen state and a device activity as the
    // window's own commands do: both set, then the enable table applied.
    static void EnterStates(TMVQ40Setup& w, ::ScreenState screen, ::TargetActivity activity)
    {
        w.ScreenState = screen;
        w.TargetActivity = activity;
        w.UpdateControlStates();
    }
    MVQ_PROBE_STEP(RefreshTitle)
    MVQ_PROBE_STEP(UpdateControlStates)
    MVQ_PROBE_STEP(LineTracePath)

    // ---- the parameter model
    // The pages' image, what a Write sends and Save keeps.
    static ImageWords& SetupImage(TMVQ40Setup& w) { return w.Model.Pages.Image(); }
    static const ImageWords& SetupImage(const TMVQ40Setup& w) { return w.Model.Pages.Image(); }
    MVQ_PROBE_STATE(ProjectImage)
    MVQ_PROBE_STATE(VerifyErrors)
    MVQ_PROBE_STATE(DataCellMarks)
    MVQ_PROBE_STATE(SettingsInvalid)
    MVQ_PROBE_STATE(Model)
    MVQ_PROBE_STEP(BlankSettings)
    MVQ_PROBE_STEP(LoadDefaultSettings)
    MVQ_PROBE_STEP(DecodeSetupImage)
    MVQ_PROBE_STEP(CheckSettings)
    MVQ_PROBE_STEP(RefreshDataView)
    // The page a print job would take from the window now.
    MVQ_PROBE_STEP(ShownPrintPage)

    // ---- the device link
    MVQ_PROBE_STATE(Link)
    MVQ_PROBE_STATE(TargetVersion)
    MVQ_PROBE_STEP(PortDevice)
    MVQ_PROBE_STEP(ClosePort)
    MVQ_PROBE_STEP(ShowBlockProgress)

    // ---- the project store and the printout
    MVQ_PROBE_STATE(Projects)
    MVQ_PROBE_STATE(Print)
    MVQ_PROBE_STEP(ProjectCount)
    MVQ_PROBE_STEP(FindProject)
    MVQ_PROBE_STEP(ProjectFileOf)
    MVQ_PROBE_STEP(AddProject)
    MVQ_PROBE_STEP(RenameProject)
    MVQ_PROBE_STEP(ReadProjectFile)
    MVQ_PROBE_STEP(WriteProjectFile)
};

#undef MVQ_PROBE_STATE
#undef MVQ_PROBE_STEP

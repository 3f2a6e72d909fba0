// The window's screen states and device activities, and which of its
// commands each pair of them leaves enabled or visible. No Qt.
#pragma once

#include <cstdint>

// The window's editing state; its values are the stored ones.
enum class ScreenState : uint8_t {
    ViewProject = 0,
    EditProject = 1,
    NewProject = 2,
    SavingProject = 3,
    CancellingEdit = 4,
    Exiting = 5,
};

// What the device link is doing; its values are the stored ones.
enum class TargetActivity : uint8_t {
    TargetIdle = 0,
    TargetWriting = 1,
    TargetReading = 2,
};

// What the enable table looks at besides the two states.
struct ControlInputs {
    ::ScreenState ScreenState = ::ScreenState::ViewProject;
    ::TargetActivity TargetActivity = ::TargetActivity::TargetIdle;
    int ProjectCount = 0;
    bool CalibrateChecked = false; // the Calibrate box is ticked
    bool DynamicChecked = false;   // the Dynamic enable box is ticked
    bool CalibrateSwitch = false;  // the INI file's [Setup] Calibrate
    bool PrintJobRunning = false;
};

// The enabled (or, for Calibration, visible) state of each command.
struct ControlStates {
    bool Write = false;
    bool Read = false;
    bool ProjectNew = false;
    bool ProjectEdit = false;
    bool ProjectCancel = false;
    bool ProjectSave = false;
    bool ProjectPrint = false;
    bool Exit = false;        // the four Exit buttons
    bool Calibration = false; // the Calibrate and Dynamic enable boxes and their label: shown
    bool Settings = false;    // the Master, Relay 1 and Relay 2 panels
    bool Port = false;
    bool Description = false;

    bool operator==(const ControlStates&) const = default;
};

// The window's commands in the state given. Any activity of the device
// locks them all, as does every screen state other than viewing, editing
// or a new project (an unknown value included); the port list stays free
// when only the screen state locks the window.
ControlStates ControlStatesOf(const ControlInputs& in);

// SIGTERM, SIGHUP and SIGINT in mvq40-cli. A signal ends a command at
// once (by the signal's own default action), except while a hold is in
// force: a write with its verify, or a file being put in place. A signal
// that comes then is kept and told after the hold; the write finishes.
#pragma once

// Installs the handlers of the three signals, and ignores SIGPIPE: a
// closed pipe on standard output or a trace is an output error, reported
// when the command has done its work, never the end of a transfer.
void InstallCliSignals();

// Holds the three signals while it lives.
class SignalHold
{
  public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// The first signal that came while a hold was in force; 0 when none.
int HeldSignal();

// Ends the process by the signal held, as if it had not been held.
[[noreturn]] void EndByHeldSignal();

// "SIGTERM", "SIGHUP", "SIGINT".
const char* SignalName(int signal);

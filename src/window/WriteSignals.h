// The signals a failing write raises (a closed pipe, a file past the size
// limit), ignored by the program: such a write fails with its message and
// never ends the program.
#pragma once

void IgnoreWriteSignals();

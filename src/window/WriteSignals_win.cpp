#include "window/WriteSignals.h"

// Windows raises no signal for a failing write: a closed pipe fails the
// write (ERROR_NO_DATA) and there is no file size limit, so there is
// nothing to ignore.
void IgnoreWriteSignals() {}

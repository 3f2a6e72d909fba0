// Test support: the one way tests and tools reach inside the main window.
// A friend of the window, it names the form and the parts of the window's
// state that tests look at or set up, and runs the window's inner steps
// that a test drives on their own.
#pragma once

#include "core/printout/PrintLayout.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

class WindowProbe
{
  public:
    // The page a print job would take from the window now.
    static PrintPage ShownPrintPage(const TMVQ40Setup& w) { return w.ShownPrintPage(); }
};

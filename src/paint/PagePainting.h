// The printed page on a paged device, for the window's printer and the
// command line's PDF file alike: the painter, the device's resolution and
// printable area, the drawing, the end of the document. Qt Gui.
#pragma once

#include <functional>

#include "core/printout/PrintLayout.h"

class QPagedPaintDevice;
class QPdfWriter;

// Where a job lets the caller in while the page is painted.
struct PageSteps {
    // Lets pending window messages run (may be empty).
    std::function<void()> ProcessMessages;
    // After the page is drawn: whether the device has failed meanwhile, in
    // which case the document is given up rather than ended (may be empty).
    std::function<bool()> DeviceFailed;
    // Just before the document is ended (may be empty).
    std::function<void()> Ending;
};

// Paints the page (texts and boxes as given) on the device, taking its
// resolution and printable area from the device, and ends the document.
// False when the painter cannot start, the device failed or the document
// cannot be ended.
bool PaintProjectPage(QPagedPaintDevice& device, PrintPage page, const PageSteps& steps = {});

// Gives the writer the page of the printer the window prints a PDF file
// on: a high-resolution printer set to PDF output, its resolution, paper
// and margins as that printer has them, so that the page's layout, which
// follows the printable area, is the window's.
void UsePdfPrinterPage(QPdfWriter& writer);

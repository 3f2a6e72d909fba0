// The pages of a commissioning record after the printout, on a paged
// device: the PDF file of the command line and of the window, and the
// window's printer. Qt Gui.
#pragma once

#include <QStringList>

#include "paint/PagePainting.h"

// Paints the printout of `page` (PaintProjectPage), then `lines` on the
// pages after it, within the printout's margins (a line too long for the
// width wraps; a page full goes on to the next), the first line as a
// heading. A line of cells separated by tabs is a row of a table: its
// first cell a mark ("*": the row is painted bold), then the cells in
// columns. A line of a form feed alone keeps the lines after it together
// on one page. False when the pages could not be painted.
bool PaintRecordPages(QPagedPaintDevice& device, const PrintPage& page, const QStringList& lines, PageSteps steps = {});

// The lines alone, as the record's pages paint them, from the first page
// on; false when the device could not be painted on.
bool PaintLinePages(QPagedPaintDevice& device, const QStringList& lines);

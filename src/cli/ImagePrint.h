// The window's one-page printout of an image, into a PDF file, without a
// display (the caller runs a QGuiApplication on the offscreen platform).
#pragma once

#include <QString>
#include <QStringList>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "core/printout/PrintLayout.h"
#include "workbench/RecordPages.h"

using Workbench::RecordFooter;

// Prints the page to `pdfPath` at 1200 dpi on A4 with the printer's
// margins; `projectPath` is the file the footer names with its date.
// False with the reason in *error; no broken file is left behind.
bool PrintImageToPdf(const Catalogue& catalogue, const ImageWords& image, const QString& projectPath,
                     const QString& pdfPath, QString* error);

// The same page, then the lines of a commissioning record on the pages
// after it, with the same care for the file. A line of cells separated by
// tabs is a row of a table: its first cell a mark ("*": the row is
// painted bold), then the cells in columns. A line of a form feed alone
// keeps the lines after it together on one page.
bool PrintRecordToPdf(const Catalogue& catalogue, const ImageWords& image, const RecordFooter& footer,
                      const QStringList& lines, const QString& pdfPath, QString* error);

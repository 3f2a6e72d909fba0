// The window's one-page printout of an image, into a PDF file, without a
// display (the caller runs a QGuiApplication on the offscreen platform).
#pragma once

#include <QString>
#include <QStringList>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "core/printout/PrintLayout.h"

// The page as the window shows the image: each list's choice text (empty
// where no choice matches, as a list without a selection), the boxes, the
// description.
PrintPage PrintPageOfImage(const Catalogue& catalogue, const ImageWords& image);

// Prints the page to `pdfPath` at 1200 dpi on A4 with the printer's
// margins; `projectPath` is the file the footer names with its date.
// False with the reason in *error; no broken file is left behind.
bool PrintImageToPdf(const Catalogue& catalogue, const ImageWords& image, const QString& projectPath,
                     const QString& pdfPath, QString* error);

// The same page, then the lines of a commissioning record on the pages
// after it, with the same care for the file.
bool PrintRecordToPdf(const Catalogue& catalogue, const ImageWords& image, const QString& projectPath,
                      const QStringList& lines, const QString& pdfPath, QString* error);

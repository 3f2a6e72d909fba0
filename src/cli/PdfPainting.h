// The one part of mvq40-cli that needs Qt Gui, in a module of its own
// (mvq40-cli-print.so) that only print loads: every other command starts
// without loading Qt Gui and the libraries behind it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

struct PrintPage;
class QCoreApplication;

struct PdfPainting {
    // The application object print runs under: a QGuiApplication on the
    // offscreen platform, which needs no display.
    QCoreApplication* (*CreateApplication)(int& argc, char** argv);
    // The page as the window prints it on a PDF printer, painted by the
    // window's own page painting, into *pdf: the whole document, or false
    // with the reason in *error.
    bool (*PaintPdf)(const PrintPage& page, const QString& title, QByteArray* pdf, QString* error);
    // The same page, then the lines of text on the pages after it, within
    // the printout's margins (a line too long for the width wraps; a page
    // full goes on to the next), the first line as a heading; a line of
    // tab-separated cells is a row of a table (ImagePrint.h).
    bool (*PaintRecordPdf)(const PrintPage& page, const QString& title, const QStringList& lines, QByteArray* pdf,
                           QString* error);
};

// The module's one entry point.
extern "C" const PdfPainting* MvqCliPdfPainting();
inline constexpr char PdfPaintingEntry[] = "MvqCliPdfPainting";

// The module of this program, loaded once: from beside the executable
// (the build tree, a portable copy) or from where it is installed. Null
// with the reason in *error when it cannot be loaded.
const PdfPainting* LoadPdfPainting(QString* error);

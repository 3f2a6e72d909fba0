// The one part of mvq40-cli that needs Qt Gui, in a module of its own
// (mvq40-cli-print.so) that only print loads: every other command starts
// without loading Qt Gui and the libraries behind it.
#pragma once

#include <QString>

#include <functional>

class PrintCanvas;
class QCoreApplication;
class QIODevice;

struct PdfPainting {
    // The application object print runs under: a QGuiApplication on the
    // offscreen platform, which needs no display.
    QCoreApplication* (*CreateApplication)(int& argc, char** argv);
    // Paints one A4 page at 1200 dpi, with the margins a PDF printer
    // starts with, into `file` (open for writing). `draw` gets the canvas
    // and the resolution and printable area in dots. False with the reason
    // in *error.
    bool (*PaintPdf)(QIODevice& file, const QString& title,
                     const std::function<void(PrintCanvas& canvas, int ppi, int width, int height)>& draw,
                     QString* error);
};

// The module's one entry point.
extern "C" const PdfPainting* MvqCliPdfPainting();
inline constexpr char PdfPaintingEntry[] = "MvqCliPdfPainting";

// The module of this program, loaded once: from beside the executable
// (the build tree, a portable copy) or from where it is installed. Null
// with the reason in *error when it cannot be loaded.
const PdfPainting* LoadPdfPainting(QString* error);

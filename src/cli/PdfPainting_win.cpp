// The printing module on Windows: mvq40-cli-print.dll beside the
// executable, loaded with QLibrary, which gives the system's reason when it
// cannot be loaded (a missing Qt library, for one).
#include "cli/PdfPainting.h"

#include <QLibrary>

#include "io/FilePaths.h"

const PdfPainting* LoadPdfPainting(QString* error)
{
    static const PdfPainting* loaded = nullptr;
    if (loaded)
        return loaded;
    const QString executable = ExecutablePath();
    const QString path =
        executable.left(executable.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral("mvq40-cli-print.dll");
    QLibrary module(path);
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!module.load()) {
        *error =
            QStringLiteral("the printing module mvq40-cli-print.dll cannot be loaded:\n%1").arg(module.errorString());
        return nullptr;
    }
    const auto entry = reinterpret_cast<const PdfPainting* (*)()>(module.resolve(PdfPaintingEntry));
    if (!entry) {
        *error = QStringLiteral("the printing module mvq40-cli-print.dll cannot be loaded:\n%1: no entry point")
                     .arg(DisplayPath(path));
        module.unload();
        return nullptr;
    }
    loaded = entry();
    return loaded;
}

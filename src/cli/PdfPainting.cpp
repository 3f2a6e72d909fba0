#include "cli/PdfPainting.h"

#include <QByteArray>

#include <dlfcn.h>

#include "io/FilePaths.h"

const PdfPainting* LoadPdfPainting(QString* error)
{
    static const PdfPainting* loaded = nullptr;
    if (loaded)
        return loaded;
    const QString executable = ExecutablePath();
    const QString folder = executable.left(executable.lastIndexOf(QLatin1Char('/')) + 1);
    QString reasons;
    for (const QString& path : {folder + QStringLiteral(MVQ_PRINT_MODULE),
                                folder + QStringLiteral(MVQ_PRINT_MODULE_FROM_BIN "/" MVQ_PRINT_MODULE)}) {
        void* module = ::dlopen(PathToBytes(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reasons += QStringLiteral("\n") + QString::fromLocal8Bit(::dlerror());
            continue;
        }
        const auto entry = reinterpret_cast<const PdfPainting* (*)()>(::dlsym(module, PdfPaintingEntry));
        if (entry) {
            loaded = entry();
            return loaded;
        }
        reasons += QStringLiteral("\n%1: no entry point").arg(DisplayPath(path));
        ::dlclose(module);
    }
    *error =
        QStringLiteral("the printing module %1 cannot be loaded:%2").arg(QStringLiteral(MVQ_PRINT_MODULE), reasons);
    return nullptr;
}

// Test support: the demo device's settings (MVQ_DEMO_DEVICE) as an image.
#pragma once

#include <QString>

#include "cli/ProjectIo.h"
#include "core/model/ParameterCatalogue.h"

inline ImageWords DemoImage()
{
    ImageWords image{};
    QString error;
    if (!LoadProjectFile(QStringLiteral(MVQ_DEMO_DEVICE), BuiltInCatalogue(), image, &error))
        qFatal("%s", qPrintable(error));
    return image;
}

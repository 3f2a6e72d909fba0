// Test support: the demo device's settings (MVQ_DEMO_DEVICE) as an image.
#pragma once

#include <QString>

#include "cli/ProjectIo.h"
#include "core/model/ParameterCatalogue.h"

inline ImageWords DemoImage()
{
    const ProjectLoadOutcome loaded = LoadProjectFile(QStringLiteral(MVQ_DEMO_DEVICE), BuiltInCatalogue());
    if (loaded.Status != ProjectLoadStatus::Loaded)
        qFatal("%s", qPrintable(loaded.Reason));
    return loaded.Image;
}

// A record's image against a project file or another record's, setting by
// setting, worded as the details of the Read boxes word a difference
// ("Master / Voltage / Min. limit: -5 % (record 4) -> -7 % (project
// 0007.DHX)"). Qt Core.
#pragma once

#include <QString>
#include <QStringList>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"

namespace Workbench
{

struct CompareSide {
    QString Source; // "record 4", "project 0007.DHX"
    ImageWords Image{};
};

// A heading line, then a line for each setting that differs (the settings
// named as the window names them, History::NamesFor), or a line that none
// does.
QStringList CompareLines(const Catalogue& lists, bool calibrateOption, const CompareSide& first,
                         const CompareSide& second);

} // namespace Workbench

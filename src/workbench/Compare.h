// A record's image against a project file or another record's, setting by
// setting, worded as the details of the Read boxes word a difference
// ("Master / Voltage / Min. limit: -5 % (record 4) -> -7 % (project
// 0007.DHX)"). Qt Core.
#pragma once

#include <QString>
#include <QStringList>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "history/History.h"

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

// The names of the project files in `folder` (ending with "/") that a
// record can be set against, in the order of their names.
QStringList CompareProjectFiles(const QString& folder);

// One side of a comparison taken from the disk. Unreadable: Reason holds the
// one line for the user, which stands instead of the comparison.
enum class CompareSideStatus { Loaded, Unreadable };
struct CompareSideOutcome {
    CompareSideStatus Status = CompareSideStatus::Unreadable;
    CompareSide Side;
    QString Reason;
};

// A project file's settings, read as the window opens a project ("project
// 0007.DHX").
CompareSideOutcome ProjectSide(const QString& path, const Catalogue& lists);
// The image a record of the history in `folder` keeps ("record 4").
CompareSideOutcome RecordSide(const QString& folder, const History::Record& record);

} // namespace Workbench

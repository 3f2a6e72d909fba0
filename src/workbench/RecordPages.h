// The pages of a record's image, the same in the window's History page and
// in the command line's print and record. Qt Core.
#pragma once

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"
#include "core/printout/PrintLayout.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/model/SettingNames.h"
#include "history/LogReader.h"
#include "io/PrintTexts.h"

namespace Workbench
{

// The page as the window shows the image: each list's choice text (empty
// where no choice matches, as a list without a selection), the boxes, the
// description. The footer is left for the printer to fill in.
PrintPage PrintPageOfImage(const Catalogue& catalogue, const ImageWords& image);

// The file the footer of a commissioning record's page names: a path from
// the root, or a name whose file is no longer there (`Exists` false), which
// the footer says instead of a date.
struct RecordFooter {
    QString Path;
    bool Exists = true;
};

// The page of the image with its footer for `footer`'s file, printed at
// `now`.
PrintPage PrintPageWithFooter(const Catalogue& catalogue, const ImageWords& image, const RecordFooter& footer,
                              const QDateTime& now, const DateTimeFormats& formats);

// The commissioning record of a write: page 1 is the window's printout of
// the as-left image; then the unit, the port and what "the device" stands
// for, when it was written and verified, the images' SHA-256, the as-found
// and the as-left settings in full side by side with the differences
// marked, and the engineer's name, notes and signature. Only a write that
// was written and verified is an as-left record, and its as-found is a read
// of the same device before it, or none.
struct CommissioningChoice {
    int AsLeft = 0;  // the record named as the as-left write; 0: chosen
    int AsFound = 0; // the record named as its as-found; 0: chosen
    QString By;      // the engineer's name; empty: a line to write it on
    QString Note;    // the notes; empty: lines to write them on
};

enum class CommissioningStatus {
    Made,    // Lines, Image and Footer are the record's
    Refused, // no such record may be made; Reason says why
    Failed,  // the history could not be read; Reason says why
};

struct CommissioningOutcome {
    CommissioningStatus Status = CommissioningStatus::Failed;
    std::optional<History::Record> AsLeft, AsFound;
    // The as-left image, page 1's settings.
    ImageWords Image{};
    RecordFooter Footer;
    // The lines of the pages after page 1 (a line of cells separated by
    // tabs is a row of a table, its first cell a mark, "*" for a setting
    // that differs; a line of a form feed alone keeps the lines after it
    // together on one page).
    QStringList Lines;
    std::vector<SettingDifference> Differences; // "as found" first, "as left" second
    QString Reason;
};

// The commissioning record chosen as `choice` says, from the log open as
// `log` of history folder `folder` (ending with "/"), the settings named
// by `lists` (with the calibration option as given).
CommissioningOutcome CommissioningRecord(History::LogReader& log, const QString& folder, const Catalogue& lists,
                                         bool calibrateOption, const CommissioningChoice& choice);

} // namespace Workbench

// The transfer history as people read it, the same in the window's History
// page and in the command line's `history`: a record's one-line summary,
// and a record's details (every field, what a verify read back when it
// differs from what was written, and the differences from the previous
// record of the same device that keeps an image). Qt Core.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/model/ParameterCatalogue.h"
#include "core/model/SettingNames.h"
#include "history/History.h"
#include "history/LogReader.h"

namespace Workbench
{

// "12  2026-12-25T18:16:45+01:00  write  COM3 (/dev/ttyUSB0)  written and verified  "Feeder 2"  0007.DHX"
// (`outcome`: as History::ShownOutcome gives it).
QString RecordSummary(const History::Record& record, const QString& outcome);

// A record's fields as a JSON object, its number among them.
QJsonObject RecordFields(const History::Record& record);

// The "a: b" lines of every field of `fields`, in the order of the
// record's keys.
QStringList FieldLines(const QJsonObject& fields);

// The latest record of the same device before `record` that keeps the
// image the device held (a write's started record keeps the image meant,
// not what the device held); none when there is none.
std::optional<History::Record> PreviousOfDevice(History::RecordSource& records, const History::Record& record);

// Where the settings of a record's details come from.
struct DetailsNaming {
    const Catalogue& Settings;
    bool CalibrateOption = false;
};

enum class DetailsStatus {
    Shown,  // every line is there
    Failed, // Lines holds what came before the failure; Reason says why
};

struct DetailsOutcome {
    DetailsStatus Status = DetailsStatus::Failed;
    // The details as lines, "record N" first.
    QStringList Lines;
    // Every field, with the outcome as shown (History::ShownOutcome).
    QJsonObject Fields;
    // A write whose verify read back other words than it wrote: the
    // settings that differ, "written" first, "read back" second.
    bool ReadBackDiffers = false;
    std::vector<SettingDifference> ReadBackDifferences;
    // The previous record of the device that keeps an image (0: none), and
    // the settings that differ from it ("record P" first, "record N"
    // second).
    int Previous = 0;
    QString PreviousSource, RecordSource;
    std::vector<SettingDifference> Differences;
    QString Reason;
};

// The details of `record` of the log open as `log` (whose history folder
// is `folder`, ending with "/").
DetailsOutcome RecordDetails(History::LogReader& log, const QString& folder, const History::Record& record,
                             const DetailsNaming& naming);

// "Master / Voltage / Min. limit: -5 % (record 3) -> -7 % (record 4)" for
// each difference.
QStringList DifferenceTexts(const std::vector<SettingDifference>& differences, const QString& firstSource,
                            const QString& secondSource);

} // namespace Workbench

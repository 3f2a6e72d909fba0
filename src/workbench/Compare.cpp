/*
 * Sets two images of settings against each other and words the result as lines, a heading first.
 * ProjectSide and RecordSide each load one image from the disk and pair it with a label. Once both
 * outcomes say Loaded, their Side values can go to CompareLines, which has DifferenceTexts word
 * the settings that differ.
 */
#include "workbench/Compare.h"

#include <QDir>
#include <QFileInfo>

#include "core/model/SetupImage.h"
#include "history/TransferRecords.h"
#include "io/ProjectFile.h"
#include "workbench/HistoryView.h"

namespace Workbench
{

QStringList CompareLines(const Catalogue& lists, bool calibrateOption, const CompareSide& first,
                         const CompareSide& second)
{
    const std::vector<SettingDifference> differences =
        History::NamesFor(lists, calibrateOption, first.Image, second.Image).Differences(first.Image, second.Image);
    QStringList lines{differences.empty()
                          ? QStringLiteral("%1 and %2 hold the same settings.").arg(first.Source, second.Source)
                          : QStringLiteral("%1 against %2: %3 setting(s) differ.")
                                .arg(first.Source, second.Source)
                                .arg(differences.size())};
    // The images went into Differences as first, then second; the labels must keep that order, or
    // each value would stand under the other side's name.
    lines << DifferenceTexts(differences, first.Source, second.Source);
    return lines;
}

QStringList CompareProjectFiles(const QString& folder)
{
    // Bare names come back, so `folder` must be put in front of one before ProjectSide can read
    // it. A missing folder gives an empty list.
    return QDir(folder).entryList({QStringLiteral("*.DHX"), QStringLiteral("*.dhx")}, QDir::Files, QDir::Name);
}

CompareSideOutcome ProjectSide(const QString& path, const Catalogue& lists)
{
    const ProjectReadOutcome read = ReadProjectImage(path, DefaultImage(lists));
    if (read.Status != ProjectReadStatus::Read)
        return {CompareSideStatus::Unreadable, {}, ProjectReadErrorLine(path, read)};
    return {CompareSideStatus::Loaded, {QStringLiteral("project %1").arg(QFileInfo(path).fileName()), read.Image}, {}};
}

CompareSideOutcome RecordSide(const QString& folder, const History::Record& record)
{
    const History::ImageLoadOutcome loaded = History::LoadImage(folder, record);
    if (loaded.Status != History::ImageLoadStatus::Loaded)
        return {CompareSideStatus::Unreadable, {}, loaded.Reason};
    return {CompareSideStatus::Loaded, {QStringLiteral("record %1").arg(record.Number), loaded.Image}, {}};
}

} // namespace Workbench

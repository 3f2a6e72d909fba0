#include "workbench/Compare.h"

#include "history/TransferRecords.h"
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
    lines << DifferenceTexts(differences, first.Source, second.Source);
    return lines;
}

} // namespace Workbench

#include "workbench/RecordPages.h"

#include <QString>

#include "core/model/SetupImage.h"
#include "core/printout/PrintFields.h"
#include "core/text/Cp1252.h"

namespace Workbench
{

namespace
{

std::string ListText(const Catalogue& catalogue, SettingId id, const ImageWords& image)
{
    const Setting& setting = catalogue[size_t(id)];
    const int choice = ChoiceOfImage(setting, image);
    if (choice < 0)
        return {};
    return QString::fromStdU16String(setting.Choices[size_t(choice)].Text).toStdString();
}

} // namespace

PrintPage PrintPageOfImage(const Catalogue& catalogue, const ImageWords& image)
{
    return FilledPrintPage(
        QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(image))).toStdString(),
        [&](SettingId id) { return ListText(catalogue, id, image); },
        [&](int relay, RelayBox box) { return (image[size_t(RelayWord(relay))] & RelayBoxMask(box)) != 0; },
        image[CalibrateWord] == CalibrationMarker, image[DynEnbWord] == CalibrationMarker);
}

} // namespace Workbench

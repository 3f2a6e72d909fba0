// What a print job takes from the window: the page's texts and check
// boxes.
#include "core/printout/PrintFields.h"
#include "core/printout/PrintLayout.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace
{

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

std::string ListText(const QComboBox* box)
{
    // A list without a selection shows no text.
    return Utf8(box->currentText());
}

} // namespace

PrintPage TMVQ40Setup::ShownPrintPage() const
{
    const Ui::TMVQ40Setup& f = *ui;
    PrintPage page;
    page.Description = Utf8(f.CmbBoxDescription->currentText());
    for (int id = 0; id < SettingCount; ++id)
        PageListText(page, SettingId(id)) = ListText(Model.Lists[size_t(id)]);
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box)
            PageRelayBox(page, relay, RelayBox(box)) = Model.RelayBoxes[size_t(relay)][size_t(box)]->isChecked();
    page.Calibrate = f.ChkBoxCalibrate->isChecked();
    page.DynEnb = f.ChkBoxDynEnb->isChecked();
    return page;
}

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
    return FilledPrintPage(
        Utf8(f.CmbBoxDescription->currentText()), [&](SettingId id) { return ListText(Model.Lists[size_t(id)]); },
        [&](int relay, RelayBox box) { return Model.RelayBoxes[size_t(relay)][size_t(box)]->isChecked(); },
        f.ChkBoxCalibrate->isChecked(), f.ChkBoxDynEnb->isChecked());
}

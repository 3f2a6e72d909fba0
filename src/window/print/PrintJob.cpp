#include "window/print/PrintJob.h"

#include "core/printout/PrintFields.h"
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

PrintPage PrintPageOf(const TMVQ40Setup& window)
{
    const Ui::TMVQ40Setup& f = *window.ui;
    return FilledPrintPage(
        Utf8(f.CmbBoxDescription->currentText()),
        [&](SettingId id) { return ListText(window.Model.Lists[size_t(id)]); },
        [&](int relay, RelayBox box) { return window.Model.RelayBoxes[size_t(relay)][size_t(box)]->isChecked(); },
        f.ChkBoxCalibrate->isChecked(), f.ChkBoxDynEnb->isChecked());
}

#include "print/PrintJob.h"

#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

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
    PrintPage page;
    page.Description = Utf8(f.CmbBoxDescription->currentText());
    page.VoltNom = ListText(f.CmbBoxVoltNom);
    page.VoltAsym = ListText(f.CmbBoxVoltAsym);
    page.VoltMin = ListText(f.CmbBoxVoltMin);
    page.VoltMax = ListText(f.CmbBoxVoltMax);
    page.FreqNom = ListText(f.CmbBoxFreqNom);
    page.FreqMin = ListText(f.CmbBoxFreqMin);
    page.FreqMax = ListText(f.CmbBoxFreqMax);
    page.FreqDfDt = ListText(f.CmbBoxFreqDfDt);
    page.PhShift = ListText(f.CmbBoxPhShift);
    page.Calibrate = f.ChkBoxCalibrate->isChecked();
    page.DynEnb = f.ChkBoxDynEnb->isChecked();

    struct RelayControls {
        const QComboBox *Fnc, *TimeReact, *TimeHold, *TimeStart;
        const QCheckBox *VoltMin, *VoltMax, *NeutrDet, *Asym, *FreqMin, *FreqMax, *FreqDfDt, *PhShift, *PhSeqNorm,
            *PhSeqRev;
    };
    const RelayControls relays[2] = {
        {f.CmbBoxRel1Fnc, f.CmbBoxRel1TimeReact, f.CmbBoxRel1TimeHold, f.CmbBoxRel1TimeStart, f.ChkBoxRel1VoltMin,
         f.ChkBoxRel1VoltMax, f.ChkBoxRel1NeutrDet, f.ChkBoxRel1Asym, f.ChkBoxRel1FreqMin, f.ChkBoxRel1FreqMax,
         f.ChkBoxRel1FreqDfDt, f.ChkBoxRel1PhShift, f.ChkBoxRel1PhSeqNorm, f.ChkBoxRel1PhSeqRev},
        {f.CmbBoxRel2Fnc, f.CmbBoxRel2TimeReact, f.CmbBoxRel2TimeHold, f.CmbBoxRel2TimeStart, f.ChkBoxRel2VoltMin,
         f.ChkBoxRel2VoltMax, f.ChkBoxRel2NeutrDet, f.ChkBoxRel2Asym, f.ChkBoxRel2FreqMin, f.ChkBoxRel2FreqMax,
         f.ChkBoxRel2FreqDfDt, f.ChkBoxRel2PhShift, f.ChkBoxRel2PhSeqNorm, f.ChkBoxRel2PhSeqRev},
    };
    for (int i = 0; i < 2; ++i) {
        const RelayControls& c = relays[i];
        RelayPrint& r = page.Relay[i];
        r.Fnc = ListText(c.Fnc);
        r.TimeReact = ListText(c.TimeReact);
        r.TimeHold = ListText(c.TimeHold);
        r.TimeStart = ListText(c.TimeStart);
        r.VoltMin = c.VoltMin->isChecked();
        r.VoltMax = c.VoltMax->isChecked();
        r.NeutrDet = c.NeutrDet->isChecked();
        r.Asym = c.Asym->isChecked();
        r.FreqMin = c.FreqMin->isChecked();
        r.FreqMax = c.FreqMax->isChecked();
        r.FreqDfDt = c.FreqDfDt->isChecked();
        r.PhShift = c.PhShift->isChecked();
        r.PhSeqNorm = c.PhSeqNorm->isChecked();
        r.PhSeqRev = c.PhSeqRev->isChecked();
    }
    return page;
}

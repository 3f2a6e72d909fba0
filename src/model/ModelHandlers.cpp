// Window operations of the parameter model.
#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

// The window's parameter-model operations, from start-up filling to change handlers and cell
// drawing, have empty bodies here: a call returns at once, reads none of its arguments and leaves
// the setup image, the controls and the painter it is given untouched.
void TMVQ40Setup::InitModel() {}
void TMVQ40Setup::FillPortList() {}
void TMVQ40Setup::FillChoiceLists() {}
void TMVQ40Setup::SelectDefaultChoices() {}
void TMVQ40Setup::ClearCheckBoxes() {}
void TMVQ40Setup::BlankSettings() {}
void TMVQ40Setup::LoadDefaultSettings() {}
void TMVQ40Setup::LoadDefaultProjectImage() {}
void TMVQ40Setup::DecodeSetupImage() {}
void TMVQ40Setup::CheckSettings() {}
void TMVQ40Setup::ControlsMasterChange() {}
void TMVQ40Setup::ControlsRelay1Change() {}
void TMVQ40Setup::ControlsRelay2Change() {}
void TMVQ40Setup::ChkBoxRel1PhSeqNormClick() {}
void TMVQ40Setup::ChkBoxRel1PhSeqRevClick() {}
void TMVQ40Setup::ChkBoxRel2PhSeqNormClick() {}
void TMVQ40Setup::ChkBoxRel2PhSeqRevClick() {}
void TMVQ40Setup::RefreshDataView() {}
void TMVQ40Setup::StringGridDataDrawCell(QPainter*, int, int, const QRect&) {}

// The change handlers of the setting pages.
#include "shell/MVQ40a.h"

void TMVQ40Setup::ControlsMasterChange() {}
void TMVQ40Setup::ControlsRelay1Change() {}
void TMVQ40Setup::ControlsRelay2Change() {}
void TMVQ40Setup::ChkBoxRel1PhSeqNormClick() {}
void TMVQ40Setup::ChkBoxRel1PhSeqRevClick() {}
void TMVQ40Setup::ChkBoxRel2PhSeqNormClick() {}
void TMVQ40Setup::ChkBoxRel2PhSeqRevClick() {}

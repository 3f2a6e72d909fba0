// The printout behind the Print button.
#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

void TMVQ40Setup::InitPrint() {}
void TMVQ40Setup::ButtonProjectPrintClick() {}
void TMVQ40Setup::TimerPrintTimer() { TimerPrint->stop(); }

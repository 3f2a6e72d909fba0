// ScreenState and TargetActivity turned into enabled and visible states.
#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

void TMVQ40Setup::UpdateControlStates()
{
    if (isVisible())
        ui->TabSetMain->setEnabled(true);
}

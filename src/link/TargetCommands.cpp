// Read and Write: the device exchanges behind the two buttons.
#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

void TMVQ40Setup::ButtonReadClick() {}
void TMVQ40Setup::ShowImageDescription() {}
void TMVQ40Setup::ButtonWriteClick() {}

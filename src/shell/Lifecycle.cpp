// The second stage of start-up and the orderly shut-down.
#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

void TMVQ40Setup::FormCreateFinish()
{
    LoadDefaultSettings();
    ui->LabelStatTxtChange->setText(QString());
    ui->NotebookStatus->setCurrentWidget(ui->Status);
    show();
    activateWindow();
    UpdateControlStates();
}

void TMVQ40Setup::ButtonExitClick()
{
    ScreenState = Exiting;
    UpdateControlStates();
    close();
}

void TMVQ40Setup::FormClose()
{
    hide();
}

// The second stage of start-up and the orderly shut-down.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include "core/profile/ProfileFile.h"
#include "io/ProjectText.h"
#include "window/DescriptionComboBox.h"
#include "window/MVQ40a.h"

namespace
{

// Lets window messages run until the deadline, sleeping in the event loop
// between them rather than spinning.
void ProcessMessagesUntil(const QDeadlineTimer& deadline)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

void TMVQ40Setup::FormCreateFinish()
{
    // The default settings, an empty status line, the window shown with
    // its commands enabled.
    LoadDefaultSettings();
    ShowChangeStatus(QString());
    // A new window comes up in front; under a bare X server it becomes the
    // active one only when asked.
    show();
    activateWindow();
    UpdateControlStates();
    // The catalogue of the folder's projects; the one the INI file names
    // is selected (else the first), or with none a new project begins.
    ScanProjects();
    DescriptionComboBox* box = DescriptionBox();
    if (ProjectCount() >= 1) {
        const int last = FindProject(FromProfileText(Ini->GetString("Setup", "Description", "")));
        box->setCurrentIndex(last >= 0 ? last : 0);
    } else {
        ScreenState = ScreenState::NewProject;
        box->setMode(DescriptionComboBox::EntryMode);
    }
    // The commands of that state, and the settings of the selected (or the
    // new) project shown.
    UpdateControlStates();
    CmbBoxDescriptionChange();
    ControlsMasterChange();
}

void TMVQ40Setup::ButtonExitClick()
{
    ScreenState = ScreenState::Exiting;
    UpdateControlStates();
    close();
}

void TMVQ40Setup::FormClose()
{
    hide();
    ClosePort();
    const QDeadlineTimer deadline(500, Qt::PreciseTimer);
    const QString description = DescriptionAtClose();
    WriteIniKeys(ChosenPort(), description);
    Projects.Files.clear();
    ProcessMessagesUntil(deadline);
}

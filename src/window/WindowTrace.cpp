// The window's line trace, for support: off unless the INI file has
//   [Trace]
//   Enabled=1
// and then appended to mvq40-setup.trace beside the INI file. A trace that
// cannot be written never stops a transfer: the user is told once the
// transfer is over.
#include <QFileInfo>

#include "core/profile/ProfileFile.h"
#include "io/FilePaths.h"
#include "window/MVQ40a.h"

QString TMVQ40Setup::LineTracePath() const
{
    return QFileInfo(IniPath).absolutePath() + QStringLiteral("/mvq40-setup.trace");
}

void TMVQ40Setup::OpenLineTrace()
{
    if (!Ini || !Ini->GetBool("Trace", "Enabled", false))
        return;
    const QString path = LineTracePath();
    const Session::TraceOpenOutcome opened = LineTrace.Open(path);
    if (opened.Status != Session::TraceOpenStatus::Opened) {
        LineTraceBox(opened.Reason, QStringLiteral("The program runs without a trace."));
        return;
    }
    Link.SetTrace(&LineTrace);
}

void TMVQ40Setup::LineTraceBox(const QString& reason, const QString& consequence)
{
    ErrorBox(QStringLiteral("Unable to write the trace file ") + DisplayPath(LineTracePath()),
             reason + QStringLiteral(".\n") + consequence);
}

void TMVQ40Setup::ReportLineTraceFailure()
{
    if (!LineTrace.IsOpen() || LineTrace.WriteError().isEmpty())
        return;
    // A close asked for meanwhile waits for this box as for the transfer's.
    LineTraceBoxOpen = true;
    LineTraceBox(LineTrace.WriteError(),
                 QStringLiteral("Records of the line are missing from it; the later ones are still tried."));
    LineTraceBoxOpen = false;
}

// The window's line trace, for support: off unless the INI file has
//   [Trace]
//   Enabled=1
// and then appended to mvq40-setup.trace beside the INI file.
#include <QFileInfo>

#include "projects/FilePaths.h"
#include "shell/MVQ40a.h"
#include "shell/ProfileFile.h"

QString TMVQ40Setup::LineTracePath() const
{
    return QFileInfo(IniPath).absolutePath() + QStringLiteral("/mvq40-setup.trace");
}

void TMVQ40Setup::OpenLineTrace()
{
    if (!Ini || !Ini->GetBool("Trace", "Enabled", false))
        return;
    const QString path = LineTracePath();
    QString reason;
    if (!LineTrace.Open(path, &reason)) {
        ErrorBox(QStringLiteral("Unable to write the trace file ") + DisplayPath(path),
                 reason + QStringLiteral(".\nThe program runs without a trace."));
        return;
    }
    Link.SetTrace(&LineTrace);
}

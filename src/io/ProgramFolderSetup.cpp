// The program folder at the start of a program, the same on every
// system: chosen from the executable and the per-user folder, which is
// made when it is missing.
#include "io/ProgramFolder.h"

bool MakeProgramFolder(ProgramFolder& folder)
{
    if (!folder.Problem.isEmpty())
        return false;
    if (folder.Portable)
        return true;
    const FolderMakeOutcome made = MakeFolder(folder.Directory);
    if (made.Status == FolderMakeStatus::Made)
        return true;
    folder.Problem = QStringLiteral("Unable to create ") + DisplayPath(folder.Directory) + QStringLiteral("\r\n");
    folder.ProblemDetails =
        made.Reason + QStringLiteral(".\nThe settings and projects of this program live in that folder.");
    return false;
}

ProgramFolder FindProgramFolder()
{
    ProgramFolder folder = ChooseProgramFolder(ExecutablePath(), UserDataFolder());
    if (!MakeProgramFolder(folder)) {
        folder.Directory.clear();
        folder.IniPath.clear();
    }
    return folder;
}

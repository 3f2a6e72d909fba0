/*
 * Brings a project file that another program changed or added into the window's catalogue: its
 * state is recorded first, then its entry is renamed or a new one added.
 */
#include "window/projects/SharedFolder.h"

#include "core/model/SetupImage.h"
#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/ProjectFile.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "window/DescriptionComboBox.h"
#include "window/MVQ40a.h"
#include "window/projects/ProjectFiles.h"

int TMVQ40Setup::EntryOfFile(const QString& name) const
{
    return Projects.RowOfFile(name);
}

void TMVQ40Setup::TakeUpFolderChange(const FolderChange& change, int edited)
{
    if (change.Status == FolderChangeStatus::None)
        return;
    Projects.Known.insert(KnownKey(change.Path), change.Now);
    if (change.Description.isEmpty())
        return;
    const QString name = FileNamePart(change.Path);
    const int entry = change.Status == FolderChangeStatus::FileChanged ? edited : EntryOfFile(name);
    const int holder = FindProject(change.Description);
    // Keeps a description from standing at two entries: with entry 3, a holder of 5 ends here,
    // while 3 or -1 goes on.
    if (holder >= 0 && holder != entry)
        return;
    if (entry >= 0) {
        RenameProject(entry, change.Description);
        // RestoreAfterRead looks the project up by SavedDescription and would miss the renamed
        // entry.
        if (entry == edited)
            SavedDescription = change.Description;
        return;
    }
    AddProject(change.Description, name);
    Projects.CountNumberOf(name);
}

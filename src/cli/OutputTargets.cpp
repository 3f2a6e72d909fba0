#include "cli/OutputTargets.h"

#include "io/FilePaths.h"
#include "io/ProjectText.h"

QString ProjectOutputRefusal(const QString& output, const QStringList& inputs)
{
    // A table or a page under a project's name would stand in the project
    // list as a damaged project, or take the place of one.
    if (IsProjectFileName(FileNamePart(output)))
        return QStringLiteral("%1 is named as a project file (.DHX); a project is never written over with a table "
                              "or a page")
            .arg(DisplayPath(output));
    const QString resolved = ResolvedPath(output);
    if (!resolved.isEmpty() && IsProjectFileName(FileNamePart(resolved)))
        return QStringLiteral("%1 leads to the project file %2; a project is never written over with a table or a "
                              "page")
            .arg(DisplayPath(output), DisplayPath(resolved));
    const PathInfo target = InfoOf(output);
    if (!target.Exists)
        return {};
    for (const QString& input : inputs) {
        const PathInfo source = InfoOf(input);
        if (source.Exists && source.Device == target.Device && source.Inode == target.Inode)
            return QStringLiteral("%1 is the command's own input %2; it is left as it is")
                .arg(DisplayPath(output), DisplayPath(input));
    }
    return {};
}

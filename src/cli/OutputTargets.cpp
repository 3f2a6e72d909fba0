#include "cli/OutputTargets.h"

#include <cstdlib>
#include <memory>

#include "io/FilePaths.h"
#include "io/ProjectText.h"

namespace
{

// The file a path stands for once every link is followed; empty when it
// leads nowhere.
QString ResolvedPath(const QString& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(PathToBytes(path).constData(), nullptr),
                                                               &std::free);
    return resolved ? PathFromBytes(resolved.get()) : QString();
}

} // namespace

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

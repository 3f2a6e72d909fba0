#include "io/ProgramFolder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FilePaths.h"

namespace
{

bool Absolute(const QByteArray& path)
{
    return path.startsWith('/');
}

QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString UserDataFolderOf(const QByteArray& xdgDataHome, const QByteArray& home, const QByteArray& passwdHome)
{
    QString base;
    if (Absolute(xdgDataHome))
        base = PathFromBytes(xdgDataHome);
    else if (Absolute(home))
        base = WithSlash(PathFromBytes(home)) + QStringLiteral(".local/share");
    else if (Absolute(passwdHome))
        base = WithSlash(PathFromBytes(passwdHome)) + QStringLiteral(".local/share");
    else
        return {};
    return WithSlash(WithSlash(base) + QLatin1String(UserFolderName));
}

QString UserDataFolder()
{
    QByteArray passwdHome;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        passwdHome = user->pw_dir;
    return UserDataFolderOf(qgetenv("XDG_DATA_HOME"), qgetenv("HOME"), passwdHome);
}

QString ProgramDirectoryOf(const QString& executablePath)
{
    const int cut = executablePath.lastIndexOf(QLatin1Char('/'));
    return executablePath.left(cut + 1);
}

QString IniPathOf(const QString& executablePath)
{
    const int nameStart = executablePath.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = executablePath.lastIndexOf(QLatin1Char('.'));
    if (dot >= nameStart)
        return executablePath.left(dot) + QStringLiteral(".INI");
    return executablePath + QStringLiteral(".INI");
}

ProgramFolder ChooseProgramFolder(const QString& executablePath, const QString& userDataFolder)
{
    ProgramFolder folder;
    if (executablePath.isEmpty()) {
        folder.Problem = QStringLiteral("Unable to find the program folder\r\n");
        folder.ProblemDetails =
            QStringLiteral("The system does not tell where this program's file is (/proc/self/exe cannot be read),\n"
                           "so the folder of its settings and projects cannot be known.");
        return folder;
    }
    const QString ownFolder = ProgramDirectoryOf(executablePath);
    const QString iniName = IniPathOf(executablePath).mid(ownFolder.size());
    // Any entry of that name makes the copy portable, even one that cannot
    // be read: the user put it there, and hears about it at start-up.
    struct stat entry {
    };
    if (::lstat(PathToBytes(ownFolder + iniName).constData(), &entry) == 0) {
        folder.Directory = ownFolder;
        folder.IniPath = ownFolder + iniName;
        folder.Portable = true;
        return folder;
    }
    if (userDataFolder.isEmpty()) {
        folder.Problem = QStringLiteral("Unable to find the program folder\r\n");
        folder.ProblemDetails =
            QStringLiteral("Neither XDG_DATA_HOME nor HOME names a folder, and the user database gives no\n"
                           "home folder, so there is no folder for the settings and projects.\n"
                           "To keep them beside the program instead, make an empty file\n") +
            DisplayPath(ownFolder + iniName) + QLatin1Char('.');
        return folder;
    }
    folder.Directory = WithSlash(userDataFolder);
    folder.IniPath = folder.Directory + iniName;
    return folder;
}

bool MakeFolder(const QString& folder, QString* reason)
{
    const QByteArray path = PathToBytes(folder);
    reason->clear();
    // Each missing folder from the top down.
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const QByteArray part = path.left(at);
        if (part.endsWith('/'))
            continue;
        if (::mkdir(part.constData(), 0700) == 0 || errno == EEXIST)
            continue;
        *reason = Reason(errno);
        return false;
    }
    struct stat info {
    };
    if (::stat(path.constData(), &info) != 0) {
        *reason = Reason(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *reason = Reason(ENOTDIR);
        return false;
    }
    return true;
}

ProgramFolder FindProgramFolder()
{
    ProgramFolder folder = ChooseProgramFolder(ExecutablePath(), UserDataFolder());
    if (folder.Problem.isEmpty() && !folder.Portable) {
        QString reason;
        if (!MakeFolder(folder.Directory, &reason)) {
            folder.Problem =
                QStringLiteral("Unable to create ") + DisplayPath(folder.Directory) + QStringLiteral("\r\n");
            folder.ProblemDetails =
                reason + QStringLiteral(".\nThe settings and projects of this program live in that folder.");
            folder.Directory.clear();
            folder.IniPath.clear();
        }
    }
    return folder;
}

bool VisitFolderEntries(const QString& folder,
                        const std::function<bool(const QByteArray& name, const PathInfo& info)>& visit)
{
    DIR* dir = ::opendir(PathToBytes(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if ((length == 1 && entry->d_name[0] == '.') || (length == 2 && std::strcmp(entry->d_name, "..") == 0))
            continue;
        struct stat st {
        };
        const PathInfo info = ::fstatat(fd, entry->d_name, &st, 0) == 0 ? InfoFromStat(st) : PathInfo();
        if (!visit(QByteArray::fromRawData(entry->d_name, qsizetype(length)), info))
            break;
    }
    ::closedir(dir);
    return true;
}

std::optional<std::vector<ListedEntry>> ListFolder(const QString& folder)
{
    DIR* dir = ::opendir(PathToBytes(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir)
        return std::nullopt;
    std::vector<ListedEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if ((length == 1 && entry->d_name[0] == '.') || (length == 2 && std::strcmp(entry->d_name, "..") == 0))
            continue;
        entries.push_back(
            {PathFromBytes(QByteArray::fromRawData(entry->d_name, qsizetype(length))), entry->d_type == DT_REG});
    }
    ::closedir(dir);
    return entries;
}

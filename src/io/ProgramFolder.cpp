#include "io/ProgramFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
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

FolderMakeOutcome MakeFolder(const QString& folder)
{
    const QByteArray path = PathToBytes(folder);
    // Each missing folder from the top down.
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const QByteArray part = path.left(at);
        if (part.endsWith('/'))
            continue;
        if (::mkdir(part.constData(), 0700) == 0 || errno == EEXIST)
            continue;
        return {FolderMakeStatus::Failed, Reason(errno)};
    }
    // Looked at without its closing slashes, so that a file of the name is
    // told as such rather than as a missing folder.
    QByteArray whole = path;
    while (whole.size() > 1 && whole.endsWith('/'))
        whole.chop(1);
    struct stat info {
    };
    if (::stat(whole.constData(), &info) != 0)
        return {FolderMakeStatus::Failed, Reason(errno)};
    if (!S_ISDIR(info.st_mode))
        return {FolderMakeStatus::NotFolder, Reason(ENOTDIR)};
    return {FolderMakeStatus::Made, {}};
}

namespace
{

// The state of every name of the listing looked at from the open folder
// fd. A folder of thousands of entries is shared among a few threads, each
// taking a run of names of its own: the looks wait on the file system (on
// a network folder, on the server) rather than on this process, so they
// overlap. The states come out in the order of the names, whichever thread
// took them.
std::vector<PathInfo> StatesOf(int fd, const FolderListing& listing)
{
    std::vector<PathInfo> states(listing.size());
    const auto lookAt = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            struct stat st {
            };
            if (::fstatat(fd, listing.CNameAt(i), &st, 0) == 0)
                states[i] = InfoFromStat(st);
        }
    };
    // Below a thousand entries or so a thread costs more than it saves.
    constexpr size_t EntriesPerThread = 1024;
    constexpr size_t MaxThreads = 8;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::min({MaxThreads, cores, std::max<size_t>(1, listing.size() / EntriesPerThread)});
    std::vector<std::thread> helpers;
    const size_t step = (listing.size() + parts - 1) / parts;
    size_t from = step;
    for (size_t part = 1; part < parts; ++part, from += step) {
        const size_t to = std::min(listing.size(), from + step);
        try {
            helpers.emplace_back(lookAt, from, to);
        } catch (const std::system_error&) {
            // No thread to be had: this one looks at that run itself.
            lookAt(from, to);
        }
    }
    lookAt(0, std::min(listing.size(), step));
    for (std::thread& helper : helpers)
        helper.join();
    return states;
}

} // namespace

bool FolderListing::List(const QString& folder)
{
    DIR* dir = ::opendir(PathToBytes(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir)
        return false;
    List(dir);
    ::closedir(dir);
    return true;
}

void FolderListing::List(DIR* dir)
{
    while (const dirent* entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if ((length == 1 && entry->d_name[0] == '.') || (length == 2 && std::strcmp(entry->d_name, "..") == 0))
            continue;
        Starts.push_back(uint32_t(Pool.size()));
        Pool.append(entry->d_name, length + 1);
        Regular.push_back(entry->d_type == DT_REG ? 1 : 0);
    }
}

QByteArrayView FolderListing::NameAt(size_t index) const
{
    return QByteArrayView(CNameAt(index), qsizetype(std::strlen(CNameAt(index))));
}

bool VisitFolderEntries(const QString& folder,
                        const std::function<bool(const QByteArray& name, const PathInfo& info)>& visit)
{
    DIR* dir = ::opendir(PathToBytes(folder.isEmpty() ? QStringLiteral(".") : folder).constData());
    if (!dir)
        return false;
    // The whole listing first, then the state of every entry, then the
    // visits in the listing's order.
    FolderListing listing;
    listing.List(dir);
    const std::vector<PathInfo> states = StatesOf(::dirfd(dir), listing);
    ::closedir(dir);
    for (size_t i = 0; i < listing.size(); ++i) {
        const QByteArrayView name = listing.NameAt(i);
        if (!visit(QByteArray::fromRawData(name.data(), name.size()), states[i]))
            break;
    }
    return true;
}

bool VisitFolderNames(const QString& folder, const std::function<void(QByteArrayView name)>& visit)
{
    FolderListing listing;
    if (!listing.List(folder))
        return false;
    for (size_t i = 0; i < listing.size(); ++i)
        visit(listing.NameAt(i));
    return true;
}

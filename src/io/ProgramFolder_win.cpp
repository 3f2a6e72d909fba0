// The program folder on Windows: the executable's folder (from
// GetModuleFileNameW) when it holds the INI file, a portable copy;
// otherwise the user's %LOCALAPPDATA%\mvq40-setup\, which an installed
// copy under Program Files uses (a folder the user may not write to).
#include "io/ProgramFolder.h"

#include <shlobj.h>

#include <cstring>

#include "io/WindowsFiles.h"

namespace
{

QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The user's local application data folder, as the shell knows it (the
// LOCALAPPDATA variable when the shell cannot tell).
QString LocalAppData()
{
    wchar_t* known = nullptr;
    QString folder;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known) == S_OK && known)
        folder = ProgramPath(known, wcslen(known));
    ::CoTaskMemFree(known);
    if (folder.isEmpty())
        folder = qEnvironmentVariable("LOCALAPPDATA").replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

} // namespace

QString UserDataFolder()
{
    const QString base = LocalAppData();
    if (base.isEmpty())
        return {};
    return WithSlash(WithSlash(base) + QLatin1String(UserFolderName));
}

ProgramFolder ChooseProgramFolder(const QString& executablePath, const QString& userDataFolder)
{
    ProgramFolder folder;
    if (executablePath.isEmpty()) {
        folder.Problem = QStringLiteral("Unable to find the program folder\r\n");
        folder.ProblemDetails = QStringLiteral("Windows does not tell where this program's file is, so the folder of "
                                               "its settings and projects cannot be known.");
        return folder;
    }
    const QString ownFolder = ProgramDirectoryOf(executablePath);
    const QString iniName = IniPathOf(executablePath).mid(ownFolder.size());
    // Any entry of that name makes the copy portable, even one that cannot
    // be read: the user put it there, and hears about it at start-up.
    if (::GetFileAttributesW(NativePath(ownFolder + iniName).c_str()) != INVALID_FILE_ATTRIBUTES) {
        folder.Directory = ownFolder;
        folder.IniPath = ownFolder + iniName;
        folder.Portable = true;
        return folder;
    }
    if (userDataFolder.isEmpty()) {
        folder.Problem = QStringLiteral("Unable to find the program folder\r\n");
        folder.ProblemDetails =
            QStringLiteral("Windows names no local application data folder for this user, so there is no folder\n"
                           "for the settings and projects. To keep them beside the program instead, make an\n"
                           "empty file ") +
            DisplayPath(ownFolder + iniName) + QLatin1Char('.');
        return folder;
    }
    folder.Directory = WithSlash(userDataFolder);
    folder.IniPath = folder.Directory + iniName;
    return folder;
}

FolderMakeOutcome MakeFolder(const QString& folder)
{
    // Each missing folder from the top down; a drive ("C:") or a server's
    // share ("//server/share") is there or not, and is not made.
    qsizetype first = 1;
    if (folder.startsWith(QStringLiteral("//"))) {
        first = folder.indexOf(QLatin1Char('/'), folder.indexOf(QLatin1Char('/'), 2) + 1);
        if (first < 0)
            first = folder.size();
    } else if (folder.size() >= 2 && folder[1] == QLatin1Char(':')) {
        first = 3;
    }
    for (qsizetype at = first; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != QLatin1Char('/'))
            continue;
        const QString part = folder.left(at);
        if (part.endsWith(QLatin1Char('/')))
            continue;
        if (::CreateDirectoryW(NativePath(part).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS)
            continue;
        return {FolderMakeStatus::Failed, WindowsReason(::GetLastError())};
    }
    const PathInfo info = InfoOf(folder);
    if (!info.Exists)
        return {FolderMakeStatus::Failed, WindowsReason(::GetLastError())};
    if (!info.Folder)
        return {FolderMakeStatus::NotFolder, WindowsReason(ERROR_DIRECTORY)};
    return {FolderMakeStatus::Made, {}};
}

bool FolderListing::List(const QString& folder)
{
    const QString base = folder.isEmpty() ? QStringLiteral(".") : folder;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(NativePath(WithSlash(base) + QLatin1Char('*')).c_str(), FindExInfoBasic,
                                             &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QByteArray bytes = PathToBytes(name);
        Starts.push_back(uint32_t(Pool.size()));
        Pool.append(bytes.constData(), size_t(bytes.size()) + 1);
        // A link or a device is looked at when it is read.
        const DWORD notPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
        Regular.push_back((found.dwFileAttributes & notPlain) == 0 ? 1 : 0);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return true;
}

QByteArrayView FolderListing::NameAt(size_t index) const
{
    return QByteArrayView(CNameAt(index), qsizetype(std::strlen(CNameAt(index))));
}

bool VisitFolderEntries(const QString& folder,
                        const std::function<bool(const QByteArray& name, const PathInfo& info)>& visit)
{
    FolderListing listing;
    if (!listing.List(folder))
        return false;
    // Every entry is looked at as InfoOf looks at it (its file's identity
    // and change time come only from the open file), before the first
    // visit.
    const QString base = folder.isEmpty() ? QString() : WithSlash(folder);
    std::vector<PathInfo> states(listing.size());
    for (size_t i = 0; i < listing.size(); ++i)
        states[i] = InfoOf(base + PathFromBytes(listing.NameAt(i)));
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

// Windows locks no folders: the lock is a mutex of the user's session named
// after the folder (the file it stands for once links are followed, in one
// letter case), which the system lets go of when its program ends.
#include "io/FolderLock.h"

#include <QCryptographicHash>

#include "io/FilePaths.h"
#include "io/WindowsFiles.h"

FolderLock::FolderLock(const QString& folder)
{
    const QString resolved = ResolvedPath(folder);
    const QByteArray key = (resolved.isEmpty() ? folder : resolved).toLower().toUtf8();
    const QString name = QStringLiteral("Local\\mvq40-setup-folder-") +
                         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex());
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.toStdWString().c_str());
    if (!mutex)
        return;
    const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        return;
    }
    Held = reinterpret_cast<intptr_t>(mutex);
}

FolderLock::~FolderLock()
{
    if (Held == -1)
        return;
    const HANDLE mutex = reinterpret_cast<HANDLE>(Held);
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
}

/*
 * Takes an exclusive flock on the folder's own descriptor, waiting in the constructor; closing the
 * descriptor lets it go.
 */
#include "io/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "io/FilePaths.h"

FolderLock::FolderLock(const QString& folder)
{
    const int fd = ::open(PathToBytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        ::flock(fd, LOCK_EX);
    Held = fd;
}

FolderLock::~FolderLock()
{
    if (Held >= 0)
        ::close(int(Held));
}

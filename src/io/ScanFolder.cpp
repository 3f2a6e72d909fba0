/*
 * Looks up folder entries through a descriptor, and blocks signals while threads are started,
 * since a new thread inherits its creator's mask.
 */
#include "io/ScanFolder.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// The header keeps the old mask as 128 plain bytes, so it must fit.
static_assert(sizeof(sigset_t) <= 128);

const int ScanByPath = AT_FDCWD;

int OpenScanFolder(const QByteArray& folder)
{
    return ::open(folder.isEmpty() ? "." : folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void CloseScanFolder(int folderFd)
{
    if (folderFd >= 0)
        ::close(folderFd);
}

PathInfo ScanEntryState(int folderFd, const char* name)
{
    struct stat st {
    };
    if (::fstatat(folderFd, name, &st, 0) != 0)
        return {};
    return InfoFromStat(st);
}

ScanThreadSignals::ScanThreadSignals()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, reinterpret_cast<sigset_t*>(Before));
}

ScanThreadSignals::~ScanThreadSignals()
{
    // A mask belongs to one thread, so the object must be destroyed on the thread that made it.
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(Before), nullptr);
}

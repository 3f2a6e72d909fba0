#include "io/ProjectScan.h"

#include <QHash>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "io/ProjectText.h"
#include "io/ScanFolder.h"

ProjectScan::ProjectScan(const QString& folder, FolderListing listing, const ImageWords& start, unsigned threads)
    : Files(std::move(listing)), Start(start), FolderBytes(PathToBytes(folder))
{
    // Each file is opened from the open folder, not along the folder's
    // whole path; a folder that cannot be opened so is read by paths.
    FolderFd = OpenScanFolder(FolderBytes);
    if (threads == 0 || Files.size() == 0)
        return;
    Slots.resize(Ahead);
    // The threads take no signal: the program's own thread handles them.
    const ScanThreadSignals noSignals;
    for (unsigned i = 0; i < threads; ++i) {
        try {
            Threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // No thread to be had: those there are (or Take) read the rest.
            break;
        }
    }
}

ProjectScan::~ProjectScan()
{
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Room.notify_all();
    for (std::thread& thread : Threads)
        thread.join();
    CloseScanFolder(FolderFd);
}

unsigned ProjectScan::ThreadsFor(size_t files)
{
    // Below this, starting threads costs more than it saves.
    constexpr size_t FewFiles = 64;
    constexpr unsigned MostThreads = 4;
    const unsigned cores = std::thread::hardware_concurrency();
    if (files < FewFiles || cores <= 1)
        return 0;
    return std::min(MostThreads, cores - 1);
}

ScannedProject ProjectScan::ReadOne(size_t index) const
{
    ScannedProject scanned;
    int folderFd = FolderFd;
    const char* name = Files.CNameAt(index);
    QByteArray path;
    if (folderFd < 0) {
        path = FolderBytes + name;
        folderFd = ScanByPath;
        name = path.constData();
    }
    FileReadOutcome file = ReadRegularFileAt(folderFd, name, MaxProjectFileSize, Files.RegularAt(index));
    if (file.Status == FileReadStatus::Read) {
        scanned.State = file.Info;
        scanned.ContentHash = ProjectContentHash(file.Bytes);
    } else if (file.Status != FileReadStatus::Missing) {
        scanned.State = ScanEntryState(folderFd, name);
    }
    scanned.Read = ParseProjectBytes(std::move(file), Start);
    // Only what the taker needs waits for it.
    scanned.Read.File.Bytes = QByteArray();
    return scanned;
}

void ProjectScan::Work()
{
    std::unique_lock<std::mutex> lock(Lock);
    for (;;) {
        Room.wait(lock, [this] { return Stopping || Claimed >= Files.size() || Claimed < Taken + Ahead; });
        if (Stopping || Claimed >= Files.size())
            return;
        const size_t index = Claimed++;
        lock.unlock();
        ScannedProject scanned = ReadOne(index);
        lock.lock();
        Slots[index % Ahead] = std::move(scanned);
        if (index == Taken)
            Ready.notify_one();
    }
}

std::optional<ScannedProject> ProjectScan::Take(int64_t waitNs)
{
    if (Taken >= Files.size())
        return std::nullopt;
    if (Threads.empty())
        return ReadOne(Taken++);
    std::unique_lock<std::mutex> lock(Lock);
    std::optional<ScannedProject>& slot = Slots[Taken % Ahead];
    if (!Ready.wait_for(lock, std::chrono::nanoseconds(std::max<int64_t>(0, waitNs)),
                        [&slot] { return slot.has_value(); }))
        return std::nullopt;
    std::optional<ScannedProject> taken = std::move(slot);
    slot.reset();
    ++Taken;
    lock.unlock();
    Room.notify_one();
    return taken;
}

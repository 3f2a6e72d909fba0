// The project files of a folder read and parsed ahead of the one who takes
// them: a few threads open, read and parse the files while the taker (the
// window, which answers input meanwhile) takes each outcome in the order of
// the names given, as if it had read them one by one itself. Threads run at
// most a bounded number of files ahead, so that the outcomes waiting never
// hold more than a few hundred files, whatever the folder holds. Qt Core.
#pragma once

#include <QByteArrayView>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/model/ImageWords.h"
#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/ProjectFile.h"

// A project file as the scan found it: its read and parse (ReadProjectImage
// with start; the bytes themselves are not kept), the state to remember it
// by (InfoOf's, links followed) and the hash of its bytes (qHash; 0 when
// it was not read).
struct ScannedProject {
    ProjectReadOutcome Read;
    PathInfo State;
    size_t ContentHash = 0;
};

class ProjectScan
{
  public:
    // Reads the entries of listing in folder (which ends with "/"), each
    // into a copy of start, on up to `threads` threads of its own (0: by
    // Take itself, one at a time).
    ProjectScan(const QString& folder, FolderListing listing, const ImageWords& start, unsigned threads);
    ~ProjectScan();
    ProjectScan(const ProjectScan&) = delete;
    ProjectScan& operator=(const ProjectScan&) = delete;

    // The threads for a folder of `files` files on this machine: none for a
    // few files, else one less than the cores, at most four.
    static unsigned ThreadsFor(size_t files);

    const FolderListing& Listing() const { return Files; }
    // The next file's outcome, in the listing's order, waiting at most
    // waitNs for it; nothing when it is not there in time or every file
    // was taken.
    std::optional<ScannedProject> Take(int64_t waitNs);

  private:
    ScannedProject ReadOne(size_t index) const;
    void Work();

    static constexpr size_t Ahead = 64;
    const FolderListing Files;
    const ImageWords Start;
    int FolderFd = -1;
    QByteArray FolderBytes;
    std::mutex Lock;
    std::condition_variable Ready; // an outcome came
    std::condition_variable Room;  // an outcome was taken
    std::vector<std::optional<ScannedProject>> Slots;
    size_t Claimed = 0; // files a thread has taken up
    size_t Taken = 0;   // outcomes handed out
    bool Stopping = false;
    std::vector<std::thread> Threads;
};

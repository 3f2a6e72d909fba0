// Where the program keeps its INI file and its projects (the program
// folder). A copy whose own folder holds its INI file is portable (a
// folder on a memory stick, the demo) and keeps everything there; any
// other copy, an installed one or the one in the build tree, keeps its
// files in the user's data folder, $XDG_DATA_HOME/mvq40-setup/ (by
// default ~/.local/share/mvq40-setup/), made on the first start. Nothing
// is ever moved from one place to the other.
//
// Paths keep every byte the file system has (io/FilePaths.h), so a
// folder whose name is not valid UTF-8 is found like any other.
#pragma once

#include <dirent.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "io/FilePaths.h"

// The name of the per-user folder, and the program's name for the system
// (QCoreApplication::applicationName), so that QStandardPaths agrees.
inline constexpr char UserFolderName[] = "mvq40-setup";

struct ProgramFolder {
    QString Directory; // ends with "/"; empty when Problem says why
    QString IniPath;
    bool Portable = false;
    // What went wrong, for the user: a message in the program's style and
    // the details behind it. Empty when the folder is known.
    QString Problem;
    QString ProblemDetails;
};

// The user's data folder for the program ("<base>/mvq40-setup/") from the
// environment's bytes: XDG_DATA_HOME when it is an absolute path, else
// HOME's ".local/share", else the home folder of the user database. Empty
// when none of them is an absolute path.
QString UserDataFolderOf(const QByteArray& xdgDataHome, const QByteArray& home, const QByteArray& passwdHome);
// The same for this process.
QString UserDataFolder();

// The program folder for an executable: its own folder when an entry of
// its INI file's name stands there, else userDataFolder (which is not made
// here). executablePath empty: the system could not tell it.
ProgramFolder ChooseProgramFolder(const QString& executablePath, const QString& userDataFolder);

// What making a folder came to.
enum class FolderMakeStatus {
    Made,      // a folder is there afterwards (made now or before)
    Failed,    // the folder or one of its parents could not be made
    NotFolder, // the name stands for something else than a folder
};

struct FolderMakeOutcome {
    FolderMakeStatus Status = FolderMakeStatus::Failed;
    // For Failed and NotFolder: the system's reason, as the user is told.
    QString Reason;
};

// Makes the folder and any missing parents (mode 0700, as the user's data
// folders are made).
FolderMakeOutcome MakeFolder(const QString& folder);

// Makes the per-user folder of a folder ChooseProgramFolder gave, when it
// is missing (a portable one stands there already). False with Problem and
// ProblemDetails saying why when there is no folder afterwards.
bool MakeProgramFolder(ProgramFolder& folder);

// The program folder of this process: chosen from /proc/self/exe and the
// environment, the per-user folder made when it is missing.
ProgramFolder FindProgramFolder();

// The folder part of the executable's path (ending with "/"), and the INI
// path beside it: the executable path with its extension replaced by
// ".INI" (or ".INI" appended when the file name has none).
QString ProgramDirectoryOf(const QString& executablePath);
QString IniPathOf(const QString& executablePath);

// The entries of a folder: every name but "." and "..", in the order the
// file system lists them, its bytes as they are, and whether the listing
// says it is a regular file (not a link, a folder, a pipe or a device;
// false where the file system does not say).
class FolderListing
{
  public:
    // Lists the folder; false when it cannot be listed.
    bool List(const QString& folder);
    // Lists the folder open as dir (from where it stands).
    void List(DIR* dir);
    // Keeps only the entries for which keep(name) is true.
    template <typename Keep> void KeepOnly(Keep keep);
    size_t size() const { return Starts.size(); }
    QByteArrayView NameAt(size_t index) const;
    // The name as a zero-ended string, for a system call.
    const char* CNameAt(size_t index) const { return Pool.c_str() + Starts[index]; }
    bool RegularAt(size_t index) const { return Regular[index] != 0; }

  private:
    std::string Pool; // each name followed by a zero byte
    std::vector<uint32_t> Starts;
    std::vector<uint8_t> Regular;
};

template <typename Keep> void FolderListing::KeepOnly(Keep keep)
{
    size_t kept = 0;
    for (size_t i = 0; i < Starts.size(); ++i) {
        if (!keep(NameAt(i)))
            continue;
        Starts[kept] = Starts[i];
        Regular[kept] = Regular[i];
        ++kept;
    }
    Starts.resize(kept);
    Regular.resize(kept);
}

// Visits every entry of a folder but "." and "..", in the order in which
// the file system lists them, with the bytes of its name and its state as
// InfoOf would give it (links followed; no entry, Exists false, for one that
// went away or a link to nothing). Each entry is looked at from the open
// folder, not through its whole path: quick in a folder of thousands of
// files, whose looks a few threads share. Every entry is looked at before
// the first visit. The name is valid during the call only; visit returns
// false to stop. False when the folder cannot be listed.
bool VisitFolderEntries(const QString& folder,
                        const std::function<bool(const QByteArray& name, const PathInfo& info)>& visit);

// Calls visit with the bytes of every entry's name but "." and "..", in
// the order in which the file system lists them (valid during the call
// only). False when the folder cannot be listed.
bool VisitFolderNames(const QString& folder, const std::function<void(QByteArrayView name)>& visit);

// The catalogue of the program folder's saved projects, as one copy of the
// program holds it for its whole run: the file of each entry (the window's
// description box shows the entries' descriptions with their file
// positions), the files this copy read or wrote, the highest number of any
// project file's name and the name of the next new one, and the look at a
// folder that other programs write into too (another copy, an import): what
// they changed since this copy looked, and the projects they added. Qt Core.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QMultiHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/ParameterCatalogue.h"
#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/ProjectFile.h"

// A project file as this copy of the program last read or wrote it.
struct KnownProjectFile {
    PathInfo Info;
    // A hash of the content read or written.
    size_t Hash = 0;
};

// Every project file of the program folder this copy read or wrote, by the
// bytes of its name (KnownKey), kept small for folders of thousands: per
// file one record of what a look compares and the name once in a pool,
// found through a table of record numbers.
class KnownFiles
{
  public:
    // Room for count files in all, so that a scan grows nothing.
    void reserve(size_t count);
    // Takes file as what this copy knows of name, in place of anything
    // known before.
    void insert(QByteArrayView name, const KnownProjectFile& file);
    // What this copy knows of name, or nothing when it never saw the file.
    std::optional<KnownProjectFile> find(QByteArrayView name) const;
    size_t size() const { return Records.size(); }

  private:
    struct Record {
        uint64_t Device = 0;
        uint64_t Inode = 0;
        int64_t Size = 0;
        int64_t ModifiedSeconds = 0;
        int64_t ChangedSeconds = 0;
        uint64_t Hash = 0;
        int32_t ModifiedNanoseconds = 0;
        int32_t ChangedNanoseconds = 0;
        uint32_t NameStart = 0;
        uint16_t NameLength = 0;
        uint8_t Flags = 0;
    };
    // The slot of name in Slots: the one holding its record, or the free
    // one where it would go.
    size_t SlotOf(QByteArrayView name) const;
    QByteArrayView NameOf(const Record& record) const;
    void Rehash(size_t slots);

    std::vector<Record> Records;
    QByteArray Names;
    // Record number + 1 by the hash of the name (open addressing, a power
    // of two long); 0 is a free slot.
    std::vector<uint32_t> Slots;
};

// The file names of the catalogue's entries, by their position (the box's
// file positions), the bytes of each kept once in a pool.
class ProjectFileList
{
  public:
    void reserve(qsizetype count);
    void append(const QString& name);
    // A name by its bytes as the file system has them.
    void append(QByteArrayView name);
    void clear();
    qsizetype size() const { return qsizetype(Ends.size()); }
    bool isEmpty() const { return Ends.empty(); }
    // The name at position, or empty outside the list.
    QString value(qsizetype position) const;
    QString operator[](qsizetype position) const { return value(position); }
    QString last() const { return value(size() - 1); }
    // The bytes of the name at position (0 <= position < size()).
    QByteArrayView bytesAt(qsizetype position) const;

  private:
    QByteArray Names;
    std::vector<uint32_t> Ends; // where each name ends in Names
};

// The key of a file of the program folder in ProjectCatalogue::Known: the
// bytes of its name.
QByteArray KnownKey(const QString& path);

// A file as a read found it: its state and the hash of what was read (0
// when nothing could be read).
KnownProjectFile KnownFileOf(const QString& path, const FileReadOutcome& read);
// Whether two reads found the same content: the same time stamp, size and
// hash, or no file both times.
bool SameContent(const KnownProjectFile& a, const KnownProjectFile& b);

// A project file that appeared in the folder since this copy looked.
struct AddedProject {
    QByteArray Name;      // as the file system has it
    QString Description;  // the description it holds, or empty
    KnownProjectFile Now; // the file as it was read
};

// A folder as the command line checks it before it writes: every entry by
// its name in any letter case, and the file of every readable project by
// the key of its description (ProjectNames::DescriptionKey), the files of
// one description all of them.
struct FolderProjects {
    QHash<QString, QString> Entries;           // the name case-folded -> the entry's name
    QMultiHash<QString, QString> Descriptions; // DescriptionKey -> each file that has it
};

class ProjectCatalogue
{
  public:
    // The file names of the entries, by file position.
    ProjectFileList Files;
    // Every project file of the program folder read or written, by its
    // name as the file system has it (KnownKey). Another copy of the
    // program may work on the same folder: what it changed shows as a
    // difference from this.
    KnownFiles Known;
    // The highest number in the name of any ".DHX" file seen or written,
    // catalogued or not: a new project is numbered above it, so that it
    // never takes the name of a file already there.
    int32_t Highest = 0;

    // Raises Highest to the number of a project file's name.
    void CountNumberOf(const QString& name);
    // The file name at a file position, or empty.
    QString FileAt(int filePosition) const { return Files.value(filePosition); }
    // The name and number of the next new project's file in folder: above
    // Highest, and never the name of an entry of the folder or of the
    // catalogue in any letter case. listed: the folder's names that could
    // be it (NamesAbove), from a look just taken; without it the folder is
    // listed.
    ProjectNames::NewFile NextFile(const QString& folder, const std::vector<std::u16string>* listed = nullptr) const;

    // The project files of folder that this copy does not know as they are
    // and that are no entry's file, read (without a word: another
    // program's file may be anything), their numbers counted in Highest.
    // The caller makes an entry of each whose description no entry has and
    // takes it into Known; the others stay unknown, so that the look
    // before a save still reads them. Nothing is listed while the folder
    // itself is as the last look found it.
    std::vector<AddedProject> TakeAddedFiles(const QString& folder, const Catalogue& catalogue);

    // Reads every project file of folder into a copy of `defaults` without
    // a word: the entries (the first file of each description), Known and
    // Highest as the window's start-up scan makes them, and the folder as
    // FolderProjects. Nothing when the folder cannot be listed.
    std::optional<FolderProjects> ScanQuietly(const QString& folder, const ImageWords& defaults);

  private:
    // The folder's own state at the last look of TakeAddedFiles that found
    // nothing new after it.
    PathInfo FolderSeen;
};

// What Save's look at the folder found.
enum class FolderChangeStatus {
    None,           // nothing another program did stands in the way
    SavedMeanwhile, // a file another program saved holds the description
    FileChanged,    // the file being saved over is not what this copy loaded
};

struct FolderChange {
    FolderChangeStatus Status = FolderChangeStatus::None;
    QString Path;         // that file
    QString Description;  // the description it holds, or empty
    KnownProjectFile Now; // the file as it is
};

// Looks at the project folder (its path ends in "/") before `description`
// is saved, against what this copy knows of its files; `ownFile` is the
// file name of the entry being saved over, or empty for a new project.
// The window's TakeUpFolderChange makes a change found this copy's
// knowledge: the catalogue takes up the description of the newer file
// (unless another entry has it), and a save over that file compares with
// it from now on.
// names.Listed, when given, takes the folder's names that could be a new
// file's (ProjectNames::CouldBeNewFileName with names.Highest).
struct NamesAbove {
    int32_t Highest = 0;
    std::vector<std::u16string>* Listed = nullptr;
    // Adds the name (its bytes as the file system has them) to Listed when
    // it could be a new file's.
    void Take(QByteArrayView name) const;
};
FolderChange CheckFolderBeforeSave(const QString& folder, const ProjectCatalogue& projects, const Catalogue& catalogue,
                                   const QString& description, const QString& ownFile, NamesAbove names = {});

// What the user is told; nothing was written.
QString FolderChangeText(const FolderChange& change, const QString& description);

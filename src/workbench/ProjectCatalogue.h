// The catalogue of the program folder's saved projects, as one copy of the
// program holds it for its whole run: the file of each entry (the window's
// description box shows the entries' descriptions with their file
// positions), the files this copy read or wrote, the highest number of any
// project file's name and the name of the next new one, and the look at a
// folder that other programs write into too (another copy, an import): what
// they changed since this copy looked, and the projects they added. Qt Core.
#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QMultiHash>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/model/ParameterCatalogue.h"
#include "core/project/ProjectNames.h"
#include "io/FilePaths.h"
#include "io/ProjectFile.h"

// The entries of the catalogue as its description box shows them: each
// description with the file position
// stored with it, in list order. The texts stand one after another in
// blocks of a text pool (a few bytes an item, no allocation of its own),
// and a table finds the item of a description, letter case a to z
// ignored, in one step. Items added for later (queued) are found at once
// but shown only when they are put in their sorted places all together.
class DescriptionList final : public QAbstractListModel
{
    Q_OBJECT

  public:
    explicit DescriptionList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // As the model's own, the texts compared where they stand: the box
    // looks for the typed text among every item at the end of each edit.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    QStringView Text(int row) const { return TextOf(Rows[size_t(row)]); }
    int FilePosition(int row) const { return Entries[Rows[size_t(row)]].FilePosition; }
    // Inserts at row, which must be the text's sorted place.
    void InsertSorted(int row, QStringView text, int filePosition);
    // An item's identity, which stays while rows move, and its row.
    uint32_t EntryAt(int row) const { return Rows[size_t(row)]; }
    int RowOfEntry(uint32_t entry) const
    {
        Renumber();
        return RowOf[entry] == None ? -1 : int(RowOf[entry]);
    }
    // The first row whose text equals description (letter case a to z
    // ignored), or -1.
    int Find(QStringView description) const;
    // The file position of the item, shown or queued, whose text equals
    // description, or -1.
    int FilePositionOf(QStringView description) const;
    void Queue(QStringView text, int filePosition);
    // Room for count more items, so that the storage grows once.
    void Reserve(size_t count);
    bool HasQueued() const { return !Queued.empty(); }
    // Puts the queued items at their places in the order of less (stable:
    // behind the items already there that compare equal, among each other
    // in the order queued), as if each were inserted by itself; between
    // steps of the sort, between() runs. Returns whether the rows changed.
    bool InsertQueued(const std::function<bool(QStringView, QStringView)>& less, const std::function<void()>& between);
    // Brings the rows into the order of less, stable, unless they are in it.
    // Returns whether any row moved.
    bool Sort(const std::function<bool(QStringView, QStringView)>& less);

  private:
    struct Entry {
        uint32_t Block = 0;
        uint16_t At = 0;
        uint16_t Length = 0;
        int32_t FilePosition = -1;
    };
    static constexpr uint32_t None = UINT32_MAX;
    QStringView TextOf(uint32_t entry) const;
    uint32_t AddEntry(QStringView text, int filePosition);
    void SetText(uint32_t entry, QStringView text);
    void IndexEntry(uint32_t entry);
    void Reindex(size_t least = 0);
    void RenumberFrom(size_t row);
    void Renumber() const;
    template <typename Visit> void ForEachEqual(QStringView description, Visit visit) const;

    std::vector<std::u16string> Blocks;
    std::vector<Entry> Entries;          // every item, shown or queued, by when it came
    std::vector<uint32_t> Rows;          // the entries shown, in list order
    mutable std::vector<uint32_t> RowOf; // each entry's row, None while queued
    mutable size_t Stale = SIZE_MAX;     // RowOf holds for the rows before it
    // The rows are in sorted order: only sorted inserts and removals came
    // since the last sort (a rename or an insert elsewhere may break it).
    bool InOrder = true;
    std::vector<uint32_t> Queued; // the entries queued, in the order queued
    std::vector<uint32_t> Index;  // open addressing over Entries by description
    size_t Indexed = 0;
};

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

// What the start-up scan (ProjectCatalogue::Scan) asks of the one who runs
// it: each file's read taken in (the user told of a failure), and its
// words for a file that makes no entry.
struct ScanHooks {
    // While the next file is not read yet, and between files.
    std::function<void()> Breathe;
    // How long to wait for the next file before Breathe runs (ns).
    std::function<int64_t()> WaitNs;
    // What the read came to, as the taker took it.
    std::function<ProjectReadStatus(const QString& path, const ProjectReadOutcome& read)> Take;
    // A file read without a description (not for one that broke a rule).
    std::function<void(const QString& path)> NoDescription;
    // A file whose description the entry of holderPath has.
    std::function<void(const QString& description, const QString& holderPath, const QString& path)> Conflict;
};

class ProjectCatalogue
{
  public:
    ProjectCatalogue();
    ~ProjectCatalogue();
    ProjectCatalogue(const ProjectCatalogue&) = delete;
    ProjectCatalogue& operator=(const ProjectCatalogue&) = delete;

    // The entries' descriptions with their file positions, in list order:
    // the model the window's description box shows (and then owns).
    DescriptionList* Descriptions() const { return List; }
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

    // The row of the first entry whose description equals description
    // (letter case a to z ignored), or -1.
    int Find(const QString& description) const { return List->Find(description); }
    int Count() const { return List->rowCount(); }
    // The file name of the entry at row, or empty (no such row, no file).
    QString FileOfRow(int row) const;
    // The row of the entry whose file is name, or -1.
    int RowOfFile(const QString& name) const;
    // Reads the project file at path into a copy of start (the default
    // image) and takes note of the file in Known; betweenLines and
    // listedRegular as for ReadProjectBytes and ParseProjectBytes.
    ProjectReadOutcome ReadFile(const QString& path, const ImageWords& start,
                                const std::function<void()>& betweenLines = {}, bool listedRegular = false);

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
    // Each with a description no entry has (letter case a to z ignored;
    // the first of the folder's listing) becomes an entry, queued in the
    // list (DescriptionList::InsertQueued puts it in place), and is taken
    // into Known; the others stay unknown, so that the look before a save
    // still reads them. Returns the entries made. Nothing is listed while
    // the folder itself is as the last look found it.
    std::vector<AddedProject> TakeAddedFiles(const QString& folder, const Catalogue& catalogue);

    // The start-up scan: every entry of folder named *.DHX in any letter
    // case, in the order the file system lists them, read on a few threads
    // of its own and taken one by one in that order by `taker`'s hooks; each file
    // with a description no entry has is queued in the list
    // (DescriptionList::InsertQueued puts them in place, all at once).
    // `defaults`: the image each file is read into a copy of, and whose
    // description a file without one has.
    void Scan(const QString& folder, const ImageWords& defaults, const ScanHooks& taker);

    // Reads every project file of folder into a copy of `defaults` without
    // a word: the entries (the first file of each description, queued in
    // the list), Known and Highest as the window's start-up scan makes
    // them, and the folder as FolderProjects. Nothing when the folder
    // cannot be listed.
    std::optional<FolderProjects> ScanQuietly(const QString& folder, const ImageWords& defaults);

  private:
    QPointer<DescriptionList> List;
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

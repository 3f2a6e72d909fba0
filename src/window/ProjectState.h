// State of the project store that the main window holds for the whole run.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "io/FilePaths.h"
#include "io/ProjectFile.h"

// What the window's write of a project file came to. Written: on the disk
// whole. NotWritten: the message is shown and the file (if any) is as it
// was. NameTaken: for a new file, the name appeared meanwhile; nothing is
// written and nothing shown. (Its read comes to a ProjectReadStatus.)
enum class ProjectWriteStatus { Written, NotWritten, NameTaken };

struct ProjectWriteOutcome {
    ProjectWriteStatus Status = ProjectWriteStatus::NotWritten;
    // For NotWritten: the text of the box that tells the user.
    QString Message;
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

struct ProjectState {
    // The highest number in the name of any ".DHX" file the scan saw,
    // catalogued or not: a new project is numbered above it, so that it
    // never takes the name of a file already there.
    int32_t HighestFileNumber = 0;
    // Every project file of the program folder read or written, by its
    // name as the file system has it (KnownKey). Another copy of the
    // program may work on the same folder: what it changed shows as a
    // difference from this.
    KnownFiles Known;
    // While the start-up scan runs, the monotonic time (ns) when window
    // messages last ran: the scan lets them run every few milliseconds
    // instead of after every line. -1 at any other time, when a read lets
    // them run after each line.
    int64_t ScanBreathNs = -1;
};

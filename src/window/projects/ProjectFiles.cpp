// Project files of the window: writing the SetupImage, reading a file into
// the ProjectImage.
#include "window/projects/ProjectFiles.h"

#include <time.h>

#include <algorithm>
#include <limits>

#include "io/ProjectFile.h"
#include "io/ProjectText.h"
#include "io/SafeFile.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"
#include "workbench/ProjectWriter.h"

const QString WriteErrorText = QStringLiteral("Error writing to disk\r\n");

namespace
{

const QString DiskFullText = QStringLiteral("The disk is full.\r\n\r\n");

QString ConsequenceOf(bool existed, bool oldKept)
{
    if (!existed)
        return QStringLiteral("The project is not saved.");
    if (oldKept)
        return QStringLiteral("The project is not saved; the file still holds it as saved before.");
    return QStringLiteral("The project is not saved, and the file may be damaged.");
}

// Free bytes where the folder's files go: the environment's answer, or the
// folder's own file system; -1 when that cannot be known.
int64_t FreeSpaceOf(const Environment& env, const QString& folder)
{
    return env.FreeSpace ? env.FreeSpace(folder) : FreeBytes(folder);
}

} // namespace

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void BreatheEvery(int64_t& lastNs, int64_t intervalNs)
{
    const int64_t now = MonotonicNs();
    if (now - lastNs < intervalNs)
        return;
    TMVQ40Setup::ProcessMessages();
    lastNs = MonotonicNs();
}

namespace
{

enum KnownFlag : uint8_t { KnownExists = 1, KnownRegular = 2, KnownFolder = 4 };

size_t HashOfName(QByteArrayView name)
{
    return qHash(name);
}

} // namespace

void KnownFiles::reserve(size_t count)
{
    Records.reserve(count);
    // A name of the program folder is about ten bytes.
    Names.reserve(qsizetype(count * 10));
    size_t slotCount = 16;
    while (slotCount * 3 < count * 4)
        slotCount *= 2;
    if (slotCount > Slots.size())
        Rehash(slotCount);
}

QByteArrayView KnownFiles::NameOf(const Record& record) const
{
    return QByteArrayView(Names.constData() + record.NameStart, record.NameLength);
}

size_t KnownFiles::SlotOf(QByteArrayView name) const
{
    const size_t mask = Slots.size() - 1;
    for (size_t slot = HashOfName(name) & mask;; slot = (slot + 1) & mask)
        if (Slots[slot] == 0 || NameOf(Records[Slots[slot] - 1]) == name)
            return slot;
}

void KnownFiles::Rehash(size_t slotCount)
{
    Slots.assign(slotCount, 0);
    for (size_t i = 0; i < Records.size(); ++i)
        Slots[SlotOf(NameOf(Records[i]))] = uint32_t(i + 1);
}

void KnownFiles::insert(QByteArrayView name, const KnownProjectFile& file)
{
    // No file name is this long; one that were stays unknown, so that a
    // look reads it as a file never seen.
    if (name.size() > std::numeric_limits<uint16_t>::max())
        return;
    if ((Records.size() + 1) * 4 > Slots.size() * 3)
        Rehash(std::max<size_t>(16, Slots.size() * 2));
    const size_t slot = SlotOf(name);
    if (Slots[slot] == 0) {
        Record added;
        added.NameStart = uint32_t(Names.size());
        added.NameLength = uint16_t(name.size());
        Names.append(name);
        Records.push_back(added);
        Slots[slot] = uint32_t(Records.size());
    }
    Record& record = Records[Slots[slot] - 1];
    const PathInfo& info = file.Info;
    record.Flags =
        uint8_t((info.Exists ? KnownExists : 0) | (info.Regular ? KnownRegular : 0) | (info.Folder ? KnownFolder : 0));
    record.Device = info.Device;
    record.Inode = info.Inode;
    record.Size = info.Size;
    record.ModifiedSeconds = info.ModifiedSeconds;
    record.ModifiedNanoseconds = info.ModifiedNanoseconds;
    record.ChangedSeconds = info.ChangedSeconds;
    record.ChangedNanoseconds = info.ChangedNanoseconds;
    record.Hash = uint64_t(file.Hash);
}

std::optional<KnownProjectFile> KnownFiles::find(QByteArrayView name) const
{
    if (Slots.empty())
        return std::nullopt;
    const uint32_t number = Slots[SlotOf(name)];
    if (number == 0)
        return std::nullopt;
    const Record& record = Records[number - 1];
    KnownProjectFile file;
    file.Info.Exists = record.Flags & KnownExists;
    file.Info.Regular = record.Flags & KnownRegular;
    file.Info.Folder = record.Flags & KnownFolder;
    file.Info.Device = record.Device;
    file.Info.Inode = record.Inode;
    file.Info.Size = record.Size;
    file.Info.ModifiedSeconds = record.ModifiedSeconds;
    file.Info.ModifiedNanoseconds = record.ModifiedNanoseconds;
    file.Info.ChangedSeconds = record.ChangedSeconds;
    file.Info.ChangedNanoseconds = record.ChangedNanoseconds;
    file.Hash = size_t(record.Hash);
    return file;
}

void ProjectFileList::reserve(qsizetype count)
{
    Ends.reserve(size_t(count));
    Names.reserve(count * 10);
}

void ProjectFileList::append(const QString& name)
{
    append(QByteArrayView(PathToBytes(name)));
}

void ProjectFileList::append(QByteArrayView name)
{
    Names.append(name);
    Ends.push_back(uint32_t(Names.size()));
}

void ProjectFileList::clear()
{
    Names.clear();
    Ends.clear();
}

QByteArrayView ProjectFileList::bytesAt(qsizetype position) const
{
    const uint32_t start = position == 0 ? 0 : Ends[size_t(position) - 1];
    return QByteArrayView(Names.constData() + start, Ends[size_t(position)] - start);
}

QString ProjectFileList::value(qsizetype position) const
{
    if (position < 0 || position >= size())
        return {};
    return PathFromBytes(bytesAt(position));
}

QByteArray KnownKey(const QString& path)
{
    return PathToBytes(FileNamePart(path));
}

KnownProjectFile KnownFileOf(const QString& path, const FileReadOutcome& read)
{
    if (read.Status == FileReadStatus::Read)
        return {read.Info, ProjectContentHash(read.Bytes)};
    return {read.Status == FileReadStatus::Missing ? PathInfo() : InfoOf(path), 0};
}

bool SameContent(const KnownProjectFile& a, const KnownProjectFile& b)
{
    if (!a.Info.Exists || !b.Info.Exists)
        return a.Info.Exists == b.Info.Exists;
    return a.Info.Size == b.Info.Size && a.Info.ModifiedSeconds == b.Info.ModifiedSeconds &&
           a.Info.ModifiedNanoseconds == b.Info.ModifiedNanoseconds && a.Hash == b.Hash;
}

QString SaveFailureText(const QString& headline, const QString& path, const QString& reason, const QString& consequence)
{
    return headline + DisplayPath(path) + QStringLiteral("\r\n") + reason + QStringLiteral("\r\n\r\n") + consequence +
           QStringLiteral("\r\n");
}

void TMVQ40Setup::InitProjects() {}

ProjectWriteStatus TMVQ40Setup::WriteProjectFile(const QString& path, bool newFile)
{
    const ProjectWriteOutcome written = WriteProjectFileQuietly(path, newFile);
    ShowWriteOutcome(written);
    return written.Status;
}

void TMVQ40Setup::ShowWriteOutcome(const ProjectWriteOutcome& written)
{
    if (written.Status == ProjectWriteStatus::Written)
        InfoBox(QStringLiteral("All data is written to disk.\r\n"));
    else if (written.Status == ProjectWriteStatus::NotWritten)
        ErrorBox(written.Message);
}

ProjectWriteOutcome TMVQ40Setup::WriteProjectFileQuietly(const QString& path, bool newFile)
{
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
    ProcessMessages();
    const bool existed = !newFile && InfoOf(path).Exists;
    // The disk's own free space is asked before each record; the window
    // stays alive between records.
    const ProjectSaveOutcome saved = SaveProject(path, SetupImage, newFile ? WriteMode::CreateNew : WriteMode::Replace,
                                                 {[&] { return FreeSpaceOf(Env, folder); }, [] { ProcessMessages(); }});
    switch (saved.Status) {
    case ProjectSaveStatus::Saved:
        break;
    case ProjectSaveStatus::NameTaken:
        return {ProjectWriteStatus::NameTaken, {}};
    case ProjectSaveStatus::DiskFull:
        return {ProjectWriteStatus::NotWritten,
                SaveFailureText(DiskFullText, path, QStringLiteral("Only %1 bytes are free there.").arg(saved.Free),
                                ConsequenceOf(existed, true))};
    case ProjectSaveStatus::Failed:
        return {ProjectWriteStatus::NotWritten,
                SaveFailureText(IsDiskFull(saved.File) ? DiskFullText : WriteErrorText, path, saved.File.Reason,
                                ConsequenceOf(existed, saved.File.OldKept))};
    }
    Projects.Known.insert(KnownKey(path), {saved.File.Info, ProjectContentHash(saved.Content)});
    CurrentProjectFile = FileNamePart(path);
    RefreshTitle();
    return {ProjectWriteStatus::Written, {}};
}

ProjectReadStatus TMVQ40Setup::ReadProjectFile(const QString& path, bool listedRegular)
{
    LoadDefaultProjectImage();
    FileReadOutcome file = ReadProjectBytes(path, listedRegular);
    Projects.Known.insert(KnownKey(path), KnownFileOf(path, file));
    // The lines go into an image of their own, so that window messages
    // handled between lines never see half of the file in the ProjectImage.
    const ProjectReadOutcome read = ParseProjectBytes(std::move(file), ProjectImage, [this] {
        if (Projects.ScanBreathNs < 0)
            ProcessMessages();
        else
            BreatheEvery(Projects.ScanBreathNs, ScanBreathIntervalNs);
    });
    return TakeProjectRead(path, read);
}

ProjectReadStatus TMVQ40Setup::TakeProjectRead(const QString& path, const ProjectReadOutcome& read)
{
    if (read.Status == ProjectReadStatus::Unreadable) {
        ErrorBox(ReadErrorHeadline(path) + QStringLiteral("\r\n"), ReadFailureSentence(read.File, MaxProjectFileSize));
        return ProjectReadStatus::Unreadable;
    }
    if (read.Status == ProjectReadStatus::Unparsable) {
        CurrentProjectFile.clear();
        LoadDefaultProjectImage();
        ErrorBox(ParseErrorText(path));
        return ProjectReadStatus::Unparsable;
    }
    ProjectImage = read.Image;
    CurrentProjectFile = FileNamePart(path);
    return ProjectReadStatus::Read;
}

#include "workbench/ProjectCatalogue.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <limits>

#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"
#include "io/ProgramFolder.h"
#include "io/ProjectText.h"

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

namespace
{

// The description a project file holds, read without a word to the user
// (another program's file may be anything); empty when it has none or
// cannot be read or parsed.
QString DescriptionIn(const Catalogue& catalogue, FileReadOutcome file)
{
    return ParseProjectBytes(std::move(file), DefaultImage(catalogue)).Description;
}

} // namespace

void NamesAbove::Take(QByteArrayView name) const
{
    const std::string_view bytes(name.data(), size_t(name.size()));
    if (Listed && ProjectNames::CouldBeNewFileName(bytes, Highest))
        Listed->emplace_back(bytes.begin(), bytes.end());
}

FolderChange CheckFolderBeforeSave(const QString& folder, const ProjectCatalogue& projects, const Catalogue& catalogue,
                                   const QString& description, const QString& ownFile, NamesAbove names)
{
    // The file saved over must still be the one this copy loaded.
    if (!ownFile.isEmpty()) {
        const QString path = folder + ownFile;
        const std::optional<KnownProjectFile> known = projects.Known.find(KnownKey(path));
        const FileReadOutcome file = ReadProjectBytes(path);
        const KnownProjectFile now = KnownFileOf(path, file);
        if (known && !SameContent(*known, now))
            return {FolderChangeStatus::FileChanged, path, DescriptionIn(catalogue, file), now};
    }
    // A project saved meanwhile under the description: only files this copy
    // has not seen as they are now can hold one.
    // Each entry's state is taken from the open folder and compared by its
    // name's bytes, so that thousands of unchanged files cost a look each.
    const std::u16string wanted = description.toStdU16String();
    FolderChange change;
    VisitFolderEntries(folder, [&](const QByteArray& nameBytes, const PathInfo& info) {
        names.Take(nameBytes);
        const std::optional<KnownProjectFile> known = projects.Known.find(nameBytes);
        if (known && SameFileState(known->Info, info))
            return true;
        const QString name = PathFromBytes(nameBytes);
        if (!IsProjectFileName(name) || name == ownFile)
            return true;
        const QString path = folder + name;
        const FileReadOutcome file = ReadProjectBytes(path);
        const QString found = DescriptionIn(catalogue, file);
        if (!found.isEmpty() && ProjectNames::SameDescription(found.toStdU16String(), wanted)) {
            change = {FolderChangeStatus::SavedMeanwhile, path, found, KnownFileOf(path, file)};
            return false;
        }
        return true;
    });
    return change;
}

QString FolderChangeText(const FolderChange& change, const QString& description)
{
    const QString path = DisplayPath(change.Path);
    if (change.Status == FolderChangeStatus::SavedMeanwhile)
        return QStringLiteral("Description \"") + description +
               QStringLiteral("\" is used by another project   \r\n\r\n") + path +
               QStringLiteral("\r\nwas saved by another program meanwhile. Nothing is written.\r\n");
    return QStringLiteral("The project file\r\n") + path +
           QStringLiteral("\r\nwas changed by another program since it was loaded. Nothing is written.\r\n\r\n"
                          "Cancel shows the project as the file holds it now; Save replaces it with the "
                          "settings shown.\r\n");
}

void ProjectCatalogue::CountNumberOf(const QString& name)
{
    Highest = std::max(Highest, ProjectNames::FileNumberOf(name.toStdU16String()));
}

ProjectNames::NewFile ProjectCatalogue::NextFile(const QString& folder, const std::vector<std::u16string>* listed) const
{
    // Only a name of digits and ".DHX" numbered above the highest can be
    // a letter-case variant of the new name; the rest are left out at
    // once, as their bytes stand.
    std::vector<std::u16string> names;
    const NamesAbove keep{Highest, &names};
    if (listed)
        names = *listed;
    else
        VisitFolderNames(folder, [&keep](QByteArrayView name) { keep.Take(name); });
    for (qsizetype i = 0; i < Files.size(); ++i)
        keep.Take(Files.bytesAt(i));
    return ProjectNames::NewFileName(Highest, names);
}

std::vector<AddedProject> ProjectCatalogue::TakeAddedFiles(const QString& folder, const Catalogue& catalogue)
{
    std::vector<AddedProject> added;
    // A file made or renamed in the folder changes the folder's own time
    // stamps: while they stand as the last look found them, nothing was
    // added. (A file written over in place is one this copy knows or not a
    // new name: the look before a save reads it.)
    const PathInfo folderNow = InfoOf(folder);
    if (folderNow.Exists && FolderSeen.Exists && SameFileState(folderNow, FolderSeen))
        return added;
    QHash<QByteArray, bool> catalogued;
    catalogued.reserve(Files.size());
    for (qsizetype i = 0; i < Files.size(); ++i)
        catalogued.insert(Files.bytesAt(i).toByteArray(), true);
    const ImageWords defaults = DefaultImage(catalogue);
    VisitFolderEntries(folder, [&](const QByteArray& nameBytes, const PathInfo& info) {
        if (!IsProjectFileName(QByteArrayView(nameBytes)) || catalogued.contains(nameBytes))
            return true;
        const std::optional<KnownProjectFile> known = Known.find(nameBytes);
        if (known && SameFileState(known->Info, info))
            return true;
        const QString name = PathFromBytes(nameBytes);
        const QString path = folder + name;
        FileReadOutcome file = ReadProjectBytes(path);
        const KnownProjectFile now = KnownFileOf(path, file);
        CountNumberOf(name);
        // The name is copied: the listing reuses its bytes.
        added.push_back({QByteArray(nameBytes.constData(), nameBytes.size()),
                         ParseProjectBytes(std::move(file), defaults).Description, now});
        return true;
    });
    // The folder's state is taken before its entries were listed, so that
    // a file added during the look is looked at again next time. A file
    // added within the folder's last time stamp may leave the stamp as it
    // was: a stamp of the last seconds is not relied on.
    constexpr int64_t SettledSeconds = 2;
    const int64_t nowSeconds = QDateTime::currentSecsSinceEpoch();
    FolderSeen = folderNow.ModifiedSeconds + SettledSeconds < nowSeconds &&
                         folderNow.ChangedSeconds + SettledSeconds < nowSeconds
                     ? folderNow
                     : PathInfo();
    return added;
}

std::optional<FolderProjects> ProjectCatalogue::ScanQuietly(const QString& folder, const ImageWords& defaults)
{
    const std::optional<QStringList> entries = FolderEntries(folder);
    if (!entries)
        return std::nullopt;
    FolderProjects projects;
    for (const QString& entry : *entries) {
        projects.Entries.insert(entry.toCaseFolded(), entry);
        if (!IsProjectFileName(entry))
            continue;
        CountNumberOf(entry);
        const QString path = folder + entry;
        FileReadOutcome file = ReadProjectBytes(path);
        Known.insert(KnownKey(path), KnownFileOf(path, file));
        const ProjectReadOutcome project = ParseProjectBytes(std::move(file), defaults);
        if (project.Status != ProjectReadStatus::Read)
            continue;
        const QString key =
            QString::fromStdU16String(ProjectNames::DescriptionKey(Cp1252::DecodeString(DescriptionOf(project.Image))));
        if (!project.Description.isEmpty() && !projects.Descriptions.contains(key))
            Files.append(entry);
        projects.Descriptions.insert(key, entry);
    }
    return projects;
}

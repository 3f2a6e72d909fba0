#include "workbench/ProjectCatalogue.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <limits>

#include "core/model/SetupImage.h"
#include "core/text/Cp1252.h"
#include "io/ProgramFolder.h"
#include "io/ProjectScan.h"
#include "io/ProjectText.h"

namespace
{

// Characters of one block of the text pool; a longer text has a block of
// its own.
constexpr size_t BlockCharacters = 8192;

// A hash that agrees with ProjectNames::SameDescription: a to z count as
// A to Z.
size_t KeyHash(QStringView text)
{
    size_t hash = 1469598103934665603ull;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        hash = (hash ^ (u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u)) * 1099511628211ull;
    }
    return hash ^ (hash >> 29);
}

std::u16string_view View(QStringView text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

} // namespace

DescriptionList::DescriptionList(QObject* parent) : QAbstractListModel(parent) {}

int DescriptionList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Rows.size());
}

QVariant DescriptionList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(Rows.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return Text(index.row()).toString();
    if (role == Qt::UserRole) {
        const int position = FilePosition(index.row());
        return position >= 0 ? QVariant(position) : QVariant();
    }
    return {};
}

QModelIndexList DescriptionList::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                       Qt::MatchFlags flags) const
{
    const int type = (flags & Qt::MatchTypeMask).toInt();
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !start.isValid() || start.model() != this ||
        value.typeId() != QMetaType::QString || (type != Qt::MatchFixedString && type != Qt::MatchExactly))
        return QAbstractListModel::match(start, role, value, hits, flags);
    // A fixed string compares in the letter case asked for, an exact match
    // as the values compare: letter case counts.
    const QString text = value.toString();
    const Qt::CaseSensitivity sensitivity =
        type == Qt::MatchExactly || (flags & Qt::MatchCaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QModelIndexList found;
    const int rows = int(Rows.size()), from = std::min(start.row(), rows);
    // From the start to the end, then (with MatchWrap) from the top to it.
    // Letter case aside, each character folds to one of its own length:
    // texts of other lengths never match.
    for (int pass = 0; pass < ((flags & Qt::MatchWrap) ? 2 : 1); ++pass) {
        const int first = pass == 0 ? from : 0, last = pass == 0 ? rows : from;
        for (int row = first; row < last && (hits < 0 || found.size() < hits); ++row)
            if (Text(row).size() == text.size() && Text(row).compare(text, sensitivity) == 0)
                found.append(index(row, start.column()));
    }
    return found;
}

bool DescriptionList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= int(Rows.size()))
        return false;
    const uint32_t entry = Rows[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        SetText(entry, value.toString());
        Reindex();
        InOrder = false;
    } else if (role == Qt::UserRole) {
        bool ok = false;
        const int position = value.toInt(&ok);
        Entries[entry].FilePosition = ok ? position : -1;
    } else {
        return false;
    }
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags DescriptionList::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool DescriptionList::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > int(Rows.size()) || count <= 0)
        return false;
    beginInsertRows(QModelIndex(), row, row + count - 1);
    InOrder = false;
    for (int i = 0; i < count; ++i) {
        const uint32_t entry = AddEntry({}, -1);
        Rows.insert(Rows.begin() + row + i, entry);
        IndexEntry(entry);
    }
    RenumberFrom(size_t(row));
    endInsertRows();
    return true;
}

bool DescriptionList::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > int(Rows.size()))
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    Rows.erase(Rows.begin() + row, Rows.begin() + row + count);
    // The entries that stay, shown and queued, numbered anew; the pool
    // starts over once nothing is left.
    std::vector<Entry> kept;
    auto keep = [&](uint32_t& entry) {
        kept.push_back(Entries[entry]);
        entry = uint32_t(kept.size() - 1);
    };
    for (uint32_t& entry : Rows)
        keep(entry);
    for (uint32_t& entry : Queued)
        keep(entry);
    Entries = std::move(kept);
    if (Entries.empty())
        Blocks.clear();
    RowOf.assign(Entries.size(), None);
    RenumberFrom(0);
    Reindex();
    endRemoveRows();
    return true;
}

void DescriptionList::InsertSorted(int row, QStringView text, int filePosition)
{
    beginInsertRows(QModelIndex(), row, row);
    const uint32_t entry = AddEntry(text, filePosition);
    Rows.insert(Rows.begin() + row, entry);
    IndexEntry(entry);
    RenumberFrom(size_t(row));
    endInsertRows();
}

void DescriptionList::Reserve(size_t count)
{
    const size_t total = Entries.size() + count;
    Entries.reserve(total);
    RowOf.reserve(total);
    Rows.reserve(total);
    Queued.reserve(Queued.size() + count);
    size_t size = 16;
    while (size < 2 * (total + 1))
        size *= 2;
    if (size > Index.size()) {
        Index.clear();
        Index.shrink_to_fit();
        Reindex(size);
    }
}

void DescriptionList::Queue(QStringView text, int filePosition)
{
    Queued.push_back(AddEntry(text, filePosition));
    IndexEntry(Queued.back());
}

template <typename Visit> void DescriptionList::ForEachEqual(QStringView description, Visit visit) const
{
    if (Index.empty())
        return;
    const size_t mask = Index.size() - 1;
    for (size_t slot = KeyHash(description) & mask; Index[slot] != None; slot = (slot + 1) & mask)
        if (ProjectNames::SameDescription(View(TextOf(Index[slot])), View(description)))
            visit(Index[slot]);
}

int DescriptionList::Find(QStringView description) const
{
    Renumber();
    uint32_t first = None;
    ForEachEqual(description, [&](uint32_t entry) { first = std::min(first, RowOf[entry]); });
    return first == None ? -1 : int(first);
}

int DescriptionList::FilePositionOf(QStringView description) const
{
    // The first shown, else the first queued.
    Renumber();
    uint32_t row = None, queued = None;
    ForEachEqual(description, [&](uint32_t entry) {
        if (RowOf[entry] != None)
            row = std::min(row, RowOf[entry]);
        else
            queued = std::min(queued, entry);
    });
    if (row != None)
        return FilePosition(int(row));
    return queued == None ? -1 : Entries[queued].FilePosition;
}

bool DescriptionList::InsertQueued(const std::function<bool(QStringView, QStringView)>& less,
                                   const std::function<void()>& between)
{
    if (Queued.empty())
        return false;
    auto before = [&](uint32_t a, uint32_t b) { return less(TextOf(a), TextOf(b)); };
    // A merge sort from the bottom up, stable, with room to breathe after
    // each merge.
    std::vector<uint32_t> sorted(Queued.size());
    const size_t n = Queued.size();
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t low = 0; low < n; low += 2 * width) {
            const size_t middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
            std::merge(Queued.begin() + low, Queued.begin() + middle, Queued.begin() + middle, Queued.begin() + high,
                       sorted.begin() + low, before);
            if (between)
                between();
        }
        Queued.swap(sorted);
    }
    // Behind the shown items that compare equal: std::merge takes from the
    // first range first.
    std::vector<uint32_t> rows(Rows.size() + Queued.size());
    std::merge(Rows.begin(), Rows.end(), Queued.begin(), Queued.end(), rows.begin(), before);
    beginResetModel();
    Rows = std::move(rows);
    Queued.clear();
    Queued.shrink_to_fit();
    RenumberFrom(0);
    endResetModel();
    return true;
}

bool DescriptionList::Sort(const std::function<bool(QStringView, QStringView)>& less)
{
    auto before = [&](uint32_t a, uint32_t b) { return less(TextOf(a), TextOf(b)); };
    if (InOrder || std::is_sorted(Rows.begin(), Rows.end(), before)) {
        InOrder = true;
        return false;
    }
    beginResetModel();
    std::stable_sort(Rows.begin(), Rows.end(), before);
    RenumberFrom(0);
    InOrder = true;
    endResetModel();
    return true;
}

QStringView DescriptionList::TextOf(uint32_t entry) const
{
    const Entry& e = Entries[entry];
    return QStringView(Blocks[e.Block].data() + e.At, qsizetype(e.Length));
}

uint32_t DescriptionList::AddEntry(QStringView text, int filePosition)
{
    Entries.push_back({});
    Entries.back().FilePosition = filePosition;
    RowOf.push_back(None);
    const uint32_t entry = uint32_t(Entries.size() - 1);
    SetText(entry, text);
    return entry;
}

void DescriptionList::SetText(uint32_t entry, QStringView text)
{
    const size_t length = size_t(text.size());
    if (Blocks.empty() || Blocks.back().size() + length > Blocks.back().capacity()) {
        Blocks.emplace_back();
        Blocks.back().reserve(std::max(BlockCharacters, length));
    }
    std::u16string& block = Blocks.back();
    Entry& e = Entries[entry];
    e.Block = uint32_t(Blocks.size() - 1);
    e.At = uint32_t(block.size());
    e.Length = uint32_t(length);
    block.append(reinterpret_cast<const char16_t*>(text.utf16()), length);
}

void DescriptionList::IndexEntry(uint32_t entry)
{
    // Half full at most; a larger table takes every entry anew, this one
    // too (it is in the rows or the queue already).
    if (2 * (Indexed + 1) > Index.size()) {
        Reindex();
        return;
    }
    const size_t mask = Index.size() - 1;
    size_t slot = KeyHash(TextOf(entry)) & mask;
    while (Index[slot] != None)
        slot = (slot + 1) & mask;
    Index[slot] = entry;
    ++Indexed;
}

void DescriptionList::Reindex(size_t least)
{
    size_t size = 16;
    while (size < 2 * (Entries.size() + 1) || size < least)
        size *= 2;
    Index.assign(size, None);
    Indexed = 0;
    for (uint32_t entry : Rows)
        IndexEntry(entry);
    for (uint32_t entry : Queued)
        IndexEntry(entry);
}

void DescriptionList::RenumberFrom(size_t row)
{
    // Done when a row is asked for, once for all the moves before: an
    // insert costs no pass over the rows behind it.
    Stale = std::min(Stale, row);
}

void DescriptionList::Renumber() const
{
    for (size_t r = Stale; r < Rows.size(); ++r)
        RowOf[Rows[r]] = uint32_t(r);
    Stale = SIZE_MAX;
}

ProjectCatalogue::ProjectCatalogue() : List(new DescriptionList) {}

ProjectCatalogue::~ProjectCatalogue()
{
    // A box that shows the list owns it.
    if (List && !List->parent())
        delete List.data();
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
        // One entry a description, as at the start: a file without one, or
        // whose description an entry (or a file queued before it) has,
        // stays unknown, so that the look before a save still reads it.
        const QString description = ParseProjectBytes(std::move(file), defaults).Description;
        if (description.isEmpty() || List->FilePositionOf(description) >= 0)
            return true;
        Known.insert(nameBytes, now);
        Files.append(QByteArrayView(nameBytes));
        List->Queue(description, int(Files.size() - 1));
        // The name is copied: the listing reuses its bytes.
        added.push_back({QByteArray(nameBytes.constData(), nameBytes.size()), description, now});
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
        if (!project.Description.isEmpty() && List->FilePositionOf(project.Description) < 0) {
            Files.append(entry);
            List->Queue(project.Description, int(Files.size() - 1));
        }
        projects.Descriptions.insert(key, entry);
    }
    return projects;
}

QString ProjectCatalogue::FileOfRow(int row) const
{
    if (row < 0 || row >= Count())
        return {};
    return FileAt(List->FilePosition(row));
}

int ProjectCatalogue::RowOfFile(const QString& name) const
{
    for (int row = 0; row < Count(); ++row)
        if (FileOfRow(row) == name)
            return row;
    return -1;
}

ProjectReadOutcome ProjectCatalogue::ReadFile(const QString& path, const ImageWords& start,
                                              const std::function<void()>& betweenLines, bool listedRegular)
{
    FileReadOutcome file = ReadProjectBytes(path, listedRegular);
    Known.insert(KnownKey(path), KnownFileOf(path, file));
    // The lines go into an image of their own, so that what runs between
    // lines never sees half of the file.
    return ParseProjectBytes(std::move(file), start, betweenLines);
}

void ProjectCatalogue::Scan(const QString& folder, const ImageWords& defaults, const ScanHooks& taker)
{
    // Every entry named *.DHX in any letter case, files or not, in the
    // order in which the file system lists them; names as the file system
    // has them, UTF-8 or not; the listing tells which are regular files,
    // so that those are opened without a look of their own first.
    FolderListing listing;
    listing.List(folder);
    listing.KeepOnly([](QByteArrayView name) { return IsProjectFileName(name); });
    const size_t count = listing.size();
    // Room for every file at once: storage that grows by doubling holds
    // the old and the new copy for a moment, and the peak counts.
    Files.reserve(Files.size() + qsizetype(count));
    Known.reserve(Known.size() + count);
    List->Reserve(count);
    const QString noDescription = DescriptionText(defaults);
    // The files are opened, read and parsed a little ahead on threads of
    // the scan's own; each is taken here in the listing's order, as if it
    // had been read here. While a file is not there yet, the taker
    // breathes.
    ProjectScan scan(folder, std::move(listing), defaults, ProjectScan::ThreadsFor(count));
    for (size_t i = 0; i < count; ++i) {
        std::optional<ScannedProject> scanned;
        while (!(scanned = scan.Take(taker.WaitNs())))
            taker.Breathe();
        const QByteArrayView nameBytes = scan.Listing().NameAt(i);
        const QString name = PathFromBytes(nameBytes);
        const QString path = folder + name;
        Known.insert(nameBytes, {scanned->State, scanned->ContentHash});
        const ProjectReadStatus result = taker.Take(path, scanned->Read);
        const QString& description = result == ProjectReadStatus::Read ? scanned->Read.Description : noDescription;
        CountNumberOf(name);
        taker.Breathe();
        if (description.isEmpty()) {
            if (result != ProjectReadStatus::Unparsable)
                taker.NoDescription(path);
            continue;
        }
        const int holder = List->FilePositionOf(description);
        if (holder >= 0) {
            taker.Conflict(description, folder + Files.value(holder), path);
            continue;
        }
        Files.append(nameBytes);
        List->Queue(description, int(Files.size() - 1));
    }
}

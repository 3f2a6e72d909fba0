#include "window/DescriptionComboBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>

#include "core/project/ProjectNames.h"
#include "core/text/Cp1252.h"

namespace
{

// Keeps the typed text to what the device's description field can hold:
// characters that Windows-1252 has (one byte each; others, and line
// breaks, are dropped from pasted text) and at most 63 of them.
class DescriptionValidator final : public QValidator
{
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        for (int i = input.size() - 1; i >= 0; --i) {
            const QChar c = input[i];
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || !Cp1252::CanEncode(c.unicode())) {
                input.remove(i, 1);
                if (pos > i)
                    --pos;
            }
        }
        if (input.size() > DescriptionComboBox::MaxDescriptionLength)
            return Invalid;
        return Acceptable;
    }
};

// The locale whose order the list follows: the collation setting of the
// environment (LC_ALL, LC_COLLATE, LANG, the first one set), else the
// system's. The C locale names no language and orders by code, which puts
// every accented letter after "z": the Unicode default order (that of
// English) serves there.
QLocale CollationLocale()
{
    QByteArray name;
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        name = qgetenv(variable);
        if (!name.isEmpty())
            break;
    }
    const QLocale locale = name.isEmpty() ? QLocale::system() : QLocale(QString::fromLocal8Bit(name));
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English);
    return locale;
}

QCollator DescriptionCollator()
{
    QCollator collator(CollationLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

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

DescriptionComboBox::DescriptionComboBox(QWidget* parent)
    : QComboBox(parent), List(new DescriptionList(this)), Collator(DescriptionCollator())
{
    setModel(List);
    // Every item is one line of text in the same font, so the list lays
    // out by the size of one: a list of thousands is not measured item by
    // item after every change.
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setUniformItemSizes(true);
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (CurrentMode == ListMode)
            emit descriptionChanged();
    });
}

bool DescriptionComboBox::Less(QStringView a, QStringView b) const
{
    return Collator.compare(a, b) < 0;
}

void DescriptionComboBox::setMode(Mode mode)
{
    if (mode == CurrentMode)
        return;
    const QString text = currentText();
    setCurrentIndex(-1);
    CurrentMode = mode;
    setEditable(mode == EntryMode);
    if (mode == EntryMode)
        attachLineEdit();
    // The list in sorted order, as if every item were added again in the
    // order it stands: a stable sort, and none when nothing was renamed out
    // of its place.
    List->Sort([this](QStringView a, QStringView b) { return Less(a, b); });
    setCurrentIndex(-1);
    if (mode == EntryMode) {
        lineEdit()->setText(text.left(MaxDescriptionLength));
        placeField();
    }
    update();
}

void DescriptionComboBox::attachLineEdit()
{
    QLineEdit* edit = lineEdit();
    edit->setMaxLength(MaxDescriptionLength);
    // The box takes the focus for its field (it is the field's focus
    // proxy), so the field is no stop of its own in the tab order. The
    // field hands its policy on to the box: the box's is set again after.
    const Qt::FocusPolicy policy = focusPolicy();
    edit->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(policy);
    edit->setValidator(new DescriptionValidator(edit));
    connect(edit, &QLineEdit::textEdited, this, [this](const QString&) {
        if (CurrentMode == EntryMode)
            emit descriptionChanged();
    });
    // The typed text is never completed from or added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

int DescriptionComboBox::addSorted(const QString& description, int filePosition)
{
    // The list is kept sorted, so the place behind the last item that
    // compares less or equal is found by halving: a scan of thousands of
    // projects stays O(n log n) in comparisons.
    int at = 0;
    int end = count();
    while (at < end) {
        const int middle = at + (end - at) / 2;
        if (!Less(description, List->Text(middle)))
            at = middle + 1;
        else
            end = middle;
    }
    const int keep = currentIndex();
    const QString typed = lineEdit() ? lineEdit()->text() : QString();
    List->InsertSorted(at, description, filePosition);
    // The first item of an empty list would become selected by itself.
    if (keep < 0)
        setCurrentIndex(-1);
    if (lineEdit())
        lineEdit()->setText(typed);
    return at;
}

void DescriptionComboBox::queueSorted(const QString& description, int filePosition)
{
    List->Queue(description, filePosition);
}

void DescriptionComboBox::reserve(int count)
{
    List->Reserve(size_t(std::max(0, count)));
}

void DescriptionComboBox::insertQueued(const std::function<void()>& between)
{
    if (!List->HasQueued())
        return;
    const int keep = currentIndex();
    const uint32_t kept = keep >= 0 ? List->EntryAt(keep) : 0;
    const QString typed = lineEdit() ? lineEdit()->text() : QString();
    List->InsertQueued([this](QStringView a, QStringView b) { return Less(a, b); }, between);
    setCurrentIndex(keep >= 0 ? List->RowOfEntry(kept) : -1);
    if (lineEdit())
        lineEdit()->setText(typed);
}

int DescriptionComboBox::findDescription(const QString& description) const
{
    return List->Find(description);
}

int DescriptionComboBox::filePositionOf(const QString& description) const
{
    return List->FilePositionOf(description);
}

int DescriptionComboBox::compareDescriptions(const QString& a, const QString& b) const
{
    return Collator.compare(a, b);
}

void DescriptionComboBox::renameItem(int index, const QString& description)
{
    const QString typed = lineEdit() ? lineEdit()->text() : QString();
    setItemText(index, description);
    if (lineEdit())
        lineEdit()->setText(typed);
}

int DescriptionComboBox::filePositionAt(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    return List->FilePosition(index);
}

void DescriptionComboBox::showPopup()
{
    // In EntryMode the list part is hidden.
    if (CurrentMode == EntryMode)
        return;
    emit listAboutToShow();
    QComboBox::showPopup();
}

void DescriptionComboBox::keyPressEvent(QKeyEvent* event)
{
    // In EntryMode the keys that step through the list would replace the
    // typed text with a saved description.
    if (CurrentMode == EntryMode) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            event->accept();
            return;
        default:
            break;
        }
    }
    QComboBox::keyPressEvent(event);
}

void DescriptionComboBox::placeField()
{
    // In EntryMode the field takes the whole box, the list's button away.
    if (CurrentMode != EntryMode || !lineEdit())
        return;
    QStyleOptionFrame frame;
    frame.initFrom(this);
    const int width = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    lineEdit()->setGeometry(rect().adjusted(width + 1, width, -width - 1, -width));
}

void DescriptionComboBox::paintEvent(QPaintEvent* event)
{
    if (CurrentMode != EntryMode) {
        QComboBox::paintEvent(event);
        return;
    }
    // Drawn as a one-line text field.
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    if (hasFocus())
        frame.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
}

void DescriptionComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    placeField();
}

void DescriptionComboBox::showEvent(QShowEvent* event)
{
    QComboBox::showEvent(event);
    placeField();
}

void DescriptionComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    placeField();
}

void DescriptionComboBox::wheelEvent(QWheelEvent* event)
{
    if (CurrentMode == EntryMode) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

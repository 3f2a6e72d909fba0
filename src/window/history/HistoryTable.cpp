/*
 * Feeds a table view with log records read backward in batches, so rows are appended from newest
 * to oldest. Reload opens a reader, resets the state of the backward walk and fetches the first
 * batch; the view then asks canFetchMore and calls fetchMore as it scrolls. Oldest carries the
 * position from one batch to the next, and AtEnd stops the fetching at the log's start or on a
 * failure, whose reason is kept in Why.
 */
#include "window/history/HistoryTable.h"

HistoryTable::HistoryTable(QObject* parent) : QAbstractTableModel(parent) {}

HistoryTable::~HistoryTable() = default;

bool HistoryTable::Reload(const QString& folder, const QString& device, const QString& filter)
{
    // The reset is closed before the first fetch, because fetchMore announces its own row
    // insertion and that must not be nested in a reset.
    beginResetModel();
    Rows.clear();
    // Starts afresh together with Oldest: both belong to one walk from the newest record down.
    Outcomes = {};
    Device = device;
    Filter = filter;
    Oldest = 0;
    Why.clear();
    Reader = std::make_unique<History::LogReader>(folder);
    AtEnd = !Reader->Open();
    if (AtEnd)
        Why = Reader->Reason();
    endResetModel();
    if (!AtEnd)
        fetchMore({});
    // Also false when the log opened but the first batch failed to read.
    return Why.isEmpty();
}

void HistoryTable::Clear()
{
    beginResetModel();
    Rows.clear();
    // Pointers obtained from Log() are invalid from here on; Reload replaces the reader likewise.
    Reader.reset();
    Why.clear();
    AtEnd = true;
    endResetModel();
}

int HistoryTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Rows.size());
}

int HistoryTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Serves both display and filter, so a text search sees exactly what the table shows, including
// the joined "port (device)" text.
QString HistoryTable::Cell(const Row& row, int column) const
{
    const History::Record& record = row.Record;
    switch (column) {
    case TimeColumn:
        return record.Local;
    case OperationColumn:
        return record.Operation;
    case PortColumn:
        return QStringLiteral("%1 (%2)").arg(record.Port, record.Device);
    case DescriptionColumn:
        return record.Description;
    case OutcomeColumn:
        return row.Outcome;
    case ProjectColumn:
        return record.ProjectFile;
    }
    return {};
}

bool HistoryTable::Matches(const Row& row) const
{
    if (!Device.isEmpty() && History::DeviceOf(row.Record) != Device)
        return false;
    if (Filter.isEmpty())
        return true;
    for (int column = 0; column < ColumnCount; ++column)
        if (Cell(row, column).contains(Filter, Qt::CaseInsensitive))
            return true;
    return false;
}

QVariant HistoryTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(Rows.size()))
        return {};
    const Row& row = Rows[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
        return Cell(row, index.column());
    return {};
}

QVariant HistoryTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // The vertical header shows the record's own number, which differs from the row position.
    if (orientation == Qt::Vertical)
        return section < int(Rows.size()) ? QVariant(Rows[size_t(section)].Record.Number) : QVariant();
    static const char* const names[ColumnCount] = {"Local time",  "Operation", "Port and device",
                                                   "Description", "Outcome",   "Project file"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QString();
}

bool HistoryTable::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !AtEnd;
}

void HistoryTable::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || AtEnd || !Reader)
        return;
    // Read on from the oldest record read (from the end the first time)
    // until a batch of rows has come together or the log's start is
    // reached; the records that do not match pass through as well.
    std::vector<Row> found;
    bool full = false;
    const bool read = Reader->Backward(
        [&](const History::Record& record) {
            // The outcome is taken before the filter decides, so that records left out still pass
            // through Outcomes.
            Row row{record, Outcomes.Shown(record)};
            Oldest = record.Number;
            if (Matches(row))
                found.push_back(std::move(row));
            // With Batch 200, the 200th match ends the reading; if that was record 301, Oldest
            // stays 301 for the next fetch.
            full = int(found.size()) >= Batch;
            return !full;
        },
        Oldest);
    // Record 1 is the oldest a log holds: nothing is older.
    AtEnd = !read || !full || Oldest <= 1;
    // Rows found before the failure are still added below.
    if (!read)
        Why = Reader->Reason();
    if (found.empty())
        return;
    // The last index is inclusive: 200 rows present and 50 found announce 200 to 249.
    beginInsertRows({}, int(Rows.size()), int(Rows.size() + found.size()) - 1);
    for (Row& row : found)
        Rows.push_back(std::move(row));
    endInsertRows();
}

int HistoryTable::RowOf(int number) const
{
    for (size_t at = 0; at < Rows.size(); ++at)
        if (Rows[at].Record.Number == number)
            return int(at);
    return -1;
}

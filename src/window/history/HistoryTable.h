// The records of the history as a table, newest first, read from the log's
// end as the view scrolls to them (fetchMore): a log of any size opens
// with the rows of one screen read. Every record passes through on the
// way, so that a started write is shown with its outcome, and the rows
// can be narrowed to one device and to a text.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <vector>

#include "history/LogReader.h"
#include "history/RecordChoice.h"

class HistoryTable : public QAbstractTableModel
{
    Q_OBJECT
  public:
    enum Column { TimeColumn, OperationColumn, PortColumn, DescriptionColumn, OutcomeColumn, ProjectColumn };
    static constexpr int ColumnCount = 6;
    // The rows one fetch adds, at most.
    static constexpr int Batch = 200;

    explicit HistoryTable(QObject* parent = nullptr);
    ~HistoryTable() override;

    // Reads the log of history folder `folder` again from its end: only
    // the records of `device` (History::DeviceOf) when it is not empty,
    // only those with `filter` in one of the columns (any case) when it
    // is not empty. False with Reason() when the log cannot be read.
    bool Reload(const QString& folder, const QString& device, const QString& filter);
    // No rows and no log.
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    const History::Record& RecordAt(int row) const { return Rows[size_t(row)].Record; }
    // The row of record `number`; -1 when it is not among the rows read.
    int RowOf(int number) const;
    // The log as opened by the last Reload; null before it.
    History::LogReader* Log() const { return Reader.get(); }
    const QString& Reason() const { return Why; }

  private:
    struct Row {
        History::Record Record;
        QString Outcome;
    };
    QString Cell(const Row& row, int column) const;
    bool Matches(const Row& row) const;

    std::unique_ptr<History::LogReader> Reader;
    std::vector<Row> Rows;
    History::NewestFirstOutcomes Outcomes;
    QString Device;
    QString Filter;
    QString Why;
    // The number of the oldest record read so far; 0 before the first.
    int Oldest = 0;
    bool AtEnd = true;
};

// The description box: a drop-down list of the saved descriptions
// (ListMode) or a one-line text field for typing a new one (EntryMode).
#pragma once

#include <QAbstractListModel>
#include <QCollator>
#include <QComboBox>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/model/SetupImage.h"

// The items of the description box: each text with the file position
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

class DescriptionComboBox : public QComboBox
{
    Q_OBJECT

  public:
    enum Mode { ListMode, EntryMode };
    // The longest description the image holds.
    static constexpr int MaxDescriptionLength = ::MaxDescriptionLength;

    explicit DescriptionComboBox(QWidget* parent = nullptr);

    Mode mode() const { return CurrentMode; }
    // Switches the style; keeps the text and the list (rebuilt in sorted
    // order with each item's file position) and leaves no item selected.
    // Switching to the current mode does nothing.
    void setMode(Mode mode);
    // Inserts a description at its sorted place (ascending in the order of
    // the user's language, letter case ignored, after the items that
    // compare equal) with its file position; returns the item's index. The
    // selection and a typed text stay.
    int addSorted(const QString& description, int filePosition);
    // Adds a description to be put at its sorted place by insertQueued,
    // with all queued since the last time; it is found by the look-ups
    // below at once. For a scan of many projects: one sort instead of a
    // search and a move of the list for each.
    void queueSorted(const QString& description, int filePosition);
    // Room for count more descriptions (of a scan), made at once.
    void reserve(int count);
    // Puts the queued descriptions at the places addSorted would have
    // given them one by one, in the order queued; between() runs between
    // steps of the sort. The selection and a typed text stay.
    void insertQueued(const std::function<void()>& between = {});
    // The index of the first item equal to description (letter case a to z
    // ignored), or -1.
    int findDescription(const QString& description) const;
    // The file position of the item, shown or queued, equal to
    // description, or -1.
    int filePositionOf(const QString& description) const;
    // The order of the list: negative, 0 or positive as a sorts before,
    // with or after b.
    int compareDescriptions(const QString& a, const QString& b) const;
    // Replaces an item's text where it stands; a typed text stays.
    void renameItem(int index, const QString& description);
    // The file position stored with an item, or -1.
    int filePositionAt(int index) const;

    void showPopup() override;

  signals:
    // The user picked an item (ListMode) or changed the text (EntryMode).
    void descriptionChanged();
    // The list is about to open (ListMode): what it shows may be brought
    // up to date first.
    void listAboutToShow();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void attachLineEdit();
    bool Less(QStringView a, QStringView b) const;
    DescriptionList* List;
    void placeField();
    Mode CurrentMode = ListMode;
    // Decided when the box is made, at start-up.
    QCollator Collator;
};

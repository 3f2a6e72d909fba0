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
#include "workbench/ProjectCatalogue.h"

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

    // Shows the entries of list (a catalogue's), which the box takes over
    // from then on, in place of its own.
    void showList(DescriptionList* list);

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

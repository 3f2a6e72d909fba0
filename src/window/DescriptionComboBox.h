// The description box: a drop-down list of the saved descriptions
// (ListMode) or a one-line text field for typing a new one (EntryMode).
#pragma once

#include <QCollator>
#include <QComboBox>

#include "core/model/SetupImage.h"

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

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void attachLineEdit();
    void placeField();
    Mode CurrentMode = ListMode;
    // Decided when the box is made, at start-up.
    QCollator Collator;
};

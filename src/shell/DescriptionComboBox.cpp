#include "shell/DescriptionComboBox.h"

#include <QLineEdit>
#include <QValidator>

#include "model/Cp1252.h"

namespace {

// Accepts only text that one byte of Windows-1252 per character can hold,
// up to the length the description field has room for.
class DescriptionValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        if (input.size() > DescriptionComboBox::MaxDescriptionLength)
            return Invalid;
        for (QChar c : input)
            if (!Cp1252::CanEncode(c.unicode()))
                return Invalid;
        return Acceptable;
    }
};

}  // namespace

DescriptionComboBox::DescriptionComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (CurrentMode == ListMode)
            emit descriptionChanged();
    });
}

void DescriptionComboBox::setMode(Mode mode)
{
    if (mode == CurrentMode)
        return;
    const QString text = currentText();
    QList<QPair<QString, int>> items;
    for (int i = 0; i < count(); ++i)
        items.append({itemText(i), filePositionAt(i)});
    clear();
    CurrentMode = mode;
    setEditable(mode == EntryMode);
    for (const auto& [description, position] : items)
        addSorted(description, position);
    setCurrentIndex(-1);
    if (mode == EntryMode) {
        attachLineEdit();
        lineEdit()->setText(text.left(MaxDescriptionLength));
    }
}

void DescriptionComboBox::attachLineEdit()
{
    QLineEdit* edit = lineEdit();
    edit->setMaxLength(MaxDescriptionLength);
    edit->setValidator(new DescriptionValidator(edit));
    connect(edit, &QLineEdit::textEdited, this, [this](const QString&) {
        if (CurrentMode == EntryMode)
            emit descriptionChanged();
    });
    // An editable box keeps its completer and insert policy from working.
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
        if (QString::compare(itemText(middle), description, Qt::CaseInsensitive) <= 0)
            at = middle + 1;
        else
            end = middle;
    }
    const int keep = currentIndex();
    insertItem(at, description, filePosition);
    if (keep < 0)
        setCurrentIndex(-1);
    return at;
}

int DescriptionComboBox::filePositionAt(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    bool ok = false;
    const int position = itemData(index).toInt(&ok);
    return ok ? position : -1;
}

void DescriptionComboBox::showPopup()
{
    // In EntryMode the list part is hidden.
    if (CurrentMode == EntryMode)
        return;
    QComboBox::showPopup();
}

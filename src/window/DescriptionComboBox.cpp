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

void DescriptionComboBox::showList(DescriptionList* list)
{
    // The list of its own goes with setModel, which deletes a model the box
    // owns.
    list->setParent(this);
    List = list;
    setModel(list);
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

#include "window/AccessibleSettings.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>

namespace
{

using Relations = QList<QPair<QAccessibleInterface*, QAccessible::Relation>>;

enum class Kind { Frame, List, Box, Status, Progress, Caption };

struct Labelled {
    Kind What = Kind::List;
    QList<QPointer<QLabel>> Labels;
};

QHash<const QObject*, Labelled>& Registry()
{
    static QHash<const QObject*, Labelled> registry;
    return registry;
}

// The registered controls in the order they were registered (the order of
// the pages), for the labels' relations.
QList<const QObject*>& Order()
{
    static QList<const QObject*> order;
    return order;
}

// The relations Qt finds for a widget (the labels whose buddy it is, the
// objects its signals reach) with the labels replaced by the given ones.
Relations WithLabels(const Relations& found, const QObject* object, QAccessible::Relation match)
{
    Relations result;
    for (const auto& relation : found)
        if (relation.second != QAccessible::Label)
            result.append(relation);
    if (!(match & QAccessible::Label))
        return result;
    for (const QPointer<QLabel>& label : Registry().value(object).Labels)
        if (label)
            if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label.data()))
                result.append({iface, QAccessible::Label});
    return result;
}

// The interfaces made here, told from those Qt makes by itself: named by
// what the widget shows unless it has an accessible name, labelled by the
// labels it was given.
class ReaderInterface : public QAccessibleWidget
{
  public:
    using QAccessibleWidget::QAccessibleWidget;

    // The name a reader says when the widget has no accessible name.
    virtual QString ShownName() const = 0;

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return ShownName();
        return QAccessibleWidget::text(t);
    }
    Relations relations(QAccessible::Relation match) const override
    {
        return WithLabels(QAccessibleWidget::relations(match), object(), match);
    }
};

// A caption's text as a reader says it: "&Desciption" is "Desciption".
QString ReadText(const QString& shown)
{
    return QString(shown).remove(QLatin1Char('&')).trimmed();
}

// The main window: a frame, as a reader expects a program's window to be.
class Frame final : public ReaderInterface
{
  public:
    explicit Frame(QWidget* window) : ReaderInterface(window, QAccessible::Window) {}

    QString ShownName() const override { return widget()->windowTitle(); }
};

class SettingList final : public ReaderInterface
{
  public:
    explicit SettingList(QComboBox* list) : ReaderInterface(list, QAccessible::ComboBox) {}

    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }

    // Named by the value it shows, as a reader announces a list.
    QString ShownName() const override { return List()->currentText(); }
    // The popup's list of choices.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == List()->view() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            List()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }
};

class SettingBox final : public ReaderInterface
{
  public:
    explicit SettingBox(QCheckBox* box) : ReaderInterface(box, QAccessible::CheckBox) {}

    QCheckBox* Box() const { return static_cast<QCheckBox*>(widget()); }

    QString ShownName() const override { return ReadText(Box()->text()); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Box()->isChecked();
        return s;
    }
    QStringList actionNames() const override { return QStringList{toggleAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action == toggleAction() || action == pressAction())
            Box()->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

// A status value: static text named by what it shows.
class StatusValue final : public ReaderInterface
{
  public:
    explicit StatusValue(QLabel* label) : ReaderInterface(label, QAccessible::StaticText) {}

    QString ShownName() const override { return static_cast<const QLabel*>(widget())->text(); }
};

class ProgressValue final : public ReaderInterface, public QAccessibleValueInterface
{
  public:
    explicit ProgressValue(QLabel* label) : ReaderInterface(label, QAccessible::ProgressBar) {}

    QLabel* Label() const { return static_cast<QLabel*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString ShownName() const override { return Label()->text(); }
    // The percentage shown, 0 while none is.
    QVariant currentValue() const override
    {
        static const QRegularExpression percent(QStringLiteral("^\\s*(\\d+)\\s*%"));
        const QRegularExpressionMatch match = percent.match(Label()->text());
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

// A caption: the label of the controls that name it among their labels,
// and of no other (its buddy is for its accelerator, not for readers).
class Caption final : public ReaderInterface
{
  public:
    explicit Caption(QLabel* label) : ReaderInterface(label, QAccessible::StaticText) {}

    QString ShownName() const override { return static_cast<const QLabel*>(widget())->text().remove(QLatin1Char('&')); }
    Relations relations(QAccessible::Relation match) const override
    {
        Relations result;
        for (const auto& relation : QAccessibleWidget::relations(match))
            if (relation.second != QAccessible::Labelled && relation.second != QAccessible::Label)
                result.append(relation);
        if (!(match & QAccessible::Labelled))
            return result;
        for (const QObject* control : Order())
            if (Registry().value(control).Labels.contains(static_cast<QLabel*>(widget())))
                if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QObject*>(control)))
                    result.append({iface, QAccessible::Labelled});
        return result;
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // Asked for each class of the object from its own up: answered once.
    if (!object || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const auto found = Registry().constFind(object);
    if (found == Registry().cend())
        return nullptr;
    switch (found->What) {
    case Kind::Frame:
        return new Frame(static_cast<QWidget*>(object));
    case Kind::List:
        return new SettingList(static_cast<QComboBox*>(object));
    case Kind::Box:
        return new SettingBox(static_cast<QCheckBox*>(object));
    case Kind::Status:
        return new StatusValue(static_cast<QLabel*>(object));
    case Kind::Progress:
        return new ProgressValue(static_cast<QLabel*>(object));
    case Kind::Caption:
        return new Caption(static_cast<QLabel*>(object));
    }
    return nullptr;
}

void Register(QWidget* widget, Kind kind, const QList<QLabel*>& labels)
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
    Labelled entry;
    entry.What = kind;
    for (QLabel* label : labels)
        entry.Labels.append(label);
    Registry().insert(widget, entry);
    Order().append(widget);
    QObject::connect(widget, &QObject::destroyed, [widget] {
        Registry().remove(widget);
        Order().removeAll(widget);
    });
    // With a reader already listening, Qt may have made the widget's own
    // interface (a label's text set, a name given): it goes, so that the
    // next look at the widget takes this one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<ReaderInterface*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

// Names the text field of a list that takes typed text, whenever the list
// has made a new one.
class FieldNamer final : public QObject
{
  public:
    FieldNamer(QComboBox* list, QLabel* caption) : QObject(list), List(list), Caption(caption)
    {
        list->installEventFilter(this);
        NameField();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Destroy)
            NameField();
        return false;
    }

  private:
    void NameField()
    {
        QLineEdit* field = List->lineEdit();
        if (!field || field == Named || !Caption)
            return;
        field->setAccessibleName(ReadText(Caption->text()));
        Named = field;
    }

    QComboBox* List;
    QPointer<QLabel> Caption;
    QPointer<QLineEdit> Named;
};

} // namespace

void FrameForReaders(QWidget* window)
{
    Register(window, Kind::Frame, {});
}

void LabelForReaders(QWidget* control, const QList<QLabel*>& labels)
{
    if (qobject_cast<QComboBox*>(control))
        Register(control, Kind::List, labels);
    else if (qobject_cast<QCheckBox*>(control))
        Register(control, Kind::Box, labels);
}

void ProgressForReaders(QLabel* value, QLabel* caption)
{
    Register(value, Kind::Progress, {caption});
    CaptionForReaders(caption);
}

void StatusForReaders(QLabel* value, QLabel* caption)
{
    Register(value, Kind::Status, {caption});
    CaptionForReaders(caption);
}

void TabsForReaders(QTabBar* tabs)
{
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setAccessibleTabName(i, ReadText(tabs->tabText(i)));
}

void FieldForReaders(QComboBox* list, QLabel* caption)
{
    new FieldNamer(list, caption);
}

void CaptionForReaders(QLabel* caption)
{
    if (!Registry().contains(caption))
        Register(caption, Kind::Caption, {});
}

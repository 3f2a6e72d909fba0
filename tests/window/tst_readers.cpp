// The window as the accessibility tree gives it to a screen reader
// (QAccessible, on any platform; e2e_a11y reads the same through AT-SPI):
// the main window a frame, each status value labelled by its caption and
// the caption labelling it, the tabs named without the blanks they are
// drawn with, the description's text field named whenever the list makes
// one.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include "support/TestWindow.h"
#include "window/DescriptionComboBox.h"

namespace
{

QAccessibleInterface* Reader(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

QList<QObject*> Related(QObject* object, QAccessible::Relation relation)
{
    QList<QObject*> objects;
    for (const auto& [iface, kind] : Reader(object)->relations(relation))
        if (kind & relation)
            objects << iface->object();
    return objects;
}

// The editable text among the interface's children.
QAccessibleInterface* FieldOf(QAccessibleInterface* list)
{
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* child = list->child(i); child && child->role() == QAccessible::EditableText)
            return child;
    return nullptr;
}

} // namespace

class ReadersTest : public QObject
{
    Q_OBJECT

  private slots:
    void windowIsAFrame();
    void statusValuesLabelled_data();
    void statusValuesLabelled();
    void tabsNamedWithoutBlanks();
    void descriptionFieldNamed();
};

void ReadersTest::windowIsAFrame()
{
    TestFolder folder;
    auto w = folder.Open();
    QAccessibleInterface* frame = Reader(w.get());
    QCOMPARE(frame->role(), QAccessible::Window);
    QVERIFY2(frame->text(QAccessible::Name).startsWith(QStringLiteral("MVQ40 Setup")),
             qPrintable(frame->text(QAccessible::Name)));
}

void ReadersTest::statusValuesLabelled_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::newRow("programmer") << "LabelStatTarget"
                                << "LabelStatTxtTarget" << QAccessible::StaticText;
    QTest::newRow("version") << "LabelStatSW"
                             << "LabelStatTxtSoft" << QAccessible::StaticText;
    QTest::newRow("action") << "LabelStatAction"
                            << "LabelStatTxtAction" << QAccessible::StaticText;
    QTest::newRow("progress") << "LabelStatAddress"
                              << "LabelStatTxtAddress" << QAccessible::ProgressBar;
}

void ReadersTest::statusValuesLabelled()
{
    QFETCH(QString, caption);
    QFETCH(QString, value);
    QFETCH(QAccessible::Role, role);
    TestFolder folder;
    auto w = folder.Open();
    auto* captionLabel = w->findChild<QLabel*>(caption);
    auto* valueLabel = w->findChild<QLabel*>(value);
    QVERIFY(captionLabel && valueLabel);
    QCOMPARE(Reader(valueLabel)->role(), role);
    // Named by what it shows ("?" while nothing is known), and said with
    // its caption.
    QCOMPARE(Reader(valueLabel)->text(QAccessible::Name), valueLabel->text());
    QCOMPARE(Related(valueLabel, QAccessible::Label), QList<QObject*>{captionLabel});
    QCOMPARE(Related(captionLabel, QAccessible::Labelled), QList<QObject*>{valueLabel});
}

void ReadersTest::tabsNamedWithoutBlanks()
{
    TestFolder folder;
    auto w = folder.Open();
    auto* tabs = w->findChild<QTabBar*>(QStringLiteral("TabSetMain"));
    QVERIFY(tabs);
    QAccessibleInterface* list = Reader(tabs);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* tab = list->child(i); tab && tab->role() == QAccessible::PageTab)
            names << tab->text(QAccessible::Name);
    QCOMPARE(names.mid(0, 3), (QStringList{"Master", "Relay 1", "Relay 2"}));
    for (const QString& name : names)
        QVERIFY2(name == name.trimmed() && !name.contains(QLatin1Char('&')), qPrintable(name));
}

void ReadersTest::descriptionFieldNamed()
{
    // No project in the folder: a new project, its description typed.
    TestFolder folder;
    auto w = folder.Open();
    auto* box = w->findChild<DescriptionComboBox*>(QStringLiteral("CmbBoxDescription"));
    QVERIFY(box);
    QCOMPARE(box->mode(), DescriptionComboBox::EntryMode);
    QAccessibleInterface* field = FieldOf(Reader(box));
    QVERIFY(field);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Desciption"));
    // Back to the list and to typing again: the list makes a new field.
    box->setMode(DescriptionComboBox::ListMode);
    QVERIFY(!FieldOf(Reader(box)));
    box->setMode(DescriptionComboBox::EntryMode);
    field = FieldOf(Reader(box));
    QVERIFY(field);
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Desciption"));
}

QTEST_MAIN(ReadersTest)
#include "tst_readers.moc"

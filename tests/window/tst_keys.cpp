// The window's keyboard rules on the real controls: Enter steps through the
// settings, the arrow keys move between drop-down lists. Keys go to the
// focus widget, as a user's keys do.
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace
{

// Records every key event that reaches a widget, so that a swallowed key
// shows as one that never arrived anywhere.
class KeySpy final : public QObject
{
  public:
    struct Seen {
        QObject* Receiver;
        QEvent::Type Type;
        int Key;
    };
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            Events.append({watched, event->type(), static_cast<QKeyEvent*>(event)->key()});
        return false;
    }
    int Count(QEvent::Type type, int key) const
    {
        int count = 0;
        for (const Seen& seen : Events)
            count += seen.Type == type && seen.Key == key;
        return count;
    }
    bool Reached(QObject* receiver, QEvent::Type type, int key) const
    {
        for (const Seen& seen : Events)
            if (seen.Receiver == receiver && seen.Type == type && seen.Key == key)
                return true;
        return false;
    }
    QList<Seen> Events;
};

QString NameOf(const QWidget* widget)
{
    return widget ? widget->objectName() : QStringLiteral("(none)");
}

} // namespace

class KeysTest : public QObject
{
    Q_OBJECT

  private slots:
    void cleanup();
    void enterOnRelay1_data();
    void enterOnRelay1();
    void enterOnMasterInView_data();
    void enterOnMasterInView();
    void enterFromTypedDescription();
    void enterWhileBusy_data();
    void enterWhileBusy();
    void enterOnDataPage();
    void arrowsBetweenLists_data();
    void arrowsBetweenLists();
    void upDownInEntryMode_data();
    void upDownInEntryMode();
    void acceleratorsStillWork();
    void keysInOpenList();

  private:
    void Open(ScreenState state, int page, const QByteArray& ini = {});
    void Focus(QWidget* widget);
    QWidget* Control(const QString& name) const;
    void FillList(QComboBox* box);
    // Presses and releases a key as a keyboard does: each half goes to the
    // widget that has the focus at that moment.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QWidget* Target() const;
    std::unique_ptr<TestFolder> Folder;
    std::unique_ptr<TMVQ40Setup> W;
    KeySpy Spy;
};

void KeysTest::cleanup()
{
    W.reset();
    Folder.reset();
    Spy.Events.clear();
}

void KeysTest::Open(ScreenState state, int page, const QByteArray& ini)
{
    Folder = std::make_unique<TestFolder>();
    if (!ini.isEmpty())
        Folder->WriteIni(ini);
    W = Folder->Open();
    QVERIFY(QTest::qWaitForWindowActive(W.get()));
    WindowProbe::EnterStates(*W, state, TargetActivity::TargetIdle);
    WindowProbe::Form(*W)->TabSetMain->setCurrentIndex(page);
    QCOMPARE(WindowProbe::Form(*W)->NotebookMain->currentIndex(), page);
    W->installEventFilter(&Spy);
    for (QWidget* child : W->findChildren<QWidget*>())
        child->installEventFilter(&Spy);
}

QWidget* KeysTest::Control(const QString& name) const
{
    QWidget* control = W->findChild<QWidget*>(name);
    if (!control)
        qFatal("no control %s", qPrintable(name));
    return control;
}

void KeysTest::Focus(QWidget* widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(NameOf(QApplication::focusWidget()), NameOf(widget));
}

// Gives a list a few items (the catalogue fills the real ones) and selects
// the second.
void KeysTest::FillList(QComboBox* box)
{
    while (box->count() < 3)
        box->addItem(QStringLiteral("Item %1").arg(box->count()));
    box->setCurrentIndex(1);
}

QWidget* KeysTest::Target() const
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused : W.get();
}

void KeysTest::Press(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyPress(Target(), Qt::Key(key), modifiers);
    QTest::keyRelease(Target(), Qt::Key(key), modifiers);
}

void KeysTest::enterOnRelay1_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QStringList>("path");
    // Some condition boxes are disabled; Enter passes over them, over the
    // Exit button and the tab strip, and wraps to the relay's function.
    const QStringList forward = {
        "ChkBoxRel1VoltMin",   "ChkBoxRel1Asym",     "ChkBoxRel1FreqMax",   "ChkBoxRel1PhSeqNorm", "ChkBoxRel1PhSeqRev",
        "CmbBoxRel1TimeReact", "CmbBoxRel1TimeHold", "CmbBoxRel1TimeStart", "CmbBoxRel1Fnc",       "ChkBoxRel1VoltMin"};
    const QStringList backward = {"CmbBoxRel1TimeStart", "CmbBoxRel1TimeHold",  "CmbBoxRel1TimeReact",
                                  "ChkBoxRel1PhSeqRev",  "ChkBoxRel1PhSeqNorm", "ChkBoxRel1FreqMax",
                                  "ChkBoxRel1Asym",      "ChkBoxRel1VoltMin",   "CmbBoxRel1Fnc",
                                  "CmbBoxRel1TimeStart"};
    QTest::newRow("Enter") << false << forward;
    QTest::newRow("Shift+Enter") << true << backward;
}

void KeysTest::enterOnRelay1()
{
    QFETCH(bool, shift);
    QFETCH(QStringList, path);
    Open(ScreenState::EditProject, 1);
    if (QTest::currentTestFailed())
        return;
    for (const char* name :
         {"ChkBoxRel1VoltMax", "ChkBoxRel1NeutrDet", "ChkBoxRel1FreqMin", "ChkBoxRel1FreqDfDt", "ChkBoxRel1PhShift"})
        Control(name)->setEnabled(false);
    for (const char* name :
         {"ChkBoxRel1VoltMin", "ChkBoxRel1Asym", "ChkBoxRel1FreqMax", "ChkBoxRel1PhSeqNorm", "ChkBoxRel1PhSeqRev"})
        Control(name)->setEnabled(true);
    Focus(WindowProbe::Form(*W)->CmbBoxRel1Fnc);
    W->setAttribute(Qt::WA_KeyboardFocusChange, false);

    for (const QString& expected : path) {
        Press(Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(NameOf(QApplication::focusWidget()), expected);
    }
    QCOMPARE(Spy.Count(QEvent::KeyPress, Qt::Key_Return), 0);
    // The style draws the focus frame after a move by key.
    QVERIFY(W->testAttribute(Qt::WA_KeyboardFocusChange));
    // The keypad's Enter is Enter too.
    Press(Qt::Key_Enter, (shift ? Qt::ShiftModifier : Qt::NoModifier) | Qt::KeypadModifier);
    QCOMPARE(NameOf(QApplication::focusWidget()), path.at(1));
    QCOMPARE(Spy.Count(QEvent::KeyPress, Qt::Key_Enter), 0);
}

void KeysTest::enterOnMasterInView_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("shift");
    QTest::newRow("from the description") << "CmbBoxDescription" << false;
    QTest::newRow("from Read, over the port list") << "ButtonRead" << false;
    QTest::newRow("from the port list") << "CmbBoxPort" << false;
    QTest::newRow("back from New, over the port list") << "ButtonProjectNew" << true;
    QTest::newRow("back from the description") << "CmbBoxDescription" << true;
}

// The setting panel is disabled: the description is the one place to go.
void KeysTest::enterOnMasterInView()
{
    QFETCH(QString, start);
    QFETCH(bool, shift);
    Open(ScreenState::ViewProject, 0);
    if (QTest::currentTestFailed())
        return;
    WindowProbe::Form(*W)->CmbBoxDescription->setMode(DescriptionComboBox::ListMode);
    WindowProbe::Form(*W)->CmbBoxDescription->addSorted(QStringLiteral("Substation North"), 0);
    WindowProbe::UpdateControlStates(*W);
    QVERIFY(WindowProbe::Form(*W)->CmbBoxPort->isEnabled());
    Focus(Control(start));

    Press(Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("CmbBoxDescription"));
    QCOMPARE(Spy.Count(QEvent::KeyPress, Qt::Key_Return), 0);
}

// Enter after typing a new description goes on to the first setting; the
// entry field never sees it.
void KeysTest::enterFromTypedDescription()
{
    Open(ScreenState::NewProject, 0);
    if (QTest::currentTestFailed())
        return;
    auto* box = WindowProbe::Form(*W)->CmbBoxDescription;
    box->setMode(DescriptionComboBox::EntryMode);
    box->addSorted(QStringLiteral("Substation North"), 0);
    Focus(box);
    QTest::keyClicks(Target(), QStringLiteral("Pump house"));
    QCOMPARE(box->currentText(), QStringLiteral("Pump house"));

    Press(Qt::Key_Return);
    QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("CmbBoxVoltNom"));
    QCOMPARE(box->currentText(), QStringLiteral("Pump house"));
    QCOMPARE(box->count(), 1);
    Press(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("CmbBoxDescription"));
    QCOMPARE(Spy.Count(QEvent::KeyPress, Qt::Key_Return), 0);
}

void KeysTest::enterWhileBusy_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("shift");
    QTest::newRow("Master") << 0 << "CmbBoxVoltNom" << false;
    QTest::newRow("Master, Shift") << 0 << "CmbBoxDescription" << true;
    QTest::newRow("Relay 1") << 1 << "CmbBoxRel1TimeHold" << false;
}

// During a read nothing that Enter goes to can take the focus: the key is
// swallowed after one cycle and the focus stays.
void KeysTest::enterWhileBusy()
{
    QFETCH(int, page);
    QFETCH(QString, start);
    QFETCH(bool, shift);
    Open(ScreenState::EditProject, page);
    if (QTest::currentTestFailed())
        return;
    Focus(Control(start));
    WindowProbe::TargetActivity(*W) = TargetActivity::TargetReading;
    WindowProbe::UpdateControlStates(*W);
    QWidget* before = QApplication::focusWidget();

    for (int i = 0; i < 3; ++i) {
        Press(Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), before);
    }
    QCOMPARE(Spy.Count(QEvent::KeyPress, Qt::Key_Return), 0);
    // The tab strip still works.
    QVERIFY(WindowProbe::Form(*W)->TabSetMain->isEnabled());
}

// On the Data page Enter is an ordinary key.
void KeysTest::enterOnDataPage()
{
    Open(ScreenState::EditProject, 3, "[Setup]\r\nDebug=1\r\n");
    if (QTest::currentTestFailed())
        return;
    Focus(WindowProbe::Form(*W)->StringGridData);
    Press(Qt::Key_Return);
    QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("StringGridData"));
    QVERIFY(Spy.Reached(WindowProbe::Form(*W)->StringGridData, QEvent::KeyPress, Qt::Key_Return));
}

void KeysTest::arrowsBetweenLists_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("swallowed");
    const int list = DescriptionComboBox::ListMode, entry = DescriptionComboBox::EntryMode;
    QTest::newRow("Right in the nominal voltage") << int(ScreenState::EditProject) << 0 << entry << "CmbBoxVoltNom"
                                                  << int(Qt::Key_Right) << "CmbBoxVoltAsym" << true;
    QTest::newRow("Left in the asymmetry") << int(ScreenState::EditProject) << 0 << entry << "CmbBoxVoltAsym"
                                           << int(Qt::Key_Left) << "CmbBoxVoltNom" << true;
    QTest::newRow("Left in the nominal voltage to the typed description")
        << int(ScreenState::EditProject) << 0 << entry << "CmbBoxVoltNom" << int(Qt::Key_Left) << "CmbBoxDescription"
        << true;
    QTest::newRow("Left in the typed description moves the cursor")
        << int(ScreenState::EditProject) << 0 << entry << "CmbBoxDescription" << int(Qt::Key_Left)
        << "CmbBoxDescription" << false;
    QTest::newRow("Right in the description list to Write")
        << int(ScreenState::ViewProject) << 0 << list << "CmbBoxDescription" << int(Qt::Key_Right) << "ButtonWrite"
        << true;
    QTest::newRow("Right in the port list to New") << int(ScreenState::ViewProject) << 0 << list << "CmbBoxPort"
                                                   << int(Qt::Key_Right) << "ButtonProjectNew" << true;
    QTest::newRow("Left in the port list to Read")
        << int(ScreenState::ViewProject) << 0 << list << "CmbBoxPort" << int(Qt::Key_Left) << "ButtonRead" << true;
    QTest::newRow("Right in the start timer to Exit")
        << int(ScreenState::EditProject) << 1 << entry << "CmbBoxRel1TimeStart" << int(Qt::Key_Right) << "ButtonExit2"
        << true;
    QTest::newRow("Right on a check box is the toolkit's")
        << int(ScreenState::EditProject) << 1 << entry << "ChkBoxRel1VoltMin" << int(Qt::Key_Right)
        << "ChkBoxRel1VoltMax" << false;
}

// Left and Right in a list move like Shift+Tab and Tab; no list changes its
// selection.
void KeysTest::arrowsBetweenLists()
{
    QFETCH(int, state);
    QFETCH(int, page);
    QFETCH(int, mode);
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(bool, swallowed);
    Open(ScreenState(state), page);
    if (QTest::currentTestFailed())
        return;
    auto* description = WindowProbe::Form(*W)->CmbBoxDescription;
    description->setMode(DescriptionComboBox::Mode(mode));
    description->addSorted(QStringLiteral("Substation North"), 0);
    description->addSorted(QStringLiteral("Substation South"), 1);
    WindowProbe::UpdateControlStates(*W);
    // Whatever the setting rules decided, the relay's conditions are on here.
    for (QCheckBox* box : WindowProbe::Form(*W)->PanelRelay1->findChildren<QCheckBox*>())
        box->setEnabled(true);
    QList<QComboBox*> lists;
    for (QComboBox* box : W->findChildren<QComboBox*>()) {
        if (box == description)
            continue;
        FillList(box);
        lists << box;
    }
    if (mode == DescriptionComboBox::EntryMode)
        description->setEditText(QStringLiteral("Pump house"));
    else
        description->setCurrentIndex(1);
    const QString descriptionText = description->currentText();
    Focus(Control(start));

    Press(key);
    QCOMPARE(NameOf(QApplication::focusWidget()), focus);
    for (QComboBox* box : lists)
        QVERIFY2(box->currentIndex() == 1, qPrintable(box->objectName()));
    QCOMPARE(description->currentText(), descriptionText);
    QCOMPARE(Spy.Count(QEvent::KeyPress, key) == 0, swallowed);
    // The release goes to the control that has the focus by then; a list
    // swallows it too.
    const auto* landed = qobject_cast<QComboBox*>(QApplication::focusWidget());
    QCOMPARE(Spy.Reached(QApplication::focusWidget(), QEvent::KeyRelease, key), !landed || landed->isEditable());
}

void KeysTest::upDownInEntryMode_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Up") << int(Qt::Key_Up);
    QTest::newRow("Down") << int(Qt::Key_Down);
    // Page Up and Page Down scroll an editable box's entries just the same.
    QTest::newRow("Page Up") << int(Qt::Key_PageUp);
    QTest::newRow("Page Down") << int(Qt::Key_PageDown);
}

// Up and Down would scroll the typed description through the saved ones;
// in a list they keep choosing the next or previous item.
void KeysTest::upDownInEntryMode()
{
    QFETCH(int, key);
    Open(ScreenState::NewProject, 0);
    if (QTest::currentTestFailed())
        return;
    auto* box = WindowProbe::Form(*W)->CmbBoxDescription;
    box->setMode(DescriptionComboBox::EntryMode);
    box->addSorted(QStringLiteral("Substation North"), 0);
    box->addSorted(QStringLiteral("Substation South"), 1);
    box->addSorted(QStringLiteral("Substation West"), 2);
    box->setCurrentIndex(1);
    box->setEditText(QStringLiteral("Pump house"));
    Focus(box);

    Press(key);
    Press(key);
    QCOMPARE(box->currentText(), QStringLiteral("Pump house"));
    QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("CmbBoxDescription"));
    QCOMPARE(Spy.Count(QEvent::KeyPress, key), 0);
    QCOMPARE(Spy.Count(QEvent::KeyRelease, key), 0);

    WindowProbe::ScreenState(*W) = ScreenState::ViewProject;
    WindowProbe::UpdateControlStates(*W);
    FillList(WindowProbe::Form(*W)->CmbBoxPort);
    Focus(WindowProbe::Form(*W)->CmbBoxPort);
    Press(key);
    const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown;
    QCOMPARE(WindowProbe::Form(*W)->CmbBoxPort->currentIndex(), down ? 2 : 0);
}

// Alt+letter arrives as a shortcut first; the preview leaves it alone.
void KeysTest::acceleratorsStillWork()
{
    Open(ScreenState::EditProject, 0);
    if (QTest::currentTestFailed())
        return;
    WindowProbe::Form(*W)->CmbBoxDescription->setMode(DescriptionComboBox::EntryMode);
    Focus(WindowProbe::Form(*W)->CmbBoxDescription);
    QTest::keyClick(Target(), Qt::Key_V, Qt::AltModifier);
    QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("CmbBoxVoltNom"));
    QTest::keyClick(Target(), Qt::Key_D, Qt::AltModifier);
    QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("CmbBoxDescription"));
    QTest::keyClick(Target(), Qt::Key_1, Qt::AltModifier);
    QCOMPARE(WindowProbe::Form(*W)->NotebookMain->currentWidget(), WindowProbe::Form(*W)->Relay1);
}

// An open drop-down list is a window of its own: Enter picks the highlighted
// item there, as the toolkit does.
void KeysTest::keysInOpenList()
{
    Open(ScreenState::EditProject, 0);
    if (QTest::currentTestFailed())
        return;
    auto* box = WindowProbe::Form(*W)->CmbBoxVoltNom;
    FillList(box);
    Focus(box);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() != W.get());
    Press(Qt::Key_Down);
    Press(Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentIndex(), 2);
    QTRY_COMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("CmbBoxVoltNom"));
}

QTEST_MAIN(KeysTest)
#include "tst_keys.moc"

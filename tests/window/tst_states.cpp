// Enabled and visible states of the window's commands for every screen
// state, device activity, project count and calibration switch.
#include "support/TestWindow.h"

#include <QSignalBlocker>

namespace
{

// Controls whose own enabled flag UpdateControlStates sets.
const QStringList Commands = {"ButtonWrite",         "ButtonRead",        "ButtonProjectNew",   "ButtonProjectEdit",
                              "ButtonProjectCancel", "ButtonProjectSave", "ButtonProjectPrint", "ButtonExit1",
                              "ButtonExit2",         "ButtonExit3",       "ButtonExit4",        "PanelMaster",
                              "PanelRelay1",         "PanelRelay2",       "CmbBoxPort",         "CmbBoxDescription"};
const QStringList Calibration = {"ChkBoxCalibrate", "ChkBoxDynEnb", "LabelDynEnb"};
const QStringList Exits = {"ButtonExit1", "ButtonExit2", "ButtonExit3", "ButtonExit4"};
const QStringList Panels = {"PanelMaster", "PanelRelay1", "PanelRelay2"};

// The commands enabled in each column of the state table, for n = 0 and n > 0.
struct Column {
    const char* Name;
    QStringList NoProjects;
    QStringList Projects;
    bool CalibrateSwitchShows; // K shows the calibration controls
};

const QList<Column>& Columns()
{
    static const QList<Column> columns = {
        {"busy", {}, {}, false},
        {"locked", {"CmbBoxPort"}, {"CmbBoxPort"}, false},
        {"view",
         QStringList{"ButtonWrite", "ButtonRead", "ButtonProjectNew", "ButtonProjectPrint", "CmbBoxPort",
                     "CmbBoxDescription"} +
             Exits,
         QStringList{"ButtonWrite", "ButtonRead", "ButtonProjectNew", "ButtonProjectEdit", "ButtonProjectPrint",
                     "CmbBoxPort", "CmbBoxDescription"} +
             Exits,
         false},
        {"edit", QStringList{"ButtonRead", "ButtonProjectSave", "CmbBoxPort", "CmbBoxDescription"} + Exits + Panels,
         QStringList{"ButtonProjectCancel", "ButtonProjectSave", "CmbBoxDescription"} + Exits + Panels, true},
    };
    return columns;
}

const Column& ColumnOf(int storedActivity, int storedState)
{
    const auto state = ScreenState(storedState);
    if (TargetActivity(storedActivity) != TargetActivity::TargetIdle)
        return Columns()[0];
    if (state == ScreenState::ViewProject)
        return Columns()[2];
    if (state == ScreenState::EditProject || state == ScreenState::NewProject)
        return Columns()[3];
    return Columns()[1];
}

} // namespace

class StatesTest : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void controlStates_data();
    void controlStates();
    void tabStripOnceShown();
    void printButtonDuringPrintJob();

  private:
    void SetProjects(int n);
    void Invert(const QStringList& enabled, bool calibration);
    void Verify(const QStringList& enabled, bool calibration);
    // A control of each setting panel.
    QList<QWidget*> Inside() const
    {
        return {WindowProbe::Form(*W)->CmbBoxVoltNom, WindowProbe::Form(*W)->ChkBoxRel1Asym,
                WindowProbe::Form(*W)->CmbBoxRel2TimeStart};
    }
    std::unique_ptr<TestFolder> Folder;
    std::unique_ptr<TMVQ40Setup> W;
};

void StatesTest::initTestCase()
{
    Folder = std::make_unique<TestFolder>();
    W = Folder->Open();
    QVERIFY(W->isVisible());
}

void StatesTest::cleanupTestCase()
{
    W.reset();
    Folder.reset();
}

void StatesTest::SetProjects(int n)
{
    auto* box = WindowProbe::Form(*W)->CmbBoxDescription;
    box->clear();
    for (int i = 0; i < n; ++i)
        box->addSorted(QStringLiteral("Project %1").arg(n - i), i);
    QCOMPARE(WindowProbe::ProjectCount(*W), n);
}

// Puts every control into the opposite of the expected state, so that a rule
// that leaves a control alone shows.
void StatesTest::Invert(const QStringList& enabled, bool calibration)
{
    for (const QString& name : Commands)
        W->findChild<QWidget*>(name)->setEnabled(!enabled.contains(name));
    for (const QString& name : Calibration)
        W->findChild<QWidget*>(name)->setVisible(!calibration);
}

void StatesTest::Verify(const QStringList& enabled, bool calibration)
{
    for (const QString& name : Commands) {
        const QWidget* control = W->findChild<QWidget*>(name);
        // The control's own flag; a panel's page may be hidden.
        QVERIFY2(control->isEnabledTo(control->parentWidget()) == enabled.contains(name), qPrintable(name));
    }
    for (const QString& name : Calibration)
        QVERIFY2(W->findChild<QWidget*>(name)->isHidden() != calibration, qPrintable(name));
    // A disabled panel disables what it holds while the control's own flag
    // stays; an enabled one lets it through.
    for (QWidget* inside : Inside()) {
        QVERIFY(inside->isEnabledTo(inside->parentWidget()));
        QCOMPARE(inside->isEnabledTo(W.get()), inside->parentWidget()->isEnabledTo(W.get()));
    }
    QVERIFY(!WindowProbe::Form(*W)->PanelStatus->isEnabledTo(WindowProbe::Form(*W)->PanelStatus->parentWidget()));
    QVERIFY(WindowProbe::Form(*W)->TabSetMain->isEnabled());
}

void StatesTest::controlStates_data()
{
    QTest::addColumn<int>("activity");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("c");
    QTest::addColumn<bool>("d");
    QTest::addColumn<bool>("k");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<bool>("calibration");
    for (int activity :
         {int(TargetActivity::TargetIdle), int(TargetActivity::TargetWriting), int(TargetActivity::TargetReading)})
        for (int state = int(ScreenState::ViewProject); state <= int(ScreenState::Exiting); ++state)
            for (int n : {0, 3})
                for (int switches = 0; switches < 8; ++switches) {
                    const bool c = switches & 1, d = switches & 2, k = switches & 4;
                    const Column& column = ColumnOf(activity, state);
                    QTest::addRow("activity %d state %d n %d C%d D%d K%d", activity, state, n, c, d, k)
                        << activity << state << n << c << d << k << (n > 0 ? column.Projects : column.NoProjects)
                        << (c || d || (k && column.CalibrateSwitchShows));
                }
}

void StatesTest::controlStates()
{
    QFETCH(int, activity);
    QFETCH(int, state);
    QFETCH(int, n);
    QFETCH(bool, c);
    QFETCH(bool, d);
    QFETCH(bool, k);
    QFETCH(QStringList, enabled);
    QFETCH(bool, calibration);

    SetProjects(n);
    {
        const QSignalBlocker calibrate(WindowProbe::Form(*W)->ChkBoxCalibrate);
        const QSignalBlocker dynamic(WindowProbe::Form(*W)->ChkBoxDynEnb);
        WindowProbe::Form(*W)->ChkBoxCalibrate->setChecked(c);
        WindowProbe::Form(*W)->ChkBoxDynEnb->setChecked(d);
    }
    WindowProbe::Calibrate(*W) = k;
    // The setting rules may have disabled these; here they are on.
    for (QWidget* inside : Inside())
        inside->setEnabled(true);
    WindowProbe::ScreenState(*W) = ScreenState(state);
    WindowProbe::TargetActivity(*W) = TargetActivity(activity);
    Invert(enabled, calibration);

    WindowProbe::UpdateControlStates(*W);
    Verify(enabled, calibration);
    if (QTest::currentTestFailed())
        return;
    // Idempotent.
    WindowProbe::UpdateControlStates(*W);
    Verify(enabled, calibration);
}

// The tab strip is left alone while the window is hidden, becomes usable
// once it is shown and is never disabled again.
void StatesTest::tabStripOnceShown()
{
    TestFolder folder;
    auto w = folder.Open();
    QVERIFY(w->isVisible());
    QVERIFY(WindowProbe::Form(*w)->TabSetMain->isEnabled());

    w->hide();
    WindowProbe::Form(*w)->TabSetMain->setEnabled(false);
    WindowProbe::UpdateControlStates(*w);
    QVERIFY(!WindowProbe::Form(*w)->TabSetMain->isEnabledTo(w.get()));

    w->show();
    WindowProbe::UpdateControlStates(*w);
    QVERIFY(WindowProbe::Form(*w)->TabSetMain->isEnabled());

    for (int activity :
         {int(TargetActivity::TargetIdle), int(TargetActivity::TargetWriting), int(TargetActivity::TargetReading)})
        for (int state = int(ScreenState::ViewProject); state <= int(ScreenState::Exiting); ++state) {
            WindowProbe::EnterStates(*w, ScreenState(state), TargetActivity(activity));
            QVERIFY(WindowProbe::Form(*w)->TabSetMain->isEnabled());
        }
    w->hide();
    WindowProbe::UpdateControlStates(*w);
    QVERIFY(WindowProbe::Form(*w)->TabSetMain->isEnabledTo(w.get()));
}

// A call made while a print job runs leaves the Print button to the job.
void StatesTest::printButtonDuringPrintJob()
{
    SetProjects(1);
    WindowProbe::TargetActivity(*W) = TargetActivity::TargetIdle;
    WindowProbe::ScreenState(*W) = ScreenState::ViewProject;
    WindowProbe::Print(*W).JobRunning = true;
    WindowProbe::UpdateControlStates(*W);
    QVERIFY(!WindowProbe::Form(*W)->ButtonProjectPrint->isEnabled());
    QVERIFY(WindowProbe::Form(*W)->ButtonProjectNew->isEnabled());
    WindowProbe::Print(*W).JobRunning = false;
    WindowProbe::UpdateControlStates(*W);
    QVERIFY(WindowProbe::Form(*W)->ButtonProjectPrint->isEnabled());
}

QTEST_MAIN(StatesTest)
#include "tst_states.moc"

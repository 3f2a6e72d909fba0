// The enable table without a window: for every screen state and device
// activity (unknown values of both included), with and without projects,
// which commands are enabled and whether the calibration boxes show.
#include <QTest>

#include "core/screen/ScreenStates.h"

namespace
{

// The columns of the table: what a pair of states amounts to.
enum class Column { Busy, Locked, View, Change };

// The activity is tested first, so a busy device outweighs the screen state: an open edit with the
// device writing is Busy, not Change. An unknown activity is not idle and counts as busy.
Column ColumnOf(int storedState, int storedActivity)
{
    const auto state = ScreenState(storedState);
    if (TargetActivity(storedActivity) != TargetActivity::TargetIdle)
        return Column::Busy;
    if (state == ScreenState::ViewProject)
        return Column::View;
    if (state == ScreenState::EditProject || state == ScreenState::NewProject)
        return Column::Change;
    // States not named above end here, unknown numbers among them.
    return Column::Locked;
}

// The commands of a column, n projects, no print job and no calibration box
// ticked.
ControlStates Expected(Column column, int n)
{
    // Each case sets only what differs from a fresh ControlStates, and Busy returns it untouched.
    // The table thus relies on the members starting as false.
    ControlStates s;
    switch (column) {
    case Column::Busy:
        break;
    case Column::Locked:
        s.Port = true;
        break;
    case Column::View:
        s.Write = s.Read = s.ProjectNew = s.ProjectPrint = s.Exit = s.Port = s.Description = true;
        // Editing needs a project to edit: with n = 0 it is off, with 1 or 5 on.
        s.ProjectEdit = n > 0;
        break;
    case Column::Change:
        // Read and Port swap with Cancel on the number of projects: n = 0 gives Read and Port
        // without Cancel, n = 5 gives Cancel alone.
        s.Read = n == 0;
        s.ProjectCancel = n > 0;
        s.ProjectSave = s.Exit = s.Settings = s.Description = true;
        s.Port = n == 0;
        break;
    }
    return s;
}

const char* StateName(int state)
{
    static const char* const names[] = {"view", "edit", "new", "saving", "cancelling", "exiting"};
    // Only the upper end is checked, so callers must not pass a negative number. The tests go up
    // to 6, one past the last name.
    return state < 6 ? names[state] : "unknown";
}

const char* ActivityName(int activity)
{
    static const char* const names[] = {"idle", "writing", "reading"};
    return activity < 3 ? names[activity] : "unknown";
}

// Turns the flags into names, so a failed comparison prints which commands differ.
QByteArray Describe(const ControlStates& s)
{
    QByteArray text;
    // A member left out of this list would drop out of the comparisons unnoticed, so a new command
    // has to be added here as well as in Expected.
    const std::pair<const char*, bool> fields[] = {{"Write", s.Write},
                                                   {"Read", s.Read},
                                                   {"New", s.ProjectNew},
                                                   {"Edit", s.ProjectEdit},
                                                   {"Cancel", s.ProjectCancel},
                                                   {"Save", s.ProjectSave},
                                                   {"Print", s.ProjectPrint},
                                                   {"Exit", s.Exit},
                                                   {"Calibration", s.Calibration},
                                                   {"Settings", s.Settings},
                                                   {"Port", s.Port},
                                                   {"Description", s.Description}};
    for (const auto& [name, on] : fields)
        if (on)
            text += QByteArray(name) + ' ';
    return text.isEmpty() ? QByteArray("(none)") : text.trimmed();
}

} // namespace

class ControlStatesTest : public QObject
{
    Q_OBJECT

  private slots:
    void everyPair_data();
    void everyPair();
    void calibration_data();
    void calibration();
    void printJob();
};

void ControlStatesTest::everyPair_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("activity");
    QTest::addColumn<int>("projects");
    // Seven states, four activities and three project counts make 84 rows. The last state and the
    // last activity are the unknown ones.
    for (int state = 0; state <= 6; ++state)
        for (int activity = 0; activity <= 3; ++activity)
            for (int n : {0, 1, 5})
                QTest::addRow("%s/%s/%d", StateName(state), ActivityName(activity), n) << state << activity << n;
}

void ControlStatesTest::everyPair()
{
    QFETCH(int, state);
    QFETCH(int, activity);
    QFETCH(int, projects);
    // The print job and the calibration inputs keep their initial values, which is what Expected
    // assumes.
    ControlInputs in;
    in.ScreenState = ScreenState(state);
    in.TargetActivity = TargetActivity(activity);
    in.ProjectCount = projects;
    QCOMPARE(Describe(ControlStatesOf(in)), Describe(Expected(ColumnOf(state, activity), projects)));
}

// Either box ticked shows the boxes in every state; the INI file's switch
// shows them only while a change is open.
void ControlStatesTest::calibration_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("activity");
    for (int state = 0; state <= 6; ++state)
        for (int activity = 0; activity <= 3; ++activity)
            QTest::addRow("%s/%s", StateName(state), ActivityName(activity)) << state << activity;
}

void ControlStatesTest::calibration()
{
    QFETCH(int, state);
    QFETCH(int, activity);
    ControlInputs in;
    in.ScreenState = ScreenState(state);
    in.TargetActivity = TargetActivity(activity);
    in.ProjectCount = 2;
    QVERIFY(!ControlStatesOf(in).Calibration);
    // Each turn ticks one box in a fresh copy, so either box is shown to be enough without the
    // other.
    for (auto tick : {&ControlInputs::CalibrateChecked, &ControlInputs::DynamicChecked}) {
        ControlInputs ticked = in;
        ticked.*tick = true;
        const ControlStates s = ControlStatesOf(ticked);
        QVERIFY(s.Calibration);
        // Only the boxes change.
        ControlStates rest = s;
        // With the boxes taken out again, the rest must equal the result without a tick.
        rest.Calibration = false;
        QCOMPARE(Describe(rest), Describe(ControlStatesOf(in)));
    }
    // Set on the original inputs, where neither box is ticked, so the switch acts alone. With an
    // edit open and the device busy the column is Busy, and the boxes stay hidden.
    in.CalibrateSwitch = true;
    QCOMPARE(ControlStatesOf(in).Calibration, ColumnOf(state, activity) == Column::Change);
}

// A running print job takes away only the Print button, and only where it
// would be enabled.
void ControlStatesTest::printJob()
{
    for (int state = 0; state <= 6; ++state)
        for (int activity = 0; activity <= 3; ++activity) {
            ControlInputs in;
            in.ScreenState = ScreenState(state);
            in.TargetActivity = TargetActivity(activity);
            in.ProjectCount = 1;
            // Taken before the print job is set below; afterwards it would already contain the
            // effect under test.
            ControlStates expected = ControlStatesOf(in);
            // Has no effect where printing was off anyway, so one expectation serves each pair of
            // states.
            expected.ProjectPrint = false;
            in.PrintJobRunning = true;
            QCOMPARE(Describe(ControlStatesOf(in)), Describe(expected));
        }
}

// The table is computed from plain values, so no application object is needed.
QTEST_APPLESS_MAIN(ControlStatesTest)
#include "tst_controlstates.moc"

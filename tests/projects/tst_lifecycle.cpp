// Start-up with the project catalogue, and the close that writes the INI
// file back.
#include <QElapsedTimer>
#include <QTimer>

#include "ProjectFixture.h"

namespace
{

// Closes the window as the Exit button does.
void Exit(TMVQ40Setup& w)
{
    // The click returns after the wait and the INI write are over, so callers can read the file
    // straight away.
    w.ButtonExitClick();
    QVERIFY(!w.isVisible());
}

// Chooses a project as a user would. The text must match in full and in letter case, so a longer
// description that starts the same is not taken.
void PickProject(TMVQ40Setup& w, const QString& description)
{
    DescriptionComboBox* box = w.ui->CmbBoxDescription;
    const int index = box->findText(description);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit box->activated(index);
}

} // namespace

// Each test runs a window in its own TestFolder. The circle under test is that the INI file's
// Description picks the project at start, and the close writes CommPort and Description back for
// the next start. Tests that restart open a second window on the same folder.
class LifecycleTest : public QObject
{
    Q_OBJECT

  private slots:
    void startWithoutProjects();
    void startSelectsTheLastDescription_data();
    void startSelectsTheLastDescription();
    void iniFileCreatedAtClose();
    void iniFileKeepsEverythingElse();
    void closeWaitsHidden();
    void iniFileThatCannotBeWritten();
    void restartShowsTheLastProject_data();
    void restartShowsTheLastProject();
};

// The INI file names a description, but the folder has no project to match it. The window then
// starts on a new project with default values and an empty description, and shows no message.
void LifecycleTest::startWithoutProjects()
{
    TestFolder folder;
    folder.WriteIni("[Setup]\r\nDescription=Pump Station\r\n");
    auto w = folder.Open();
    QVERIFY(w->isVisible());
    QCOMPARE(w->ScreenState, NewProject);
    QCOMPARE(w->ui->CmbBoxDescription->mode(), DescriptionComboBox::EntryMode);
    QCOMPARE(ShownDescription(*w), QString());
    QCOMPARE(w->SetupImage, DefaultImage());
    QCOMPARE(w->ui->CmbBoxVoltNom->currentText(), QStringLiteral("400 VAC"));
    QCOMPARE(w->windowTitle(), w->BaseTitle);
    QCOMPARE(w->ui->NotebookStatus->currentWidget(), w->ui->Status);
    QCOMPARE(w->ui->LabelStatTxtChange->text(), QString());
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
}

void LifecycleTest::startSelectsTheLastDescription_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("shown");
    QTest::newRow("other letter case") << QByteArray("[setup]\r\ndescription=PUMP station\r\n") << "Pump Station";
    // Mill is the fallback although it is in the second file: the list goes by description, not by
    // file name.
    QTest::newRow("unknown") << QByteArray("[Setup]\r\nDescription=Gone\r\n") << "Mill";
    QTest::newRow("empty") << QByteArray("[Setup]\r\nDescription=\r\n") << "Mill";
    // An empty array stands for writing no INI file at all.
    QTest::newRow("no INI file") << QByteArray() << "Mill";
}

void LifecycleTest::startSelectsTheLastDescription()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, shown);
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("Pump Station"), 5);
    WriteProject(folder, QStringLiteral("0002.DHX"), QStringLiteral("Mill"), 10);
    if (!ini.isEmpty())
        folder.WriteIni(ini);
    auto w = folder.Open();
    const bool pump = shown == QLatin1String("Pump Station");
    QCOMPARE(w->ScreenState, ViewProject);
    QCOMPARE(w->ui->CmbBoxDescription->mode(), DescriptionComboBox::ListMode);
    QCOMPARE(ShownDescription(*w), shown);
    // The whole image is compared, so the project must be loaded and not merely selected in the
    // list.
    QCOMPARE(w->SetupImage, ProjectWith(shown, pump ? 5 : 10));
    QCOMPARE(w->ui->CmbBoxVoltMin->currentText(), pump ? QStringLiteral("-5 %") : QStringLiteral("-10 %"));
    const QString file = pump ? QStringLiteral("0001.DHX") : QStringLiteral("0002.DHX");
    QCOMPARE(w->CurrentProjectFile, file);
    QCOMPARE(w->windowTitle(), file + QStringLiteral(" - MVQ40 Setup - 1.20"));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
}

void LifecycleTest::iniFileCreatedAtClose()
{
    TestFolder folder;
    auto w = folder.Open();
    Exit(*w);
    // With no INI file to start from, the close creates one with the default port and an empty
    // description.
    QCOMPARE(TestFolder::ReadFile(folder.Ini()), QByteArray("[Setup]\r\nCommPort=COM2\r\nDescription=\r\n"));
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("MVQ40SETUP.INI")});
}

void LifecycleTest::iniFileKeepsEverythingElse()
{
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("\"Quoted\" feeder"));
    WriteProject(folder, QStringLiteral("0002.DHX"), QStringLiteral("\"Quoted\""));
    // Section and key names are in lower case, with spaces around one equals sign, comments and a
    // foreign section, to show that the close edits values in place.
    folder.WriteIni("; site laptop\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n\r\n[setup]\r\ncommport = com3\r\n"
                    "debug=0\r\ndescription=old one\r\n; keep this\r\n\r\n[Other]\r\nKey=Value\r\n");
    auto w = folder.Open();
    PickProject(*w, QStringLiteral("\"Quoted\""));
    Exit(*w);
    // Just two values differ. The key and the space before the equals sign stay, com3 becomes
    // COM3, and the description gets an outer pair of quotes, because one pair is taken off when
    // the value is read.
    QCOMPARE(TestFolder::ReadFile(folder.Ini()),
             QByteArray("; site laptop\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n\r\n[setup]\r\ncommport =COM3\r\n"
                        "debug=0\r\ndescription=\"\"Quoted\"\"\r\n; keep this\r\n\r\n[Other]\r\nKey=Value\r\n"));
    // A description in quotes comes back with its quotes.
    auto again = folder.Open();
    QCOMPARE(ShownDescription(*again), QStringLiteral("\"Quoted\""));
}

void LifecycleTest::closeWaitsHidden()
{
    TestFolder folder;
    auto w = folder.Open();
    bool hiddenWhileWaiting = false;
    bool ranWhileWaiting = false;
    // The timer can fire only if events are handled during the wait inside ButtonExitClick. At 100
    // ms it falls well within the 500 ms checked below.
    QTimer::singleShot(100, w.get(), [&] {
        ranWhileWaiting = true;
        hiddenWhileWaiting = !w->isVisible();
    });
    QElapsedTimer clock;
    clock.start();
    w->ButtonExitClick();
    QVERIFY(clock.elapsed() >= 500);
    // Checked first, so that a timer that never fired is not mistaken for a window left visible.
    QVERIFY(ranWhileWaiting);
    QVERIFY(hiddenWhileWaiting);
    QCOMPARE(w->ScreenState, Exiting);
    // Closing again does nothing more.
    clock.restart();
    w->close();
    QVERIFY(!w->isVisible());
}

void LifecycleTest::iniFileThatCannotBeWritten()
{
    TestFolder folder;
    Environment env = folder.Env();
    // A missing parent folder stops the write even for root, whom permission bits would not hold
    // back.
    env.IniPath = folder.Dir() + QStringLiteral("no such folder/MVQ40SETUP.INI");
    auto w = folder.Open(env);
    Exit(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{QStringLiteral("Unable to write to ") + env.IniPath});
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
    // The program still ends.
    QVERIFY(!w->isVisible());
}

void LifecycleTest::restartShowsTheLastProject_data()
{
    QTest::addColumn<bool>("entryMode");
    QTest::newRow("a project shown") << false;
    QTest::newRow("a description being typed") << true;
}

void LifecycleTest::restartShowsTheLastProject()
{
    QFETCH(bool, entryMode);
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("Alpha"));
    WriteProject(folder, QStringLiteral("0002.DHX"), QStringLiteral("Beta"), 5);
    auto w = folder.Open();
    // Alpha is shown at start, so Beta has to be picked for the restart to prove that the INI file
    // was followed.
    PickProject(*w, QStringLiteral("Beta"));
    if (entryMode)
        w->ButtonProjectNewClick();
    Exit(*w);
    QVERIFY(TestFolder::ReadFile(folder.Ini()).contains(entryMode ? "Description=\r\n" : "Description=Beta\r\n"));
    // The first window is gone before the second opens, so nothing but the files can carry the
    // choice over.
    w.reset();
    auto again = folder.Open();
    // With no description selected at the close, the first one is shown.
    QCOMPARE(ShownDescription(*again), entryMode ? QStringLiteral("Alpha") : QStringLiteral("Beta"));
    QCOMPARE(again->ScreenState, ViewProject);
}

QTEST_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"

// Start-up with the project catalogue, and the close that writes the INI
// file back.
#include <QElapsedTimer>
#include <QTimer>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "support/FileSystems.h"
#include "support/ProjectFixture.h"

namespace
{

// Closes the window as the Exit button does.
void Exit(TMVQ40Setup& w)
{
    WindowProbe::ButtonExitClick(w);
    QVERIFY(!w.isVisible());
}

// What stands at a path: its kind and, for a regular file, its bytes.
QString EntryAt(const QString& path)
{
    struct stat info {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("pipe");
    return QStringLiteral("file of %1 bytes, hash %2").arg(info.st_size).arg(qHash(TestFolder::ReadFile(path)));
}

void PickProject(TMVQ40Setup& w, const QString& description)
{
    DescriptionComboBox* box = WindowProbe::Form(w)->CmbBoxDescription;
    const int index = box->findText(description);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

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
    void iniFileEditedWhileRunning_data();
    void iniFileEditedWhileRunning();
    void iniFileThatCannotBeRead_data();
    void iniFileThatCannotBeRead();
    void iniFileMendedWhileRunning_data();
    void iniFileMendedWhileRunning();
    void restartShowsTheLastProject_data();
    void restartShowsTheLastProject();
};

void LifecycleTest::startWithoutProjects()
{
    TestFolder folder;
    folder.WriteIni("[Setup]\r\nDescription=Pump Station\r\n");
    auto w = folder.Open();
    QVERIFY(w->isVisible());
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::NewProject);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), DescriptionComboBox::EntryMode);
    QCOMPARE(ShownDescription(*w), QString());
    QCOMPARE(WindowProbe::SetupImage(*w), DefaultImage());
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltNom->currentText(), QStringLiteral("400 VAC"));
    QCOMPARE(w->windowTitle(), WindowProbe::BaseTitle(*w));
    QCOMPARE(WindowProbe::Form(*w)->NotebookStatus->currentWidget(), WindowProbe::Form(*w)->Status);
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtChange->text(), QString());
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
}

void LifecycleTest::startSelectsTheLastDescription_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("shown");
    QTest::newRow("other letter case") << QByteArray("[setup]\r\ndescription=PUMP station\r\n") << "Pump Station";
    QTest::newRow("unknown") << QByteArray("[Setup]\r\nDescription=Gone\r\n") << "Mill";
    QTest::newRow("empty") << QByteArray("[Setup]\r\nDescription=\r\n") << "Mill";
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
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::ViewProject);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), DescriptionComboBox::ListMode);
    QCOMPARE(ShownDescription(*w), shown);
    QCOMPARE(WindowProbe::SetupImage(*w), ProjectWith(shown, pump ? 5 : 10));
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltMin->currentText(),
             pump ? QStringLiteral("-5 %") : QStringLiteral("-10 %"));
    const QString file = pump ? QStringLiteral("0001.DHX") : QStringLiteral("0002.DHX");
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), file);
    QCOMPARE(w->windowTitle(), file + QStringLiteral(" - MVQ40 Setup - 1.20"));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
}

void LifecycleTest::iniFileCreatedAtClose()
{
    TestFolder folder;
    auto w = folder.Open();
    Exit(*w);
    QCOMPARE(TestFolder::ReadFile(folder.Ini()), QByteArray("[Setup]\r\nCommPort=COM2\r\nDescription=\r\n"));
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("MVQ40SETUP.INI")});
}

void LifecycleTest::iniFileKeepsEverythingElse()
{
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("\"Quoted\" feeder"));
    WriteProject(folder, QStringLiteral("0002.DHX"), QStringLiteral("\"Quoted\""));
    folder.WriteIni("; site laptop\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n\r\n[setup]\r\ncommport = com3\r\n"
                    "debug=0\r\ndescription=old one\r\n; keep this\r\n\r\n[Other]\r\nKey=Value\r\n");
    auto w = folder.Open();
    PickProject(*w, QStringLiteral("\"Quoted\""));
    Exit(*w);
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
    QTimer::singleShot(100, w.get(), [&] {
        ranWhileWaiting = true;
        hiddenWhileWaiting = !w->isVisible();
    });
    QElapsedTimer clock;
    clock.start();
    WindowProbe::ButtonExitClick(*w);
    QVERIFY(clock.elapsed() >= 500);
    QVERIFY(ranWhileWaiting);
    QVERIFY(hiddenWhileWaiting);
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::Exiting);
    // Closing again does nothing more.
    clock.restart();
    w->close();
    QVERIFY(!w->isVisible());
}

void LifecycleTest::iniFileThatCannotBeWritten()
{
    TestFolder folder;
    Environment env = folder.Env();
    env.IniPath = folder.Dir() + QStringLiteral("no such folder/MVQ40SETUP.INI");
    auto w = folder.Open(env);
    Exit(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{QStringLiteral("Unable to write to ") + env.IniPath});
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
    // The system's reason with it.
    QVERIFY2(folder.Dialogs->Boxes[0].Details.contains(QString::fromLocal8Bit(strerror(ENOENT))),
             qPrintable(folder.Dialogs->Boxes[0].Details));
    // The program still ends.
    QVERIFY(!w->isVisible());
}

// The close sets its two keys in the file as it is then: whatever the user
// (or another copy of the program) changed meanwhile stays.
void LifecycleTest::iniFileEditedWhileRunning_data()
{
    QTest::addColumn<QByteArray>("atStart");
    QTest::addColumn<QByteArray>("edited");  // empty: deleted; "/": replaced by a folder
    QTest::addColumn<QByteArray>("atClose"); // "/": still the folder
    QTest::newRow("a key and a section added")
        << QByteArray("[Setup]\r\nCommPort=COM3\r\n")
        << QByteArray("[Setup]\r\nCommPort=COM3\r\nDebug=1\r\n\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n")
        << QByteArray(
               "[Setup]\r\nCommPort=COM3\r\nDebug=1\r\nDescription=Beta\r\n\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n");
    QTest::newRow("the two keys changed by another copy")
        << QByteArray("[Setup]\r\nCommPort=COM3\r\nDescription=Beta\r\n")
        << QByteArray("; other copy\n[setup]\ncommport=COM7\ndescription=Alpha\ncalibrate=1\n")
        << QByteArray("; other copy\n[setup]\ncommport=COM3\ndescription=Beta\ncalibrate=1\n");
    QTest::newRow("the Setup section removed")
        << QByteArray("[Setup]\r\nCommPort=COM3\r\n") << QByteArray("[Ports]\r\nCOM1=/dev/ttyACM0\r\n")
        << QByteArray("[Ports]\r\nCOM1=/dev/ttyACM0\r\n\r\n[Setup]\r\nCommPort=COM3\r\nDescription=Beta\r\n");
    QTest::newRow("deleted") << QByteArray("[Setup]\r\nCommPort=COM3\r\nDebug=1\r\n") << QByteArray()
                             << QByteArray("[Setup]\r\nCommPort=COM3\r\nDescription=Beta\r\n");
    QTest::newRow("replaced by a folder")
        << QByteArray("[Setup]\r\nCommPort=COM3\r\n") << QByteArray("/") << QByteArray("/");
}

void LifecycleTest::iniFileEditedWhileRunning()
{
    QFETCH(QByteArray, atStart);
    QFETCH(QByteArray, edited);
    QFETCH(QByteArray, atClose);
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("Alpha"));
    WriteProject(folder, QStringLiteral("0002.DHX"), QStringLiteral("Beta"), 5);
    folder.WriteIni(atStart);
    auto w = folder.Open();
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->currentText(), QStringLiteral("COM3"));
    PickProject(*w, QStringLiteral("Beta"));
    // An editor saves as most do: a new file put in place of the old one.
    if (edited.isEmpty() || edited == "/") {
        QVERIFY(QFile::remove(folder.Ini()));
        if (edited == "/")
            QVERIFY(QDir().mkdir(folder.Ini()));
    } else {
        const QString fresh = folder.Dir() + QStringLiteral("edited.tmp");
        TestFolder::WriteFile(fresh, edited);
        QVERIFY(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(folder.Ini()).constData()) == 0);
    }
    Exit(*w);
    if (atClose == "/") {
        QCOMPARE(folder.Dialogs->Texts(), QStringList{QStringLiteral("Unable to write to ") + folder.Ini()});
        QVERIFY2(folder.Dialogs->Boxes[0].Details.contains(QLatin1String("not a regular file")),
                 qPrintable(folder.Dialogs->Boxes[0].Details));
        QCOMPARE(EntryAt(folder.Ini()), QStringLiteral("folder"));
        return;
    }
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    QCOMPARE(TestFolder::ReadFile(folder.Ini()), atClose);
}

// An INI file that is there but cannot be read is reported at start-up,
// never blocks or exhausts the program, and is left as it is at the close.
void LifecycleTest::iniFileThatCannotBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder") << "folder"
                            << "not a regular file";
    QTest::newRow("pipe") << "pipe"
                          << "not a regular file";
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "not a regular file";
    QTest::newRow("huge") << "huge"
                          << "larger than";
    QTest::newRow("no permission") << "unreadable"
                                   << "Permission denied";
}

void LifecycleTest::iniFileThatCannotBeRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestFolder folder;
    const QByteArray ini = QFile::encodeName(folder.Ini());
    if (kind == QLatin1String("folder")) {
        QVERIFY(::mkdir(ini.constData(), 0755) == 0);
    } else if (kind == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(ini.constData(), 0644) == 0);
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(::symlink("/dev/zero", ini.constData()) == 0);
    } else if (kind == QLatin1String("huge")) {
        // A sound start that would select COM3, behind 4 MiB of comments.
        QByteArray content("[Setup]\r\nCommPort=COM3\r\n");
        content += QByteArray(4 << 20, ';');
        folder.WriteIni(content);
    } else {
        folder.WriteIni("[Setup]\r\nCommPort=COM3\r\nDebug=1\r\n");
        QVERIFY(::chmod(ini.constData(), 0200) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder.Temp.path()).constData(), 0777) == 0);
    }
    const QString before = EntryAt(folder.Ini());
    std::unique_ptr<TMVQ40Setup> w;
    {
        std::optional<OtherUser> user;
        if (kind == QLatin1String("unreadable")) {
            user.emplace();
            QVERIFY(user->Active);
        }
        w = folder.Open();
        // Defaults, as with no INI file.
        QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->currentText(), QStringLiteral("COM2"));
        QCOMPARE(WindowProbe::Form(*w)->TabSetMain->count(), 3);
        QCOMPARE(folder.Dialogs->Texts(),
                 QStringList{QStringLiteral("Error reading ") + folder.Ini() + QStringLiteral(" from disk\r\n")});
        QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
        QVERIFY2(folder.Dialogs->Boxes[0].Details.contains(reason), qPrintable(folder.Dialogs->Boxes[0].Details));
        Exit(*w);
    }
    QCOMPARE(folder.Dialogs->Texts().size(), 2);
    QCOMPARE(folder.Dialogs->Texts()[1], QStringLiteral("Unable to write to ") + folder.Ini());
    QCOMPARE(EntryAt(folder.Ini()), before);
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("MVQ40SETUP.INI")});
}

void LifecycleTest::iniFileMendedWhileRunning_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("huge") << "huge";
}

// An INI file that could not be read at start-up, put right by the user
// while the program runs: the close still leaves it alone, since the
// program never knew what it held.
void LifecycleTest::iniFileMendedWhileRunning()
{
    QFETCH(QString, kind);
    TestFolder folder;
    const QByteArray ini = QFile::encodeName(folder.Ini());
    if (kind == QLatin1String("pipe"))
        QVERIFY(::mkfifo(ini.constData(), 0644) == 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(::mkdir(ini.constData(), 0755) == 0);
    else
        folder.WriteIni(QByteArray(4 << 20, ';'));
    auto w = folder.Open();
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{QStringLiteral("Error reading ") + folder.Ini() + QStringLiteral(" from disk\r\n")});
    if (kind == QLatin1String("pipe"))
        QVERIFY(::unlink(ini.constData()) == 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(::rmdir(ini.constData()) == 0);
    const QByteArray mended("[Setup]\r\nCommPort=COM3\r\n; the user's own\r\n");
    folder.WriteIni(mended);
    Exit(*w);
    QCOMPARE(folder.Dialogs->Texts().size(), 2);
    QCOMPARE(folder.Dialogs->Texts()[1], QStringLiteral("Unable to write to ") + folder.Ini());
    QVERIFY2(folder.Dialogs->Boxes[1].Details.contains(QLatin1String("could not be read when the program started")),
             qPrintable(folder.Dialogs->Boxes[1].Details));
    QCOMPARE(TestFolder::ReadFile(folder.Ini()), mended);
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
    PickProject(*w, QStringLiteral("Beta"));
    if (entryMode)
        WindowProbe::ButtonProjectNewClick(*w);
    Exit(*w);
    QVERIFY(TestFolder::ReadFile(folder.Ini()).contains(entryMode ? "Description=\r\n" : "Description=Beta\r\n"));
    w.reset();
    auto again = folder.Open();
    // With no description selected at the close, the first one is shown.
    QCOMPARE(ShownDescription(*again), entryMode ? QStringLiteral("Alpha") : QStringLiteral("Beta"));
    QCOMPARE(WindowProbe::ScreenState(*again), ScreenState::ViewProject);
}

QTEST_MAIN(LifecycleTest)
#include "tst_lifecycle.moc"

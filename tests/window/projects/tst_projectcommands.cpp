// The project commands as the user drives them: picking a description,
// New, Edit, Cancel, Save.
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

#include "io/FilePaths.h"
#include "io/SafeFile.h"
#include "support/FileSystems.h"
#include "support/ProjectFixture.h"

namespace
{

// Builds the whole text of the box, with its three blanks and the CR LF at the end, because the
// tests compare box texts exactly. The tests with another copy append further lines to it: the
// path of the other project's file and the sentence that nothing was written.
QString Taken(const QString& text)
{
    return QStringLiteral("Description \"") + text + QStringLiteral("\" is used by another project   \r\n");
}

// Types into the field key by key, characters beyond ASCII too.
void Keys(QWidget* widget, const QString& text)
{
    // Goes through the text one UTF-16 unit at a time, so each unit arrives as its own key press
    // and the field's handling of typed text runs after each one.
    for (QChar c : text) {
        // The keyClick overload for a char can only stand for ASCII. Other characters go out as an
        // unknown key that carries the character as its text: 'A' takes the first way, 'ü' (0xFC)
        // the second.
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces the typed description key by key.
void Type(TMVQ40Setup& w, const QString& text)
{
    // A QComboBox has a line edit only while it is editable, so this works in entry mode, after
    // New, Edit or a start without projects. The QVERIFY below leaves just this helper when it
    // fails; the calling test is marked as failed but runs on.
    QLineEdit* edit = WindowProbe::Form(w)->CmbBoxDescription->lineEdit();
    QVERIFY(edit);
    // With everything selected, the first key typed replaces the old text. An empty text has no
    // first key, so Delete has to remove the selection instead.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        Keys(edit, text);
}

// Picks an item of a list as the user does.
void Pick(QComboBox* list, const QString& text)
{
    // findText gives -1 for a text the list does not have. The check then prints the missing text
    // and returns before the index is used. The default match is exact and minds letter case, so
    // "mill" does not pick "Mill".
    const int index = list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    // setCurrentIndex alone does not emit activated, which QComboBox keeps for a choice made by
    // the user. It is emitted by hand afterwards, when the new index is already in place, and also
    // when the index was current before.
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Works in list mode and for descriptions the list already holds. For a project another process
// has just saved, the list must have been opened first, as projectsAddedMeanwhileJoinTheList does.
void PickProject(TMVQ40Setup& w, const QString& description)
{
    Pick(WindowProbe::Form(w)->CmbBoxDescription, description);
}

// A folder with two saved projects: "Pump Station" (0001, -5 %) and
// "Mill" (0002, -10 %).
void TwoProjects(const TestFolder& folder)
{
    // The last argument is the lower voltage limit in percent: 5 is shown as "-5 %" and is found
    // as 5 in word 4 of the image. The two projects differ in it so that a test can tell which one
    // is loaded.
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("Pump Station"), 5);
    WriteProject(folder, QStringLiteral("0002.DHX"), QStringLiteral("Mill"), 10);
}

// The window on that folder, showing one of the two.
std::unique_ptr<TMVQ40Setup> OpenTwoProjects(const TestFolder& folder, const QString& shown)
{
    // The files are written before the window opens, since the window fills its list from the
    // folder at the start. The project to show has to be "Pump Station" or "Mill"; for another
    // text Pick fails the test and the window is returned as it opened.
    TwoProjects(folder);
    auto w = folder.Open();
    PickProject(*w, shown);
    return w;
}

using Mode = DescriptionComboBox::Mode;

// Whether a process started by the test has ended (the window's messages,
// run while it saves, may have seen it end already).
bool Ended(QProcess& process)
{
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended, which would look like a timeout. A process that did not start counts as ended
    // too, so the callers go on to check the exit code or status.
    return process.state() == QProcess::NotRunning || process.waitForFinished(60000);
}

// The image a project file holds, read as the program reads it.
ImageWords ReadBack(const TestFolder& folder, const QString& name)
{
    // The file's records are laid over a default image, so words the file does not carry keep
    // their default values. The view passed to ApplyText points into bytes, which therefore has to
    // live until the call returns.
    ImageWords image = DefaultImage();
    const QByteArray bytes = TestFolder::ReadFile(folder.Dir() + name);
    IntelHex::ApplyText(std::string_view(bytes.constData(), size_t(bytes.size())), image);
    return image;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a partner ending
// in _data once for each row of it. Each test makes a TestFolder of its own, so none depends on
// files another one left. The window's inner state is read and its buttons are pressed through
// WindowProbe, while message boxes are collected in folder.Dialogs and compared from there.
class CommandsTest : public QObject
{
    Q_OBJECT

  private slots:
    void pickingShowsTheProject();
    void pickingAnEntryWhoseFileWentBad();
    void newProjectIsSavedAndShown();
    void saveCleansTheDescription();
    void saveRefused_data();
    void saveRefused();
    void editRewritesItsOwnFile();
    void editRenamesInSortedPlace_data();
    void editRenamesInSortedPlace();
    void numberAfter9999();
    void newProjectNeverReplacesAFile();
    void cancelRestoresTheEarlierProject_data();
    void cancelRestoresTheEarlierProject();
    void typingUpdatesTheDescriptionWords();
    void entryFieldHoldsWhatTheDeviceCan();
    void failedSaveLeavesTheWindowAsItWas_data();
    void failedSaveLeavesTheWindowAsItWas();
    void editInAReadOnlyFolder();
    void folderNameNotUtf8();
    void anotherCopySavedTheDescription();
    void anotherCopyChangedTheFile_data();
    void anotherCopyChangedTheFile();
    void changeThatKeptTheTimeStamp();
    void anotherFileEditedInPlace();
    void bothSaveANewProjectAtOnce();
    void saveWaitsForAnotherWriter_data();
    void saveWaitsForAnotherWriter();
    void projectsAddedMeanwhileJoinTheList();
    void importedProjectsJoinTheList();
    void changeAtTheFirstEntry_data();
    void changeAtTheFirstEntry();
};

void CommandsTest::pickingShowsTheProject()
{
    TestFolder folder;
    TwoProjects(folder);
    auto w = folder.Open();
    // The list is sorted by description, not by file number: "Mill" is 0002.DHX and still comes
    // before "Pump Station", which is 0001.DHX. An index in the list therefore says nothing about
    // the file's number.
    QCOMPARE(Descriptions(*w), (QStringList{"Mill", "Pump Station"}));
    PickProject(*w, QStringLiteral("Pump Station"));
    // The complete image is compared with one built in memory, not just the voltage word, so a
    // word left over from an earlier project would show up as well.
    QCOMPARE(WindowProbe::SetupImage(*w), ProjectWith(QStringLiteral("Pump Station"), 5));
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltMin->currentText(), QStringLiteral("-5 %"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0001.DHX"));
    QCOMPARE(w->windowTitle(), QStringLiteral("0001.DHX - MVQ40 Setup - 1.20"));
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::ViewProject);
    // The second pick starts from a loaded project and has to replace both the settings and the
    // file name.
    PickProject(*w, QStringLiteral("Mill"));
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltMin->currentText(), QStringLiteral("-10 %"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0002.DHX"));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
}

void CommandsTest::pickingAnEntryWhoseFileWentBad()
{
    TestFolder folder;
    TwoProjects(folder);
    auto w = folder.Open();
    // Both files are spoilt after the window has opened, so the list still offers the two
    // descriptions and the trouble only appears on picking. One file is gone and the other is
    // there but holds no project, which leads to two different messages.
    QFile::remove(folder.Dir() + QStringLiteral("0001.DHX"));
    TestFolder::WriteFile(folder.Dir() + QStringLiteral("0002.DHX"), "garbage\r\n");
    // Boxes collects from the moment the folder is made. Clearing it right before the step under
    // test leaves only that step's boxes for the comparison.
    folder.Dialogs->Boxes.clear();

    PickProject(*w, QStringLiteral("Pump Station"));
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{QStringLiteral("Error reading ") + folder.Dir() + QStringLiteral("0001.DHX from disk\r\n")});
    QCOMPARE(WindowProbe::SetupImage(*w), DefaultImage());
    // The two failures leave different file names behind. After a file that could not be read the
    // name stays, here 0001.DHX, while after a file that could not be parsed it is empty. The
    // image falls back to the defaults in both cases.
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0001.DHX"));

    folder.Dialogs->Boxes.clear();
    PickProject(*w, QStringLiteral("Mill"));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{QStringLiteral("Error parsing data from:\r\n") + folder.Dir() +
                                                  QStringLiteral("0002.DHX\r\n")});
    QCOMPARE(WindowProbe::SetupImage(*w), DefaultImage());
    // "OFF" is what the default image shows. Had the failed pick left earlier settings in the
    // fields, a percentage could still stand here.
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltMin->currentText(), QStringLiteral("OFF"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QString());
}

void CommandsTest::newProjectIsSavedAndShown()
{
    TestFolder folder;
    auto w = folder.Open();
    // A start on an empty folder goes straight to a new project with the description field open
    // for typing, so this test needs no click on New before it types.
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::NewProject);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), Mode::EntryMode);
    Type(*w, QStringLiteral("Pump Station 3"));
    Pick(WindowProbe::Form(*w)->CmbBoxVoltMin, QStringLiteral("-5 %"));
    WindowProbe::ButtonProjectSaveClick(*w);

    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("0001.DHX")});
    const ImageWords saved = WindowProbe::SetupImage(*w);
    // The list text "-5 %" is stored as the plain number 5 in word 4, without the sign.
    QCOMPARE(saved[4], uint16_t(5));
    QCOMPARE(DescriptionText(saved), QStringLiteral("Pump Station 3"));
    // The file has to be exactly the text made from the image the window now shows, so what is on
    // the disk and what is on the screen cannot differ after a save.
    QCOMPARE(TestFolder::ReadFile(folder.Dir() + QStringLiteral("0001.DHX")), HexFile(saved));
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), Mode::ListMode);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->currentIndex(), 0);
    QCOMPARE(ShownDescription(*w), QStringLiteral("Pump Station 3"));
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::ViewProject);
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0001.DHX"));
    QCOMPARE(w->windowTitle(), QStringLiteral("0001.DHX - MVQ40 Setup - 1.20"));
    QCOMPARE(WindowProbe::Form(*w)->NotebookStatus->currentWidget(), WindowProbe::Form(*w)->Status);
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtChange->text(), QString());
    // Highest follows the number of the file just saved. The next new project is numbered from it,
    // which would give 0002.DHX here.
    QCOMPARE(WindowProbe::Projects(*w).Highest, 1);
}

void CommandsTest::saveCleansTheDescription()
{
    TestFolder folder;
    auto w = folder.Open();
    // Blanks at both ends are dropped and runs of blanks inside shrink to one: "  Pump    Station
    // 3 " becomes "Pump Station 3". The list, the field and the description words in the image all
    // have to carry the cleaned form.
    Type(*w, QStringLiteral("  Pump    Station 3 "));
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(Descriptions(*w), QStringList{QStringLiteral("Pump Station 3")});
    QCOMPARE(ShownDescription(*w), QStringLiteral("Pump Station 3"));
    QCOMPARE(DescriptionText(WindowProbe::SetupImage(*w)), QStringLiteral("Pump Station 3"));

    // A refused save shows the cleaned text too.
    WindowProbe::ButtonProjectNewClick(*w);
    // After cleaning this is "pump station 3", which differs from the saved project only in letter
    // case, so the save is refused. The field keeps the letter case typed and stays open for a
    // correction.
    Type(*w, QStringLiteral(" pump   station 3"));
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(ShownDescription(*w), QStringLiteral("pump station 3"));
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), Mode::EntryMode);
}

void CommandsTest::saveRefused_data()
{
    // In the column "typed" a "*" means that the field is left as New or Edit filled it. The rows
    // also fix the order of the checks: an empty description is reported first, then one already
    // used, and invalid settings only when the description is acceptable.
    QTest::addColumn<bool>("edit"); // otherwise New
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<QString>("message");
    // The file the box's details name (the project that has the
    // description), or none.
    QTest::addColumn<QString>("holder");
    const QString none;
    QTest::newRow("blanks only") << false << "    " << false << "No project Description entered   \r\n" << none;
    QTest::newRow("nothing") << false << "" << false << "No project Description entered   \r\n" << none;
    // New starts from the project shown, including its description, so saving without typing meets
    // "Pump Station" itself. The same unchanged text is no conflict after Edit, as the last row
    // shows: there the save gets as far as the settings check.
    QTest::newRow("New, description unchanged") << false << "*" << false << Taken("Pump Station") << "0001.DHX";
    QTest::newRow("New, other letter case") << false << "PUMP station" << false << Taken("PUMP station") << "0001.DHX";
    QTest::newRow("Edit, another project's") << true << "mill" << false << Taken("mill") << "0002.DHX";
    // Both faults are present, but one box is expected and it names the description. Invalid
    // settings alone give the text of the row "invalid settings".
    QTest::newRow("taken and invalid") << false << "Mill" << true << Taken("Mill") << "0002.DHX";
    QTest::newRow("empty and invalid") << false << " " << true << "No project Description entered   \r\n" << none;
    QTest::newRow("invalid settings") << false << "Fresh" << true << "Error in settings     \r\n\r\n" << none;
    QTest::newRow("Edit, invalid settings") << true << "*" << true << "Error in settings     \r\n\r\n" << none;
}

void CommandsTest::saveRefused()
{
    QFETCH(bool, edit);
    QFETCH(QString, typed);
    QFETCH(bool, invalid);
    QFETCH(QString, message);
    QFETCH(QString, holder);
    TestFolder folder;
    TwoProjects(folder);
    // The bytes are kept from before the window opens, so the comparison at the end shows that a
    // refused save did not touch the file.
    const QByteArray one = TestFolder::ReadFile(folder.Dir() + QStringLiteral("0001.DHX"));
    auto w = folder.Open();
    PickProject(*w, QStringLiteral("Pump Station"));
    if (edit)
        WindowProbe::ButtonProjectEditClick(*w);
    else
        WindowProbe::ButtonProjectNewClick(*w);
    if (typed != QLatin1String("*"))
        Type(*w, typed);
    // Index -1 leaves the nominal voltage without a choice, which the save has to report as an
    // error in the settings.
    if (invalid)
        WindowProbe::Form(*w)->CmbBoxVoltNom->setCurrentIndex(-1);
    folder.Dialogs->Boxes.clear();

    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{message});
    // Boxes[0] exists here, because the comparison above returns from the test unless there is
    // exactly one box.
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
    // The details name the file of the project that has the description, such as 0002.DHX for
    // "mill". Rows without a holder expect them to be empty.
    QCOMPARE(folder.Dialogs->Boxes[0].Details, holder.isEmpty()
                                                   ? QString()
                                                   : QStringLiteral("The project is saved in the file\r\n") +
                                                         folder.Dir() + holder + QStringLiteral("\r\n"));
    QCOMPARE(WindowProbe::ScreenState(*w), edit ? ScreenState::EditProject : ScreenState::NewProject);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), Mode::EntryMode);
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX"}));
    QCOMPARE(TestFolder::ReadFile(folder.Dir() + QStringLiteral("0001.DHX")), one);
    // A refusal must not repair or reset the fields: an empty choice stays empty, and in the other
    // rows the voltage of the loaded project is still selected.
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltNom->currentIndex(),
             invalid ? -1 : WindowProbe::Form(*w)->CmbBoxVoltNom->findText("400 VAC"));
}

void CommandsTest::editRewritesItsOwnFile()
{
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Pump Station"));
    WindowProbe::ButtonProjectEditClick(*w);
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::EditProject);
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtChange->text(), QStringLiteral("Edit project"));
    QCOMPARE(WindowProbe::Form(*w)->NotebookStatus->currentWidget(), WindowProbe::Form(*w)->Change);
    // While a project is edited, its saved description is kept apart from the text in the field,
    // and the current project file is empty. Code that needs the file's name during an edit cannot
    // take it from CurrentProjectFile.
    QCOMPARE(WindowProbe::SavedDescription(*w), QStringLiteral("Pump Station"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QString());
    Pick(WindowProbe::Form(*w)->CmbBoxVoltMin, QStringLiteral("-10 %"));
    folder.Dialogs->Boxes.clear();
    WindowProbe::ButtonProjectSaveClick(*w);

    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    // The same two names as before show that Edit wrote over 0001.DHX and did not make a third
    // file.
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX"}));
    QCOMPARE(TestFolder::ReadFile(folder.Dir() + QStringLiteral("0001.DHX")),
             HexFile(ProjectWith(QStringLiteral("Pump Station"), 10)));
    QCOMPARE(ShownDescription(*w), QStringLiteral("Pump Station"));
    // The list entry has to lead to the file as well as the text, since the next pick or edit of
    // this entry finds its file through it.
    QCOMPARE(WindowProbe::ProjectFileOf(*w, WindowProbe::Form(*w)->CmbBoxDescription->currentIndex()),
             QStringLiteral("0001.DHX"));
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltMin->currentText(), QStringLiteral("-10 %"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0001.DHX"));
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::ViewProject);
}

void CommandsTest::editRenamesInSortedPlace_data()
{
    // The column "list" is the sorted list after the rename. The rows move the entry to the front
    // or to the end, or change nothing but its letters. "MILL" has to be accepted although it
    // equals "Mill" when letter case is ignored, because the entry it meets is the one being
    // edited.
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("to the front") << "Pump Station"
                                  << "Aardvark works" << QStringList{"Aardvark works", "Mill"};
    QTest::newRow("to the end") << "Mill"
                                << "Zinc smelter" << QStringList{"Pump Station", "Zinc smelter"};
    QTest::newRow("letter case only") << "Mill"
                                      << "MILL" << QStringList{"MILL", "Pump Station"};
}

void CommandsTest::editRenamesInSortedPlace()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, list);
    TestFolder folder;
    auto w = OpenTwoProjects(folder, from);
    // Read before Edit is clicked, since the name is empty during the edit. It is compared with
    // the renamed entry's file afterwards: a new description must not change the file's number.
    const QString file = WindowProbe::CurrentProjectFile(*w);
    WindowProbe::ButtonProjectEditClick(*w);
    Type(*w, to);
    folder.Dialogs->Boxes.clear();
    WindowProbe::ButtonProjectSaveClick(*w);

    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    QCOMPARE(Descriptions(*w), list);
    QCOMPARE(ShownDescription(*w), to);
    QCOMPARE(WindowProbe::ProjectFileOf(*w, WindowProbe::Form(*w)->CmbBoxDescription->currentIndex()), file);
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX"}));
    QCOMPARE(DescriptionText(WindowProbe::SetupImage(*w)), to);
    // The file carries the new description: the next start finds it.
    w->close();
    // The first window is destroyed before the second one opens, so the list compared next can
    // come from nowhere but the files.
    w.reset();
    auto again = folder.Open();
    QCOMPARE(Descriptions(*again), list);
}

void CommandsTest::numberAfter9999()
{
    TestFolder folder;
    // Four digits are the least width of a number, not a limit: after 9999 comes 10000.
    WriteProject(folder, QStringLiteral("9999.DHX"), QStringLiteral("Last of four digits"));
    auto w = folder.Open();
    QCOMPARE(WindowProbe::Projects(*w).Highest, 9999);
    WindowProbe::ButtonProjectNewClick(*w);
    Type(*w, QStringLiteral("First of five"));
    WindowProbe::ButtonProjectSaveClick(*w);
    // The names are ordered as text, where "1" comes before "9", so 10000.DHX stands ahead of
    // 9999.DHX. Finding the highest number needs the numeric value and not the last name.
    QCOMPARE(Entries(folder), (QStringList{"10000.DHX", "9999.DHX"}));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("10000.DHX"));
}

void CommandsTest::newProjectNeverReplacesAFile()
{
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("First"));
    // The window opens while 0001.DHX is the only file, so it counts on 0002 as the next number
    // and knows nothing of the file copied in below.
    auto w = folder.Open();
    // Copied in while the program runs, from a memory stick in lower case.
    TestFolder::WriteFile(folder.Dir() + QStringLiteral("0002.dhx"), "not ours\r\n");
    WindowProbe::ButtonProjectNewClick(*w);
    Type(*w, QStringLiteral("Second"));
    WindowProbe::ButtonProjectSaveClick(*w);
    // On a file system that minds letter case, 0002.DHX could be made next to 0002.dhx. The save
    // must still treat the number as taken and go on to 0003, so that the two would not collide
    // where letter case does not count.
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.dhx", "0003.DHX"}));
    QCOMPARE(TestFolder::ReadFile(folder.Dir() + QStringLiteral("0002.dhx")), QByteArray("not ours\r\n"));
    QCOMPARE(WindowProbe::ProjectFileOf(*w, WindowProbe::FindProject(*w, QStringLiteral("Second"))),
             QStringLiteral("0003.DHX"));
}

void CommandsTest::cancelRestoresTheEarlierProject_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("after New") << false;
    QTest::newRow("after Edit") << true;
}

void CommandsTest::cancelRestoresTheEarlierProject()
{
    QFETCH(bool, edit);
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Pump Station"));
    if (edit)
        WindowProbe::ButtonProjectEditClick(*w);
    else
        WindowProbe::ButtonProjectNewClick(*w);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), Mode::EntryMode);
    // New and Edit both start with the earlier project's description in the field. Only the screen
    // state and the label tell them apart.
    QCOMPARE(ShownDescription(*w), QStringLiteral("Pump Station"));
    Type(*w, QStringLiteral("Something else"));
    Pick(WindowProbe::Form(*w)->CmbBoxVoltMin, QStringLiteral("-15 %"));
    // A picked setting goes into the image at once, before any save. Cancel therefore has
    // something to undo: word 4 must go from 15 back to 5.
    QCOMPARE(WindowProbe::SetupImage(*w)[4], uint16_t(15));
    folder.Dialogs->Boxes.clear();

    WindowProbe::ButtonProjectCancelClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::ViewProject);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), Mode::ListMode);
    QCOMPARE(ShownDescription(*w), QStringLiteral("Pump Station"));
    // The image has to equal the saved project in full, so the typed description "Something else"
    // must be gone from its words too.
    QCOMPARE(WindowProbe::SetupImage(*w), ProjectWith(QStringLiteral("Pump Station"), 5));
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltMin->currentText(), QStringLiteral("-5 %"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0001.DHX"));
    QCOMPARE(WindowProbe::Form(*w)->NotebookStatus->currentWidget(), WindowProbe::Form(*w)->Status);
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX"}));
}

void CommandsTest::typingUpdatesTheDescriptionWords()
{
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Mill"));
    WindowProbe::ButtonProjectNewClick(*w);
    // Taken after New and before typing, for comparing the words outside the description.
    const ImageWords before = WindowProbe::SetupImage(*w);
    Type(*w, QStringLiteral("A"));
    // The description starts at word 96 with its length in the high byte, followed by one byte for
    // each character, high byte first. "A" gives length 1 and 0x41, so 0x0141, and word 97 stays
    // erased.
    QCOMPARE(WindowProbe::SetupImage(*w)[96], uint16_t(0x0141));
    QCOMPARE(WindowProbe::SetupImage(*w)[97], uint16_t(0xFFFF));
    Keys(WindowProbe::Form(*w)->CmbBoxDescription->lineEdit(), QStringLiteral("B"));
    // With "AB" the length becomes 2, so word 96 is 0x0241. The "B" (0x42) goes into the high byte
    // of word 97, and its unused low byte stays 0xFF.
    QCOMPARE(WindowProbe::SetupImage(*w)[96], uint16_t(0x0241));
    QCOMPARE(WindowProbe::SetupImage(*w)[97], uint16_t(0x42FF));
    // Word 98 matters most here: "Mill" has four characters, and with the length byte in front its
    // last "l" lay in the high byte of word 98. A shorter description has to erase what the longer
    // one left.
    for (int i = 98; i < ImageSize; ++i)
        QCOMPARE(WindowProbe::SetupImage(*w)[size_t(i)], ErasedWord);
    // The words below 96 hold the settings, which typing a description must leave alone.
    for (int i = 0; i < 96; ++i)
        QCOMPARE(WindowProbe::SetupImage(*w)[size_t(i)], before[size_t(i)]);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltMin->currentText(), QStringLiteral("-10 %"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QString());
    QCOMPARE(w->windowTitle(), QStringLiteral("MVQ40 Setup - 1.20"));
    // The data view shows the new words at once.
    bool shown = false;
    // Searches the cells until one shows word 96 as four hexadecimal digits. Blanks around the
    // number are ignored, and its place in the grid is left open, so a change of the grid's layout
    // does not break the test.
    for (int r = 0; r < WindowProbe::Form(*w)->StringGridData->rowCount() && !shown; ++r)
        for (int c = 0; c < WindowProbe::Form(*w)->StringGridData->columnCount() && !shown; ++c)
            shown = WindowProbe::Form(*w)->StringGridData->item(r, c)->text().trimmed() == QLatin1String("0241");
    QVERIFY(shown);
}

void CommandsTest::entryFieldHoldsWhatTheDeviceCan()
{
    TestFolder folder;
    auto w = folder.Open();
    QLineEdit* edit = WindowProbe::Form(*w)->CmbBoxDescription->lineEdit();
    // The description has 64 bytes, the words 96 to 127. One byte is the length, so 63 of the 70
    // characters fit and the rest are not taken.
    Keys(edit, QString(70, QLatin1Char('x')));
    QCOMPARE(ShownDescription(*w).size(), 63);
    QCOMPARE(DescriptionByte(WindowProbe::SetupImage(*w), 0), uint8_t(63));
    // The last word holds characters 62 and 63, both "x" (0x78), so the text fills the area to its
    // end and the limit is neither too low nor too high.
    QCOMPARE(WindowProbe::SetupImage(*w)[127], uint16_t(0x7878));

    Type(*w, QString::fromUtf8("Zürich € →Ж✓"));
    // The arrow, the Cyrillic letter and the check mark are dropped, as each character must fit
    // into one byte. What stays is nine characters including the blank after "€", and the length
    // byte counts all nine.
    QCOMPARE(ShownDescription(*w), QString::fromUtf8("Zürich € "));
    QCOMPARE(DescriptionByte(WindowProbe::SetupImage(*w), 0), uint8_t(9));
    // Byte 0 is the length, so byte n is the n-th character: "ü" is the second and "€" the eighth.
    // Their values 0xFC and 0x80 are those of Windows-1252; in Latin-1 there would be no "€".
    QCOMPARE(DescriptionByte(WindowProbe::SetupImage(*w), 2), uint8_t(0xFC)); // ü
    QCOMPARE(DescriptionByte(WindowProbe::SetupImage(*w), 8), uint8_t(0x80)); // €

    // The list's keys and the wheel leave the typed text alone.
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("Saved"));
    // Adds an entry to the list while the field is being typed in. A combo box that selected the
    // new entry would replace the typed text and move the index away from -1.
    WindowProbe::AddProject(*w, QStringLiteral("Saved"), QStringLiteral("0001.DHX"));
    QCOMPARE(ShownDescription(*w), QString::fromUtf8("Zürich € "));
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp})
        QTest::keyClick(WindowProbe::Form(*w)->CmbBoxDescription, key);
    QCOMPARE(ShownDescription(*w), QString::fromUtf8("Zürich € "));
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->currentIndex(), -1);
}

void CommandsTest::failedSaveLeavesTheWindowAsItWas_data()
{
    // The column "obstacle" is a key that the test compares as text, so a new row needs its own
    // branch there. Each obstacle runs for New, which would make a file, and for Edit, which would
    // replace one.
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("obstacle");
    for (bool edit : {false, true}) {
        const char* kind = edit ? "Edit: " : "New: ";
        // As a user other than root, who may not write to the folder (nor,
        // for Edit, to the project's file).
        QTest::addRow("%sread-only folder", kind) << edit << "read-only";
        // A real small file system, filled up (needs root to mount).
        QTest::addRow("%sfull disk", kind) << edit << "full";
        // The same where the file system cannot tell its free space: the
        // write itself meets the full disk.
        QTest::addRow("%sfull disk, free space unknown", kind) << edit << "full, unknown";
        QTest::addRow("%sfull disk as the environment tells", kind) << edit << "told full";
        QTest::addRow("%sfile size limit", kind) << edit << "size limit";
    }
}

void CommandsTest::failedSaveLeavesTheWindowAsItWas()
{
    QFETCH(bool, edit);
    QFETCH(QString, obstacle);
    TestFolder folder;
    std::optional<SmallDisk> disk;
    // Picks the two rows that need a real small disk, "full" and "full, unknown". "told full" does
    // not begin with "full" and works on the ordinary folder.
    if (obstacle.startsWith(QLatin1String("full,")) || obstacle == QLatin1String("full")) {
        // The disk is mounted over the test folder before the projects are written. The other way
        // round, the mount would hide them. Where mounting is not possible the row is skipped with
        // the reason.
        disk.emplace(folder.Dir(), 16);
        if (!disk->Mounted)
            QSKIP(qPrintable(disk->Reason));
    }
    TwoProjects(folder);
    // The number is shared with the function given to the window, which reads it at every call.
    // The test can therefore change the free space reported while the window is open. The row
    // "full" does not install the function, so the real file system is asked there.
    auto free = std::make_shared<int64_t>(-2);
    Environment env = folder.Env();
    if (obstacle == QLatin1String("full, unknown") || obstacle == QLatin1String("told full"))
        env.FreeSpace = [free](const QString&) -> int64_t { return *free; };
    auto w = folder.Open(env);
    PickProject(*w, QStringLiteral("Pump Station"));
    if (edit)
        WindowProbe::ButtonProjectEditClick(*w);
    else
        WindowProbe::ButtonProjectNewClick(*w);
    const QString typed = edit ? QStringLiteral("Pump Station East") : QStringLiteral("Fresh project");
    Type(*w, typed);
    Pick(WindowProbe::Form(*w)->CmbBoxVoltMin, QStringLiteral("-15 %"));
    // Taken after all input and before the failing save. It serves twice: the window must still
    // show this image after the failure, and the file must hold it after the second try.
    const ImageWords shown = WindowProbe::SetupImage(*w);
    const QStringList list = Descriptions(*w);
    const int32_t highest = WindowProbe::Projects(*w).Highest;
    // The file each save aims at: Edit goes to the project's own 0001.DHX, and New takes the
    // number after 0002.
    const QString path = folder.Dir() + (edit ? QStringLiteral("0001.DHX") : QStringLiteral("0003.DHX"));
    const QByteArray one = TestFolder::ReadFile(folder.Dir() + QStringLiteral("0001.DHX"));
    folder.Dialogs->Boxes.clear();

    QString head = WriteError;
    QString reason;
    const QByteArray dir = QFile::encodeName(folder.Dir());
    {
        // Both are optional because only one row needs each of them. They end with the block,
        // before the second save further down, which has to go through.
        std::optional<OtherUser> user;
        std::optional<FileSizeLimit> limit;
        if (obstacle == QLatin1String("read-only")) {
            // The modes are set before the change of user, as only the owner or root may change
            // them. The file is made read-only as well as the folder: with a writable file, Edit
            // could still write in place, as editInAReadOnlyFolder shows. Root ignores these
            // modes, hence the other user.
            QVERIFY(::chmod((dir + "0001.DHX").constData(), 0444) == 0);
            QVERIFY(::chmod(dir.constData(), 0555) == 0);
            user.emplace();
            if (!user->Active)
                QSKIP("cannot act as a user other than root");
            reason = SystemText(EACCES);
        } else if (obstacle == QLatin1String("size limit")) {
            // The limit of 100 bytes is smaller than a project file, so the save fails with EFBIG,
            // the system's error for a file that grew beyond what is allowed.
            limit.emplace(100);
            reason = SystemText(EFBIG);
        } else if (obstacle == QLatin1String("told full")) {
            *free = 20;
            // Here the disk has room and only the reported number is too small, so the 20 in the
            // message shows that the save believed the environment.
            head = DiskFullHead;
            reason = QStringLiteral("Only 20 bytes are free there.");
        } else {
            // In the row "full" the file system itself reports 0 free bytes and the message names
            // them. In "full, unknown" the environment answers -1, so the save finds no number to
            // judge by, tries to write, and the message gives the system's text for ENOSPC.
            disk->Fill();
            *free = -1;
            head = DiskFullHead;
            reason =
                obstacle == QLatin1String("full") ? QStringLiteral("Only 0 bytes are free there.") : SystemText(ENOSPC);
        }
        WindowProbe::ButtonProjectSaveClick(*w);
    }
    // The folder gets its owner's rights back in every row. The read-only rows need them, for the
    // second save and for removing the folder later.
    QVERIFY(::chmod(dir.constData(), 0700) == 0);
    // One box holds the heading, the path, the reason and an ending that depends on the case:
    // after Edit the old file is still there, after New nothing was saved.
    QCOMPARE(folder.Dialogs->Texts(), QStringList{FailedSave(head, path, reason, edit ? OldKept : NotSaved)});
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
    // Everything as it was before Save, ready for another try.
    QCOMPARE(WindowProbe::ScreenState(*w), edit ? ScreenState::EditProject : ScreenState::NewProject);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), Mode::EntryMode);
    QCOMPARE(ShownDescription(*w), typed);
    QCOMPARE(WindowProbe::SetupImage(*w), shown);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltMin->currentText(), QStringLiteral("-15 %"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QString());
    QCOMPARE(w->windowTitle(), QStringLiteral("MVQ40 Setup - 1.20"));
    QCOMPARE(WindowProbe::Form(*w)->NotebookStatus->currentWidget(), WindowProbe::Form(*w)->Change);
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtChange->text(),
             edit ? QStringLiteral("Edit project") : QStringLiteral("New project"));
    QCOMPARE(Descriptions(*w), list);
    // A failed save must not use up a number. Were Highest raised here, the second try of New
    // would write 0004.DHX instead of the expected 0003.DHX.
    QCOMPARE(WindowProbe::Projects(*w).Highest, highest);
    // On the small disk the list also has the file that filled it, and "." sorts before the
    // digits. An exact list also shows that the failed save left no partly written file behind.
    QStringList files{"0001.DHX", "0002.DHX"};
    if (disk)
        files.prepend(QStringLiteral(".filler"));
    QCOMPARE(Entries(folder), files);
    QCOMPARE(TestFolder::ReadFile(folder.Dir() + QStringLiteral("0001.DHX")), one);

    // The obstacle gone, the same Save goes through.
    if (disk)
        disk->Free();
    *free = -1;
    folder.Dialogs->Boxes.clear();
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::ViewProject);
    QCOMPARE(ShownDescription(*w), typed);
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), FileNamePart(path));
    // Compared with the image from before the failure: the second save writes what the user
    // entered the first time, without anything typed again.
    QCOMPARE(TestFolder::ReadFile(path), HexFile(shown));
    QCOMPARE(WindowProbe::ProjectFileOf(*w, WindowProbe::FindProject(*w, typed)), FileNamePart(path));
}

// A folder the user may not write to, holding a project file the user may:
// Edit then Save writes the file in place.
void CommandsTest::editInAReadOnlyFolder()
{
    TestFolder folder;
    TwoProjects(folder);
    const QByteArray dir = QFile::encodeName(folder.Dir());
    // The file has to exist before its mode can be changed, hence TwoProjects above.
    // OpenTwoProjects writes both files once more, and the mode set here has to outlast that.
    QVERIFY(::chmod((dir + "0002.DHX").constData(), 0666) == 0);
    auto w = OpenTwoProjects(folder, QStringLiteral("Mill"));
    WindowProbe::ButtonProjectEditClick(*w);
    Type(*w, QStringLiteral("Mill, renamed"));
    Pick(WindowProbe::Form(*w)->CmbBoxVoltMin, QStringLiteral("-5 %"));
    folder.Dialogs->Boxes.clear();
    // The folder is closed only now, so opening and editing run under normal conditions. From here
    // on no file can be made or renamed in it, which leaves writing into the existing file as the
    // only way to save.
    QVERIFY(::chmod(dir.constData(), 0555) == 0);
    {
        // The other user is in force for the save alone. The chmod after the block needs the
        // test's own rights again.
        OtherUser user;
        if (!user.Active)
            QSKIP("cannot act as a user other than root");
        WindowProbe::ButtonProjectSaveClick(*w);
    }
    QVERIFY(::chmod(dir.constData(), 0700) == 0);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    // Two names and nothing else: the writing in place left no helper file in the folder.
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX"}));
    QCOMPARE(TestFolder::ReadFile(folder.Dir() + QStringLiteral("0002.DHX")),
             HexFile(ProjectWith(QStringLiteral("Mill, renamed"), 5)));
    QCOMPARE(Descriptions(*w), (QStringList{"Mill, renamed", "Pump Station"}));
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::ViewProject);
}

// A program folder whose name is not UTF-8: projects are made, shown and
// saved again under the very bytes of their names.
void CommandsTest::folderNameNotUtf8()
{
    TestFolder outer;
    // The single byte 0xE9 is not valid UTF-8, so a plain conversion of the name to text and back
    // could lose it. The escape ends before "/", which is no hexadecimal digit.
    const QByteArray dir = QFile::encodeName(outer.Dir()) + "caf\xe9/";
    QVERIFY(::mkdir(dir.constData(), 0700) == 0);
    Environment env = outer.Env();
    // The name is carried in a QString made by PathFromBytes, and every path the window builds by
    // adding to it must still lead back to the same bytes. The INI path is built that way right
    // below.
    env.ProgramDirectory = PathFromBytes(dir);
    env.IniPath = env.ProgramDirectory + QStringLiteral("MVQ40SETUP.INI");
    ImageWords saved;
    {
        // The block destroys the first window before the second opens. Inside it, Edit can follow
        // Save directly, since a saved project is the one shown, and the second save writes to the
        // path the first one made.
        auto w = outer.Open(env);
        Type(*w, QStringLiteral("First"));
        WindowProbe::ButtonProjectSaveClick(*w);
        WindowProbe::ButtonProjectEditClick(*w);
        Pick(WindowProbe::Form(*w)->CmbBoxVoltMin, QStringLiteral("-10 %"));
        WindowProbe::ButtonProjectSaveClick(*w);
        QCOMPARE(outer.Dialogs->Texts(), (QStringList{Written, Written}));
        saved = WindowProbe::SetupImage(*w);
    }
    QCOMPARE(ReadRegularFile(PathFromBytes(dir + "0001.DHX"), 4096).Bytes, HexFile(saved));
    QCOMPARE(saved[4], uint16_t(10));
    auto again = outer.Open(env);
    QCOMPARE(Descriptions(*again), QStringList{QStringLiteral("First")});
    QCOMPARE(WindowProbe::Form(*again)->CmbBoxVoltMin->currentText(), QStringLiteral("-10 %"));
    // The folder is removed by its bytes, the file first. rmdir succeeds only on an empty folder,
    // so this also shows that nothing but 0001.DHX was left in it.
    QVERIFY(::unlink((dir + "0001.DHX").constData()) == 0 && ::rmdir(dir.constData()) == 0);
}

// Two copies of the program on one folder: another copy (a process of its
// own) saved a project under the description meanwhile.
void CommandsTest::anotherCopySavedTheDescription()
{
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Mill"));
    WindowProbe::ButtonProjectNewClick(*w);
    Type(*w, QStringLiteral("pump house"));
    Pick(WindowProbe::Form(*w)->CmbBoxVoltMin, QStringLiteral("-15 %"));
    const ImageWords shown = WindowProbe::SetupImage(*w);
    // The child has saved and ended when this returns, so its file is complete before this window
    // saves. Its "Pump House" and the typed "pump house" count as the same description.
    const ChildRun other = RunProjectChild({QStringLiteral("new"), folder.Temp.path(), QStringLiteral("Pump House")});
    QCOMPARE(other.Boxes, QStringList{Written});
    const QString theirs = folder.Dir() + QStringLiteral("0003.DHX");
    const QByteArray theirBytes = TestFolder::ReadFile(theirs);
    folder.Dialogs->Boxes.clear();

    WindowProbe::ButtonProjectSaveClick(*w);
    // The window's list did not have this description when New was clicked; the save found it by
    // looking at the folder again. That is why the text goes beyond the usual refusal and names
    // the other file in the box itself.
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{Taken(QStringLiteral("pump house")) + QStringLiteral("\r\n") + theirs +
                         QStringLiteral("\r\nwas saved by another program meanwhile. Nothing is written.\r\n")});
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX", "0003.DHX"}));
    QCOMPARE(TestFolder::ReadFile(theirs), theirBytes);
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::NewProject);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxDescription->mode(), Mode::EntryMode);
    QCOMPARE(ShownDescription(*w), QStringLiteral("pump house"));
    // The refusal keeps the typed work, the setting of -15 % included, so only the description has
    // to be changed for the next try.
    QCOMPARE(WindowProbe::SetupImage(*w), shown);
    // The catalogue took up the other copy's project.
    QCOMPARE(Descriptions(*w), (QStringList{"Mill", "Pump House", "Pump Station"}));
    QCOMPARE(WindowProbe::ProjectFileOf(*w, WindowProbe::FindProject(*w, QStringLiteral("Pump House"))),
             QStringLiteral("0003.DHX"));

    Type(*w, QStringLiteral("pump house 2"));
    folder.Dialogs->Boxes.clear();
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    // The refused save learned of 0003.DHX, so the next number is 0004.
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0004.DHX"));
    w->close();
    w.reset();
    folder.Dialogs->Boxes.clear();
    auto again = folder.Open();
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    // The order ignores letter case: "pump house 2" stands between "Pump House" and "Pump
    // Station". With capitals sorted first it would be at the end.
    QCOMPARE(Descriptions(*again), (QStringList{"Mill", "Pump House", "pump house 2", "Pump Station"}));
}

void CommandsTest::anotherCopyChangedTheFile_data()
{
    QTest::addColumn<bool>("saveAgain"); // otherwise Cancel
    QTest::newRow("then Save again") << true;
    QTest::newRow("then Cancel") << false;
}

// Both copies edit the same project; the other one saved first.
void CommandsTest::anotherCopyChangedTheFile()
{
    QFETCH(bool, saveAgain);
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Mill"));
    WindowProbe::ButtonProjectEditClick(*w);
    Pick(WindowProbe::Form(*w)->CmbBoxVoltMin, QStringLiteral("-15 %"));
    const ImageWords shown = WindowProbe::SetupImage(*w);
    // The child renames "Mill" to "Mill north" and sets -5 %, in the file this window has open for
    // editing. Both changes serve to tell its version from this window's "Mill" with -15 %.
    const ChildRun other = RunProjectChild({QStringLiteral("edit"), folder.Temp.path(), QStringLiteral("Mill"),
                                            QStringLiteral("Mill north"), QStringLiteral("-5 %")});
    QCOMPARE(other.Boxes, QStringList{Written});
    const QString path = folder.Dir() + QStringLiteral("0002.DHX");
    const QByteArray theirBytes = TestFolder::ReadFile(path);
    folder.Dialogs->Boxes.clear();

    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{QStringLiteral("The project file\r\n") + path +
                         QStringLiteral("\r\nwas changed by another program since it was loaded. Nothing is "
                                        "written.\r\n\r\nCancel shows the project as the file holds it now; Save "
                                        "replaces it with the settings shown.\r\n")});
    QCOMPARE(TestFolder::ReadFile(path), theirBytes);
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::EditProject);
    QCOMPARE(ShownDescription(*w), QStringLiteral("Mill"));
    QCOMPARE(WindowProbe::SetupImage(*w), shown);
    // After the refusal the list already shows the other copy's name for the file, while the field
    // and the image still hold this user's own input.
    QCOMPARE(Descriptions(*w), (QStringList{"Mill north", "Pump Station"}));
    folder.Dialogs->Boxes.clear();
    if (saveAgain) {
        // Told, the user replaces the other copy's change on purpose.
        WindowProbe::ButtonProjectSaveClick(*w);
        // The second save is not stopped again, because the warning was about the state the file
        // has now. The file then holds this window's image in full, and nothing of the other
        // copy's change is merged into it.
        QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
        QCOMPARE(TestFolder::ReadFile(path), HexFile(shown));
        QCOMPARE(Descriptions(*w), (QStringList{"Mill", "Pump Station"}));
    } else {
        WindowProbe::ButtonProjectCancelClick(*w);
        QCOMPARE(folder.Dialogs->Texts(), QStringList{});
        // Cancel goes back to the file as it is now and not to what was loaded before the edit, so
        // the other copy's name and voltage appear.
        QCOMPARE(ShownDescription(*w), QStringLiteral("Mill north"));
        QCOMPARE(WindowProbe::Form(*w)->CmbBoxVoltMin->currentText(), QStringLiteral("-5 %"));
        QCOMPARE(TestFolder::ReadFile(path), theirBytes);
    }
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::ViewProject);
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX"}));
}

void CommandsTest::changeAtTheFirstEntry_data()
{
    QTest::addColumn<bool>("editing");     // this copy edits Pump Station, otherwise types a new "Zulu"
    QTest::addColumn<QString>("file");     // the file changed meanwhile
    QTest::addColumn<QString>("theirs");   // the description it holds now
    QTest::addColumn<QString>("boxStart"); // the box's text begins so
    QTest::addColumn<QStringList>("list"); // the catalogue afterwards: description, file
    // Another copy renamed Mill (the first entry, 0002.DHX) to the
    // description this copy is about to save: that entry is renamed.
    QTest::newRow("saved meanwhile over the first entry's file")
        << false << "0002.DHX"
        << "Zulu" << Taken(QStringLiteral("Zulu")) << QStringList{"Pump Station 0001.DHX", "Zulu 0002.DHX"};
    // Another program put the first entry's description into the file
    // being saved over: the catalogue keeps one entry of each.
    QTest::newRow("the file saved over now holds the first entry's description")
        << true << "0001.DHX"
        << "Mill" << QStringLiteral("The project file\r\n") << QStringList{"Mill 0002.DHX", "Pump Station 0001.DHX"};
}

// What another copy changed is taken up at the first position of the list
// as at any other.
void CommandsTest::changeAtTheFirstEntry()
{
    QFETCH(bool, editing);
    QFETCH(QString, file);
    QFETCH(QString, theirs);
    QFETCH(QString, boxStart);
    QFETCH(QStringList, list);
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Pump Station"));
    QCOMPARE(Descriptions(*w), (QStringList{"Mill", "Pump Station"}));
    if (editing) {
        WindowProbe::ButtonProjectEditClick(*w);
        Pick(WindowProbe::Form(*w)->CmbBoxVoltMin, QStringLiteral("-15 %"));
        // The file is written directly here instead of by a child, as the program itself would
        // refuse to save "Mill" a second time while 0002.DHX has it.
        TestFolder::WriteFile(folder.Dir() + file, HexFile(ProjectWith(theirs, 10)));
    } else {
        WindowProbe::ButtonProjectNewClick(*w);
        Type(*w, theirs);
        // The child moves 0002.DHX from "Mill" to "Zulu", the description typed in this window.
        // The entry at index 0 is thus the one that has to change its name.
        const ChildRun other = RunProjectChild(
            {QStringLiteral("edit"), folder.Temp.path(), QStringLiteral("Mill"), theirs, QStringLiteral("-10 %")});
        QCOMPARE(other.Boxes, QStringList{Written});
    }
    const QByteArray theirBytes = TestFolder::ReadFile(folder.Dir() + file);
    folder.Dialogs->Boxes.clear();

    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts().size(), 1);
    // The two rows meet different refusals, so only the beginning of the text is compared. It is
    // enough to tell a used description from a changed file.
    QVERIFY2(folder.Dialogs->Texts()[0].startsWith(boxStart), qPrintable(folder.Dialogs->Texts()[0]));
    QCOMPARE(TestFolder::ReadFile(folder.Dir() + file), theirBytes);
    // Pairs each entry's text with its file, because a right list of names could still point to
    // wrong files. The pairs are sorted, so the result does not depend on the order in the list.
    // In the second row "Pump Station" keeps its entry although its file now says "Mill".
    QStringList entries;
    for (int i = 0; i < WindowProbe::ProjectCount(*w); ++i)
        entries << WindowProbe::Form(*w)->CmbBoxDescription->itemText(i) + QLatin1Char(' ') +
                       WindowProbe::ProjectFileOf(*w, i);
    entries.sort();
    QCOMPARE(entries, list);
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX"}));
}

// Writes changed over the file at path in place, with the
// same size, and sets its time stamp back to what it was (as a copy tool
// that keeps times does): the file, its size and time stamp are as before.
static void RewriteKeepingTimes(const QByteArray& path, const QByteArray& changed)
{
    struct stat before {
    };
    // A failing check returns from this function only. The callers therefore ask
    // QTest::currentTestFailed() and stop there themselves.
    QVERIFY(::stat(path.constData(), &before) == 0);
    // The sizes must match, or the size alone would give the change away. "Mall" and "Mill" have
    // the same length and the same voltage setting, so their project files do too.
    QCOMPARE(changed.size(), qsizetype(before.st_size));
    TestFolder::WriteFile(QFile::decodeName(path), changed);
    // The access and modification times are put back. The change time cannot be set this way: the
    // system moves it on at the write and at this very call, and it is the trace that
    // anotherFileEditedInPlace relies on.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
    struct stat after {
    };
    QVERIFY(::stat(path.constData(), &after) == 0);
    // The same inode shows that the file was written over and not replaced by a new one of the
    // same name.
    QCOMPARE(after.st_ino, before.st_ino);
}

// A change that kept the file's size and time stamp (a copy tool that
// keeps times) is still a change: the content is compared too.
void CommandsTest::changeThatKeptTheTimeStamp()
{
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Mill"));
    WindowProbe::ButtonProjectEditClick(*w);
    const QByteArray path = QFile::encodeName(folder.Dir() + QStringLiteral("0002.DHX"));
    const QByteArray changed = HexFile(ProjectWith(QStringLiteral("Mall"), 10));
    RewriteKeepingTimes(path, changed);
    if (QTest::currentTestFailed())
        return;
    folder.Dialogs->Boxes.clear();
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts().size(), 1);
    QVERIFY(folder.Dialogs->Texts()[0].startsWith(QStringLiteral("The project file\r\n") + QFile::decodeName(path)));
    QCOMPARE(TestFolder::ReadFile(QFile::decodeName(path)), changed);
    // The refused save took the file's new description into the list, so the entry that was "Mill"
    // reads "Mall" now.
    QCOMPARE(Descriptions(*w), (QStringList{"Mall", "Pump Station"}));
}

// Another program wrote a project file other than the one being saved in
// place (the same file, its size and time stamp kept): only the file's
// change time tells, and the look at the folder still reads it.
void CommandsTest::anotherFileEditedInPlace()
{
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Pump Station"));
    WindowProbe::ButtonProjectNewClick(*w);
    // "Mall" is free in this window's list, which still has "Mill" for 0002.DHX. The save can only
    // find the conflict by reading that file again.
    Type(*w, QStringLiteral("Mall"));
    const QByteArray path = QFile::encodeName(folder.Dir() + QStringLiteral("0002.DHX"));
    const QByteArray changed = HexFile(ProjectWith(QStringLiteral("Mall"), 10));
    RewriteKeepingTimes(path, changed);
    if (QTest::currentTestFailed())
        return;
    folder.Dialogs->Boxes.clear();

    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{Taken(QStringLiteral("Mall")) + QStringLiteral("\r\n") + QFile::decodeName(path) +
                         QStringLiteral("\r\nwas saved by another program meanwhile. Nothing is written.\r\n")});
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX"}));
    QCOMPARE(TestFolder::ReadFile(QFile::decodeName(path)), changed);
    QCOMPARE(Descriptions(*w), (QStringList{"Mall", "Pump Station"}));
}

// Two copies save a new project at the same moment: both chose the same
// number, the other one was first; this one takes the next number.
void CommandsTest::bothSaveANewProjectAtOnce()
{
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("First"));
    auto w = folder.Open();
    WindowProbe::ButtonProjectNewClick(*w);
    Type(*w, QStringLiteral("Mine"));
    folder.Dialogs->Boxes.clear();
    // The other copy starts its Save while this one writes (the writer lets
    // window messages run before the file is made): it waits for the
    // folder until this one is done, and then sees its file.
    QProcess other;
    QString choosing;
    // The timer fires as soon as events are processed. Nothing does that between here and the
    // click, so the function runs inside the save, in the middle of it. By then CurrentProjectFile
    // already names the number the save has chosen.
    QTimer::singleShot(0, [&]() {
        choosing = WindowProbe::CurrentProjectFile(*w);
        other.start(QStringLiteral(PROJECT_CHILD),
                    {QStringLiteral("new"), folder.Temp.path(), QStringLiteral("Theirs")});
        // Returns from the small function only; the checks on the child after the save still run.
        QVERIFY(other.waitForStarted());
    });
    WindowProbe::ButtonProjectSaveClick(*w);
    QVERIFY(Ended(other));
    QCOMPARE(other.exitCode(), 0);
    QCOMPARE(choosing, QStringLiteral("0002.DHX"));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX", "0003.DHX"}));
    // Reading both files back shows that neither copy wrote over the other: the save that held the
    // folder got 0002, the one that waited got 0003.
    QCOMPARE(DescriptionText(ReadBack(folder, QStringLiteral("0002.DHX"))), QStringLiteral("Mine"));
    QCOMPARE(DescriptionText(ReadBack(folder, QStringLiteral("0003.DHX"))), QStringLiteral("Theirs"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0002.DHX"));
}

void CommandsTest::saveWaitsForAnotherWriter_data()
{
    // What the other writer of the folder (an import, as it writes) puts
    // there while it holds the folder; the file this Save then writes (empty:
    // none) and the description of each file at the end.
    QTest::addColumn<QString>("theirName");
    QTest::addColumn<QString>("theirDescription");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QStringList>("files");
    // The other writer uses a far higher number on purpose: 0005.DHX does not clash with the
    // 0002.DHX this save would take, so the refusal rests on the description alone, compared
    // without regard to letter case.
    QTest::newRow("the same description") << "0005.DHX"
                                          << "PUMP house"
                                          << "" << QStringList{"0001.DHX First", "0005.DHX PUMP house"};
    // Here the descriptions differ and only the name clashes. The save has to look at the folder
    // again once it gets it, and then move on to 0003.DHX.
    QTest::newRow("the name this Save would take")
        << "0002.DHX"
        << "Theirs"
        << "0003.DHX" << QStringList{"0001.DHX First", "0002.DHX Theirs", "0003.DHX Pump house"};
    // A writer that ends lets go of the folder, SIGKILL too.
    QTest::newRow("killed holding the folder") << "-"
                                               << ""
                                               << "0002.DHX" << QStringList{"0001.DHX First", "0002.DHX Pump house"};
}

void CommandsTest::saveWaitsForAnotherWriter()
{
    QFETCH(QString, theirName);
    QFETCH(QString, theirDescription);
    QFETCH(QString, mine);
    QFETCH(QStringList, files);
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("First"));
    auto w = folder.Open();
    WindowProbe::ButtonProjectNewClick(*w);
    Type(*w, QStringLiteral("Pump house"));
    folder.Dialogs->Boxes.clear();
    QProcess other;
    // Error output of the child appears in the test's own output, while its standard output stays
    // readable for the line awaited below.
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QStringLiteral(PROJECT_CHILD),
                {QStringLiteral("hold"), folder.Temp.path(), theirName, theirDescription});
    // The save may start only when the child has the folder. The line "held" says so; without
    // waiting for it, the save could finish first and the test would show nothing.
    QVERIFY(other.waitForReadyRead(60000));
    QCOMPARE(other.readLine(), QByteArray("held\n"));

    // The other writer writes once this Save waits for the folder.
    WindowProbe::ButtonProjectSaveClick(*w);
    QVERIFY(Ended(other));
    // A process ended by SIGKILL is reported as CrashExit and has no meaningful exit code, so this
    // row checks the status instead.
    if (theirName == QLatin1String("-"))
        QCOMPARE(other.exitStatus(), QProcess::CrashExit);
    else
        QCOMPARE(other.exitCode(), 0);
    // Takes name and description from each file on the disk, so the comparison does not depend on
    // what the window believes is there.
    QStringList found;
    for (const QString& name : Entries(folder))
        found << name + QLatin1Char(' ') + DescriptionText(ReadBack(folder, name));
    QCOMPARE(found, files);
    // An empty name means that this save is to be refused. The box then names the other writer's
    // file, and the window stays in the new project.
    if (mine.isEmpty()) {
        QCOMPARE(folder.Dialogs->Texts(),
                 QStringList{Taken(QStringLiteral("Pump house")) + QStringLiteral("\r\n") + folder.Dir() + theirName +
                             QStringLiteral("\r\nwas saved by another program meanwhile. Nothing is written.\r\n")});
        QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::NewProject);
    } else {
        QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
        QCOMPARE(WindowProbe::CurrentProjectFile(*w), mine);
    }
}

void CommandsTest::projectsAddedMeanwhileJoinTheList()
{
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Mill"));
    w->show();
    DescriptionComboBox* box = WindowProbe::Form(*w)->CmbBoxDescription;
    // Another copy saves a project; another program writes one whose
    // description an entry has (in other letter case) and one that is no
    // project.
    const ChildRun other = RunProjectChild({QStringLiteral("new"), folder.Temp.path(), QStringLiteral("Zeta")});
    QCOMPARE(other.Boxes, QStringList{Written});
    WriteProject(folder, QStringLiteral("0009.DHX"), QStringLiteral("MILL"));
    TestFolder::WriteFile(folder.Dir() + QStringLiteral("0010.DHX"), "not a project");
    // Files added by others do not enter the list by themselves; the window looks at the folder
    // when the list is opened or before a save.
    QCOMPARE(Descriptions(*w), (QStringList{"Mill", "Pump Station"}));
    folder.Dialogs->Boxes.clear();

    // Opening the list makes the window read the folder. "Zeta" joins, "MILL" stays out because an
    // entry has that description already, and 0010.DHX stays out as no project, all without a
    // message box.
    box->showPopup();
    box->hidePopup();
    QCOMPARE(Descriptions(*w), (QStringList{"Mill", "Pump Station", "Zeta"}));
    QCOMPARE(WindowProbe::ProjectFileOf(*w, WindowProbe::FindProject(*w, QStringLiteral("Zeta"))),
             QStringLiteral("0003.DHX"));
    QCOMPARE(ShownDescription(*w), QStringLiteral("Mill"));
    // The selection has to stay on the same project and not merely on the same text, so the file
    // behind the current entry is checked too.
    QCOMPARE(WindowProbe::ProjectFileOf(*w, box->currentIndex()), QStringLiteral("0002.DHX"));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    // The number counts even for files that are not in the list: 0010.DHX holds no project, yet a
    // new one must not take its name.
    QCOMPARE(WindowProbe::Projects(*w).Highest, 10);
    // Opening the list again changes nothing.
    box->showPopup();
    box->hidePopup();
    QCOMPARE(Descriptions(*w), (QStringList{"Mill", "Pump Station", "Zeta"}));

    // The project the other copy saved is this copy's to pick and edit.
    PickProject(*w, QStringLiteral("Zeta"));
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0003.DHX"));
    WindowProbe::ButtonProjectEditClick(*w);
    Type(*w, QStringLiteral("Zeta 2"));
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    QCOMPARE(DescriptionText(ReadBack(folder, QStringLiteral("0003.DHX"))), QStringLiteral("Zeta 2"));

    // The file whose description an entry had stayed out of the list, and
    // the look before a save still finds it once that entry is renamed.
    PickProject(*w, QStringLiteral("Mill"));
    // Renaming 0002.DHX makes "mill" free in the list, but 0009.DHX still holds "MILL" on the
    // disk. The new project is refused with that file's name, so a file left out of the list is
    // not forgotten.
    WindowProbe::ButtonProjectEditClick(*w);
    Type(*w, QStringLiteral("Old mill"));
    WindowProbe::ButtonProjectSaveClick(*w);
    WindowProbe::ButtonProjectNewClick(*w);
    Type(*w, QStringLiteral("mill"));
    folder.Dialogs->Boxes.clear();
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(
        folder.Dialogs->Texts(),
        QStringList{Taken(QStringLiteral("mill")) + QStringLiteral("\r\n") + folder.Dir() +
                    QStringLiteral("0009.DHX\r\nwas saved by another program meanwhile. Nothing is written.\r\n")});
    QCOMPARE(Entries(folder), (QStringList{"0001.DHX", "0002.DHX", "0003.DHX", "0009.DHX", "0010.DHX"}));
}

void CommandsTest::importedProjectsJoinTheList()
{
    TestFolder folder;
    auto w = OpenTwoProjects(folder, QStringLiteral("Mill"));
    w->show();
    // The import's input lies outside the project folder, so base.DHX cannot turn up in the list
    // as a project of its own.
    QTemporaryDir elsewhere;
    const QString base = elsewhere.path() + QStringLiteral("/base.DHX");
    const QString table = elsewhere.path() + QStringLiteral("/t.csv");
    const QString ini = elsewhere.path() + QStringLiteral("/mvq40-setup.INI");
    TestFolder::WriteFile(base, HexFile(ProjectWith(QStringLiteral("Base"))));
    // The first line names the column and each further line makes one project. In the order of the
    // table "Feeder 7" gets 0003.DHX and "Annex" 0004.DHX, although the list later shows "Annex"
    // first.
    TestFolder::WriteFile(table, "Description\nFeeder 7\nAnnex\n");
    TestFolder::WriteFile(ini, "");
    QProcess import;
    import.setProcessChannelMode(QProcess::ForwardedChannels);
    import.start(QStringLiteral(MVQ_CLI), {QStringLiteral("--ini"), ini, QStringLiteral("import"), table,
                                           QStringLiteral("-o"), folder.Temp.path(), QStringLiteral("--base"), base});
    QVERIFY(import.waitForFinished(60000));
    QCOMPARE(import.exitCode(), 0);
    // The import is a process of its own, so the open window still has its old list until the list
    // is opened below.
    QCOMPARE(Descriptions(*w), (QStringList{"Mill", "Pump Station"}));

    WindowProbe::Form(*w)->CmbBoxDescription->showPopup();
    WindowProbe::Form(*w)->CmbBoxDescription->hidePopup();
    QCOMPARE(Descriptions(*w), (QStringList{"Annex", "Feeder 7", "Mill", "Pump Station"}));
    QCOMPARE(WindowProbe::ProjectFileOf(*w, WindowProbe::FindProject(*w, QStringLiteral("Annex"))),
             QStringLiteral("0004.DHX"));
    QCOMPARE(ShownDescription(*w), QStringLiteral("Mill"));
    // A new project is numbered above the imported ones.
    WindowProbe::ButtonProjectNewClick(*w);
    Type(*w, QStringLiteral("Third"));
    folder.Dialogs->Boxes.clear();
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    // Opening the list also raised the highest number to 4, so this project becomes 0005.DHX and
    // does not meet an imported file.
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0005.DHX"));
}

// Makes the main function with a QApplication, which the widgets need. The class with Q_OBJECT
// stands in this source file and not in a header, so the moc output has to be included after it.
QTEST_MAIN(CommandsTest)
#include "tst_projectcommands.moc"

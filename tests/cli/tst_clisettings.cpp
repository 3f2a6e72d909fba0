// Settings as data: mvq40-cli set against the window's own pages driven
// with the same picks, export and import of a table, and what they refuse.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

#include "cli/CliProcess.h"
#include "cli/OddEntries.h"
#include "cli/ProjectIo.h"
#include "core/model/SettingEdits.h"
#include "core/model/SettingNames.h"
#include "core/model/SettingTable.h"
#include "core/model/SetupImage.h"
#include "io/ProjectText.h"
#include "support/FileSystems.h"
#include "support/TestWindow.h"

namespace
{

using Pick = QPair<QString, QString>; // name, value
using Picks = QList<Pick>;

// Gives an empty array when the file cannot be opened, the same as for an empty file. A caller
// that needs to tell the two apart has to check for the file itself.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The path comes from the macro MVQ_DEMO_DEVICE, which must be a string literal for QStringLiteral
// to take it. With a wrong path the project is empty, and tests fail later with messages about the
// content and not about the path.
QByteArray DemoProject()
{
    return ReadAll(QStringLiteral(MVQ_DEMO_DEVICE));
}

// The default settings under a description, as a project file.
QByteArray DefaultProject(const QString& description)
{
    // A fresh copy of the default words for each call, so projects that differ in their
    // description alone can be compared byte for byte. Several tests build the file they expect
    // with this function, from the description a row of the table gave.
    ImageWords image = DefaultImage();
    SetDescriptionText(image, description);
    return ProjectFileContent(image);
}

// Makes one "NAME=VALUE" argument from each pick, for example "Master / Voltage / Min. limit=OFF".
// The order stays and repeated names stay: a limit set to OFF and then to "-5 %" must reach the
// program as two changes, since the first one also alters the relays' boxes.
QStringList Assignments(const Picks& picks)
{
    QStringList list;
    for (const Pick& pick : picks)
        list << pick.first + QLatin1Char('=') + pick.second;
    return list;
}

// The window's own control for a setting name, as show prints it.
const NamedSetting* SettingNamed(const QString& name)
{
    // Static, so the names are built at the first call and not again for every pick. The
    // calibration rows look up "Master / Calibrate" here as well, so this list has to hold the
    // calibration boxes even while a test has the window's own option off.
    static const ImageNames names(BuiltInCatalogue(), true);
    for (const NamedSetting& setting : names.Settings())
        if (QString::fromStdU16String(setting.Name()) == name)
            return &setting;
    // No setting of exactly this name; letter case and blanks count here, unlike in the header of
    // a table. PickInWindow turns the null pointer into a failure that quotes the name.
    return nullptr;
}

// Drives the window's pages as a user does: a list's item chosen (and
// reported as activated), a box clicked when it is not in that state, the
// description typed.
void PickInWindow(TMVQ40Setup& w, const Pick& pick)
{
    // The QVERIFY macros below leave just this function when they fail, not the test that called
    // it. A caller that loops over picks therefore has to ask QTest::currentTestFailed() after
    // each call.
    Ui::TMVQ40Setup* form = WindowProbe::Form(w);
    const NamedSetting* setting = SettingNamed(pick.first);
    QVERIFY2(setting, qPrintable(pick.first));
    const QString control = QString::fromStdString(setting->Control);
    // The description goes first because it is typed into an editable box. Looked up as a list, a
    // new text would not be found among the items.
    if (setting->Kind == NamedKind::Description) {
        form->CmbBoxDescription->setEditText(pick.second);
        return;
    }
    if (setting->Kind == NamedKind::List) {
        QComboBox* list = w.findChild<QComboBox*>(control);
        QVERIFY2(list, qPrintable(control));
        // findText gives -1 for a text the list does not have. The check stops there, as
        // setCurrentIndex(-1) would clear the choice without a word.
        const int index = list->findText(pick.second, Qt::MatchExactly);
        QVERIFY2(index >= 0, qPrintable(pick.second));
        list->setCurrentIndex(index);
        // Qt emits activated when a user picks an item, not when code sets the index. Without this
        // line a slot connected to activated would not run, and the window would keep the rules of
        // the old choice.
        emit list->activated(index);
        return;
    }
    QCheckBox* box = w.findChild<QCheckBox*>(control);
    QVERIFY2(box, qPrintable(control));
    // "on" means checked and any other text means unchecked, so a misspelt value in a row would
    // count as off.
    const bool on = pick.second == QLatin1String("on");
    // click() toggles the box, so it is called just when the state differs. On a disabled box it
    // does nothing; the check before it gives that case a message of its own. A box that is
    // withdrawn and already off passes an "off" pick without a click.
    if (box->isChecked() != on) {
        QVERIFY2(box->isEnabled(), qPrintable(pick.first + QStringLiteral(" is not offered in the window")));
        box->click();
    }
    // The click runs the window's slots, which may change boxes themselves. This confirms that the
    // box ended in the state the pick asked for.
    QCOMPARE(box->isChecked(), on);
}

// Output that is no JSON object gives an empty object here, without an error. Its values then read
// as 0, an empty string or an empty array, so a test has to compare with something else than these
// to notice.
QJsonObject JsonOf(const CliRun& run)
{
    return QJsonDocument::fromJson(run.Out).object();
}

} // namespace

// Runs the program as a process in a temporary folder made by each test, so the class has no
// fields and its tests do not depend on one another. Qt Test calls a slot named "x_data" before
// "x" and runs "x" once for each row. In the results, status 0 means done, 1 refused, and -2 ended
// by a signal, whose number is then in Signal. Most runs fix LC_ALL=C, so that messages and
// decimal points do not follow the machine's locale.
class TestCliSettings : public QObject
{
    Q_OBJECT

  private slots:
    void usage_data();
    void usage();
    void setGivesTheWindowsImage_data();
    void setGivesTheWindowsImage();
    void setRefusesWhatTheWindowDoesNotOffer_data();
    void setRefusesWhatTheWindowDoesNotOffer();
    void setReplacesTheFileSafely();
    void setTakesBothDecimalSeparators();
    void exportImportGivesTheFilesBack();
    void importReadsASpreadsheetsTable();
    void importRefusesBadRows_data();
    void importRefusesBadRows();
    void importNamesNewFilesAndKeepsProjects();
    void exportRefusesOddTargets();
    void outputsNeverOverwriteAProject_data();
    void outputsNeverOverwriteAProject();
    void exportImportExportIsByteEqual();
    void importTakesWhatSpreadsheetsWrite_data();
    void importTakesWhatSpreadsheetsWrite();
    void exportSaysWhatItCannotCarry_data();
    void exportSaysWhatItCannotCarry();
    void setKeepsTheFoldersDescriptionsApart();
    void importTakesNamesInAnyLetterCase();
    void importReadsTablesLargerThanSixteenMiB();
    void importFinishesTheFileASignalComesIn();
    void twoImportsIntoOneFolder();
    void importChecksTheRoomFirst();
    void exportJsonIsTheDocumentAsAWhole_data();
    void exportJsonIsTheDocumentAsAWhole();
    void exportOnAFullDisk_data();
    void exportOnAFullDisk();
    void exportLeavesTheTableASignalComesIn();
    void messagesShowControlBytesEscaped_data();
    void messagesShowControlBytesEscaped();
};

// The files named in these rows are not written by the test. The expected messages are about the
// arguments, so the program has to check its command line before it tries to open a file.
void TestCliSettings::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("set without a change")
        << QStringList{"set", "a.DHX"} << "usage: mvq40-cli set FILE.DHX [-o OUT.DHX] \"NAME=VALUE\"...";
    QTest::newRow("export without a format")
        << QStringList{"export", "a.DHX"} << "usage: mvq40-cli export FILE.DHX... --csv|--json [-o FILE]";
    // Here --csv asks for the table and --json for the document, and both would go to standard
    // output. The table therefore needs a file of its own.
    QTest::newRow("export as both on standard output") << QStringList{"export", "--csv", "--json", "a.DHX"}
                                                       << "export with --csv and --json needs -o FILE for the table";
    QTest::newRow("import without a folder")
        << QStringList{"import", "t.csv"}
        << "usage: mvq40-cli import TABLE.csv -o FOLDER [--replace] [--base FILE.DHX]";
    QTest::newRow("--base of export") << QStringList{"export", "--csv", "a.DHX", "--base", "b.DHX"}
                                      << "export takes no --base";
    QTest::newRow("--csv of show") << QStringList{"show", "a.DHX", "--csv"} << "show takes no --csv";
    // The option stands before the command, so it cannot be judged when it is read. It is checked
    // once the command is known.
    QTest::newRow("--replace of set") << QStringList{"--replace", "set", "a.DHX", "x=y"} << "set takes no --replace";
    QTest::newRow("--dry-run of read") << QStringList{"read", "--dry-run"} << "read takes no --dry-run";
    QTest::newRow("--expect of verify") << QStringList{"verify", "a.DHX", "--expect", "X"}
                                        << "verify takes no --expect";
    // The option is the last argument, so nothing is left to be its value.
    QTest::newRow("--expect without value") << QStringList{"write", "a.DHX", "--expect"} << "--expect needs a value";
}

void TestCliSettings::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    CliFolder cli;
    const CliRun run = cli.Run(arguments);
    QCOMPARE(run.Status, 1);
    // Takes the first line alone, as more text may follow it. The whole line is compared, so a
    // changed usage text needs its row changed too.
    QCOMPARE(QString::fromUtf8(run.Err).section(u'\n', 0, 0), QStringLiteral("mvq40-cli: ") + message);
}

// The rows hold no expected result. The file the window saves after the same picks is the
// expectation, so a changed rule in the window changes what set must do. Values are written with
// the C locale's decimal point, as the program runs with LC_ALL=C.
void TestCliSettings::setGivesTheWindowsImage_data()
{
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<bool>("calibrateOption");
    QTest::addColumn<Picks>("picks");

    // These names must be spelled as the settings are named, since SettingNamed compares them
    // exactly.
    const QString VoltMin = QStringLiteral("Master / Voltage / Min. limit");
    const QString VoltMax = QStringLiteral("Master / Voltage / Max. limit");
    const QString FreqMin = QStringLiteral("Master / Frequency / Min. limit");
    const QString on = QStringLiteral("on");
    const QString off = QStringLiteral("off");
    // A limit switched off withdraws its boxes on both relays and unchecks
    // them; switched on again it offers them checked.
    QTest::newRow("limit off and on again")
        << DemoProject() << false << Picks{{VoltMin, QStringLiteral("OFF")}, {VoltMin, QStringLiteral("-5 %")}};
    // The box is unchecked by hand before its limit goes off and comes back. This tells whether
    // the user's choice or the limit's rule decides the final state, which the row before cannot
    // show.
    QTest::newRow("box unchecked, then its limit off and on")
        << DemoProject() << false
        << Picks{{QStringLiteral("Relay 1 / Voltage / Max. limit"), off},
                 {VoltMax, QStringLiteral("OFF")},
                 {VoltMax, QStringLiteral("+15 %")}};
    // Neutral detect needs both voltage limits.
    QTest::newRow("two-limit rule") << DemoProject() << false
                                    << Picks{{VoltMin, QStringLiteral("OFF")},
                                             {VoltMax, QStringLiteral("OFF")},
                                             {VoltMin, QStringLiteral("-5 %")},
                                             {QStringLiteral("Relay 2 / Voltage / Min. limit"), off},
                                             {VoltMax, QStringLiteral("+10 %")}};
    // These picks touch both relays and several kinds of control: boxes, a function list and timer
    // lists. The phase sequence boxes of the two relays are set to opposite directions, so a
    // mix-up of the relays would show in the image.
    QTest::newRow("phase sequence, function and timers")
        << DemoProject() << false
        << Picks{{QStringLiteral("Relay 2 / Phase sequence / Normal"), on},
                 {QStringLiteral("Relay 1 / Phase sequence / Revers"), on},
                 {QStringLiteral("Relay 1 / Control 1 Function"), QStringLiteral("Latch")},
                 {QStringLiteral("Relay 1 / Timer / Hold"), QStringLiteral("10 Sec.")},
                 {QStringLiteral("Relay 2 / Timer / Start"), QStringLiteral("5 Sec.")}};
    // Starts from the default project, where the frequency limit still has to be chosen before the
    // relay's box for it can be used. The picks must stay in this order.
    QTest::newRow("default project: a limit offered")
        << DefaultProject(QStringLiteral("Feeder 1")) << false
        << Picks{{FreqMin, QStringLiteral("-2 Hz")},
                 {QStringLiteral("Relay 1 / Frequency / Min. limit"), off},
                 {QStringLiteral("Master / Voltage / Nominal"), QStringLiteral("230 VAC")}};
    // Calibrate goes on first, as Dynamic enable depends on it, and off again at the end. The last
    // pick therefore also checks what becomes of Dynamic enable when Calibrate is withdrawn from
    // under it.
    QTest::newRow("calibration boxes") << DefaultProject(QStringLiteral("Bench unit")) << true
                                       << Picks{{QStringLiteral("Master / Calibrate"), on},
                                                {QStringLiteral("Master / Dynamic enable"), on},
                                                {QStringLiteral("Master / Frequency / Phase shift"),
                                                 QStringLiteral("10 deg.")},
                                                {QStringLiteral("Master / Calibrate"), off}};
    // With the box left on, the saved image has to hold the calibration setting. The row before
    // ends with it off and would not notice if it were lost.
    QTest::newRow("calibrate alone, option on")
        << DefaultProject(QStringLiteral("Bench unit")) << true << Picks{{QStringLiteral("Master / Calibrate"), on}};
    // Save makes the project's own description ready too.
    QTest::newRow("description of the file made ready")
        << DefaultProject(QStringLiteral(" Feeder  9 ")) << false
        << Picks{{QStringLiteral("Relay 1 / Timer / Hold"), QStringLiteral("10 Sec.")}};
    // Blanks at both ends and runs of two and three inside. The window's Save and the program must
    // both bring them to the same text.
    QTest::newRow("description made ready")
        << DemoProject() << false
        << Picks{{QStringLiteral("Master / Desciption"), QStringLiteral("  Feeder   7  west ")}};
}

// Makes the same changes twice, once through the window's controls and once through the command
// line, and compares the two saved files byte for byte.
void TestCliSettings::setGivesTheWindowsImage()
{
    QFETCH(QByteArray, project);
    QFETCH(bool, calibrateOption);
    QFETCH(Picks, picks);
    // The same INI content goes to the window and to the program, so both offer the calibration
    // boxes or both do not. An empty file stands for the option being off.
    const QByteArray ini = calibrateOption ? QByteArray("[Setup]\r\nCalibrate=1\r\n") : QByteArray();

    // The window: its folder holds the project alone, which it opens at
    // start; Edit, the picks, Save.
    TestFolder folder;
    // The INI file and the project have to be there before Open, as the window reads its folder
    // when it starts.
    folder.WriteIni(ini);
    TestFolder::WriteFile(folder.Dir() + QStringLiteral("0001.DHX"), project);
    {
        // The window lives in this block and is gone before its file is read below, so anything it
        // writes on closing is included.
        auto w = folder.Open();
        // Edit comes before the picks, so that the controls take changes, and Save after them.
        WindowProbe::ButtonProjectEditClick(*w);
        for (const Pick& pick : picks) {
            PickInWindow(*w, pick);
            // PickInWindow cannot end this test by itself. Without this check a failed pick would
            // be followed by a Save and by a comparison that says nothing about the cause.
            if (QTest::currentTestFailed())
                return;
        }
        WindowProbe::ButtonProjectSaveClick(*w);
        // A Save that is refused shows an error box and would leave the old project in place. The
        // box's text explains the failure better than two files that differ.
        for (const RecordedBox& box : folder.Dialogs->Boxes)
            QVERIFY2(box.Kind != IDialogs::Kind::Error, qPrintable(box.Text));
    }
    const QByteArray windowFile = TestFolder::ReadFile(folder.Dir() + QStringLiteral("0001.DHX"));

    // The output in a folder of its own: beside the input it would be a
    // second project of one description.
    CliFolder cli;
    const QString in = cli.Write(QStringLiteral("in.DHX"), project);
    const QString iniFile = cli.Write(QStringLiteral("mvq40-setup.INI"), ini);
    QDir(cli.Temp.path()).mkdir(QStringLiteral("out"));
    // The INI file is named explicitly, so no settings from elsewhere come into the run. The picks
    // follow as the last arguments, in the order the window got them.
    const CliRun run = cli.Run(QStringList{QStringLiteral("--ini"), iniFile, QStringLiteral("set"), in,
                                           QStringLiteral("-o"), cli.Path(QStringLiteral("out/out.DHX"))} +
                                   Assignments(picks),
                               {QStringLiteral("LC_ALL=C")});
    QVERIFY2(run.Status == 0, run.Err.constData());
    // The whole files are compared, so the layout of the text counts as well as the settings in
    // it.
    QCOMPARE(cli.Read(QStringLiteral("out/out.DHX")), windowFile);
    // With -o the input must stay as it was.
    QCOMPARE(cli.Read(QStringLiteral("in.DHX")), project);
}

// The column "valid" lists names or values that the message has to offer as help. It is empty
// where no such list is checked.
void TestCliSettings::setRefusesWhatTheWindowDoesNotOffer_data()
{
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("valid");

    // The page "Relay 2" exists but its group "Volt" does not, so the help lists names from the
    // whole page.
    QTest::newRow("unknown name: its page's names")
        << DemoProject() << QStringList{QStringLiteral("Relay 2 / Volt / Min=on")}
        << QStringLiteral("No setting is named \"Relay 2 / Volt / Min\"")
        << QStringList{QStringLiteral("Relay 2 / Control 2 Function"), QStringLiteral("Relay 2 / Timer / Start")};
    // Here page and group are both known and just the last part is wrong, so the help is expected
    // to hold that group's names.
    QTest::newRow("unknown name: its group's names")
        << DemoProject() << QStringList{QStringLiteral("Master / Voltage / Minimum=-5 %")}
        << QStringLiteral("No setting is named") << QStringList{QStringLiteral("Master / Voltage / Min. limit")};
    QTest::newRow("unknown value: the list's values")
        << DemoProject() << QStringList{QStringLiteral("Master / Voltage / Min. limit=-6 %")}
        << QStringLiteral("Master / Voltage / Min. limit has no value \"-6 %\"")
        << QStringList{QStringLiteral("-5 %"), QStringLiteral("OFF")};
    // "yes" is no value of a box. The help then offers the two words that are.
    QTest::newRow("a box takes on or off")
        << DemoProject() << QStringList{QStringLiteral("Relay 1 / Voltage / Min. limit=yes")}
        << QStringLiteral("has no value \"yes\"") << QStringList{QStringLiteral("on"), QStringLiteral("off")};
    // The limit goes OFF first: the box is withdrawn before it is asked for.
    QTest::newRow("a withdrawn box")
        << DemoProject()
        << QStringList{QStringLiteral("Master / Voltage / Min. limit=OFF"),
                       QStringLiteral("Relay 1 / Voltage / Min. limit=on")}
        << QStringLiteral("Relay 1 / Voltage / Min. limit is not offered while Master / Voltage / Min. limit is OFF")
        << QStringList{};
    // The INI file of this test is empty, so the calibration boxes are not shown. The name is then
    // treated as unknown and not as known but withheld.
    QTest::newRow("calibration boxes not shown")
        << DemoProject() << QStringList{QStringLiteral("Master / Calibrate=on")}
        << QStringLiteral("No setting is named \"Master / Calibrate\"") << QStringList{};
    QTest::newRow("no NAME=VALUE") << DemoProject() << QStringList{QStringLiteral("Master / Voltage / Min. limit")}
                                   << QStringLiteral("is not NAME=VALUE") << QStringList{};
    // The number is written correctly; it is the word that set does not take. Such words travel
    // through a table, where they have a column of their own.
    QTest::newRow("a word") << DemoProject() << QStringList{QStringLiteral("word 0x25=0x0000")}
                            << QStringLiteral("word 0x25 is a word no setting covers") << QStringList{};
    // One character over the limit: 64 where 63 may stand.
    QTest::newRow("description too long")
        << DemoProject() << QStringList{QStringLiteral("Master / Desciption=") + QString(64, u'x')}
        << QStringLiteral("The description has 64 characters; it may have at most 63") << QStringList{};
    // The quotes are part of the argument. As the refusal is the one for an empty description, the
    // program takes the quotes off and counts the two blanks inside as nothing.
    QTest::newRow("empty description: the window's Save refuses it")
        << DemoProject() << QStringList{QStringLiteral("Master / Desciption=\"  \"")}
        << QStringLiteral("No project Description entered") << QStringList{};
}

void TestCliSettings::setRefusesWhatTheWindowDoesNotOffer()
{
    QFETCH(QByteArray, project);
    QFETCH(QStringList, assignments);
    QFETCH(QString, message);
    QFETCH(QStringList, valid);

    CliFolder cli;
    const QString in = cli.Write(QStringLiteral("in.DHX"), project);
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    // No -o here, so the input itself would be written. That makes the comparison of in.DHX below
    // a check that a refused change leaves it alone.
    const CliRun run = cli.Run(QStringList{QStringLiteral("--ini"), ini, QStringLiteral("set"), in} + assignments,
                               {QStringLiteral("LC_ALL=C")});
    QCOMPARE(run.Status, 1);
    const QString err = QString::fromUtf8(run.Err);
    QVERIFY2(err.contains(message), qPrintable(err));
    // Looks for each entry on a line of its own, indented by two blanks. A name that appears just
    // inside the message's first sentence does not count.
    for (const QString& name : valid)
        QVERIFY2(err.contains(QStringLiteral("\n  ") + name + u'\n'), qPrintable(name + QStringLiteral(" in ") + err));
    QCOMPARE(cli.Read(QStringLiteral("in.DHX")), project);

    // The same in the document, the valid names or values as a list.
    const CliRun json = cli.Run(
        QStringList{QStringLiteral("--json"), QStringLiteral("--ini"), ini, QStringLiteral("set"), in} + assignments,
        {QStringLiteral("LC_ALL=C")});
    QCOMPARE(json.Status, 1);
    const QJsonObject document = JsonOf(json);
    // The document repeats the exit status, so a program that reads just the output learns of the
    // refusal too.
    QCOMPARE(document.value(QStringLiteral("status")).toInt(), 1);
    QVERIFY(document.value(QStringLiteral("error")).toString().contains(message));
    for (const QString& name : valid)
        QVERIFY(document.value(QStringLiteral("valid")).toArray().contains(name));
}

// Goes through writing over the input: a change that is saved, a project that may not be saved,
// and targets that are no regular files.
void TestCliSettings::setReplacesTheFileSafely()
{
    CliFolder cli;
    const QString in = cli.Write(QStringLiteral("in.DHX"), DemoProject());
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    const CliRun run = cli.Run({QStringLiteral("--json"), QStringLiteral("--ini"), ini, QStringLiteral("set"), in,
                                QStringLiteral("Relay 1 / Timer / Hold=10 Sec.")},
                               {QStringLiteral("LC_ALL=C")});
    QVERIFY2(run.Status == 0, run.Err.constData());
    // One assignment has to give exactly one difference. A second entry would mean that saving
    // altered a setting nobody asked for.
    const QJsonArray differences = JsonOf(run).value(QStringLiteral("differences")).toArray();
    QCOMPARE(differences.size(), 1);
    QCOMPARE(differences[0].toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("Relay 1 / Timer / Hold"));
    const CliRun shown =
        cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("show"), in}, {QStringLiteral("LC_ALL=C")});
    QVERIFY(shown.Out.contains("Relay 1 / Timer / Hold: 10 Sec.\n"));
    // The folder must hold the two files the test wrote and nothing else, which shows that no
    // temporary file is left. The list is sorted so that the comparison does not depend on the
    // folder's order.
    QStringList left = QDir(cli.Temp.path()).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("in.DHX"), QStringLiteral("mvq40-setup.INI")}));

    // Invalid settings are not saved, as the window does not save them:
    // the file stays as it was.
    ImageWords bad = DefaultImage();
    SetDescriptionText(bad, QStringLiteral("Out of range"));
    // Puts 0x05DC, which is 1500, into one word, a value its setting does not allow. The change
    // asked for below is a valid one, so the refusal shows that set checks the whole project and
    // not just the setting it changes.
    bad[10] = 0x05DC;
    const QByteArray badProject = ProjectFileContent(bad);
    const QString badFile = cli.Write(QStringLiteral("bad.DHX"), badProject);
    const CliRun refused = cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("set"), badFile,
                                    QStringLiteral("Relay 1 / Timer / Start=5 Sec.")},
                                   {QStringLiteral("LC_ALL=C")});
    QCOMPARE(refused.Status, 1);
    // The message starts with the file's name and goes on with the text for wrong settings. The
    // value follows in the form of the word, 0x05DC.
    QVERIFY2(refused.Err.contains("bad.DHX is not saved: Error in settings:\n"), refused.Err.constData());
    QVERIFY2(refused.Err.contains("out of range (0x05DC)"), refused.Err.constData());
    QCOMPARE(cli.Read(QStringLiteral("bad.DHX")), badProject);

    // An odd target under -o is left as it is.
    for (const QString& kind : OddKinds()) {
        const QString target = cli.Path(QStringLiteral("odd"));
        // Makes an entry of this kind under the target's name and remembers its state for
        // Unchanged(). The name is the same in each pass, so the entry has to be removed before
        // the next one.
        const OddEntry odd(kind, QFile::encodeName(target));
        QVERIFY(odd.Made);
        const CliRun odder = cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("set"), in, QStringLiteral("-o"),
                                      target, QStringLiteral("Relay 1 / Timer / Hold=1 Min.")},
                                     {QStringLiteral("LC_ALL=C")});
        QCOMPARE(odder.Status, 1);
        // Exit status 1 alone would not show whether the entry was replaced. After this, unlink
        // removes an entry that is no folder and rmdir one that is an empty folder; the call that
        // does not fit fails without harm.
        QVERIFY2(odd.Unchanged(), qPrintable(kind));
        ::unlink(QFile::encodeName(target).constData());
        ::rmdir(QFile::encodeName(target).constData());
    }
}

void TestCliSettings::setTakesBothDecimalSeparators()
{
    CliFolder cli;
    const QString in = cli.Write(QStringLiteral("in.DHX"), DemoProject());
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    // show prints the separator of the user's locale; set takes that and
    // the decimal point.
    const QStringList german{QStringLiteral("LC_ALL=de_DE.UTF-8")};
    const CliRun shown = cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("show"), in}, german);
    // A machine without the German locale prints "0.1 Sec." with a point. The test would then say
    // nothing about commas, so it is skipped and not failed.
    if (!shown.Out.contains("Relay 1 / Timer / Reaction: 0,1 Sec.\n"))
        QSKIP("no German locale on this machine");
    // The output needs a folder of its own: next to in.DHX it would be a second project with the
    // same description, which set refuses.
    QDir(cli.Temp.path()).mkdir(QStringLiteral("out"));
    // Both spellings must end as the same value. The input stays as it was, so the second pass
    // starts from 0,1 Sec. again and writes over the output of the first.
    for (const QString& value : {QStringLiteral("0,5 Sec."), QStringLiteral("0.5 Sec.")}) {
        const CliRun run =
            cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("set"), in, QStringLiteral("-o"),
                     cli.Path(QStringLiteral("out/out.DHX")), QStringLiteral("Relay 1 / Timer / Reaction=") + value},
                    german);
        QVERIFY2(run.Status == 0, run.Err.constData());
        const CliRun after = cli.Run(
            {QStringLiteral("--ini"), ini, QStringLiteral("show"), cli.Path(QStringLiteral("out/out.DHX"))}, german);
        // show prints the locale's comma whichever separator was typed, so one expected text
        // serves both passes.
        QVERIFY2(after.Out.contains("Relay 1 / Timer / Reaction: 0,5 Sec.\n"), after.Out.constData());
    }
}

// Takes four different projects through a CSV table and back and expects the same bytes, under the
// same names.
void TestCliSettings::exportImportGivesTheFilesBack()
{
    CliFolder cli;
    // The calibration option is on because one of the projects sets "Master / Calibrate". Without
    // it, set would not know that name.
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), QByteArray("[Setup]\r\nCalibrate=1\r\n"));
    QDir(cli.Temp.path()).mkdir(QStringLiteral("a"));
    QDir(cli.Temp.path()).mkdir(QStringLiteral("b"));
    // The demo, a default project, one changed by set (a description with
    // a comma and quotes), and one with a word no setting covers.
    const QString demo = cli.Write(QStringLiteral("a/0001.DHX"), DemoProject());
    const QString plain = cli.Write(QStringLiteral("a/0002.DHX"), DefaultProject(QStringLiteral("Plain")));
    const QString changed = cli.Write(QStringLiteral("a/0003.DHX"), DefaultProject(QStringLiteral("x")));
    QCOMPARE(cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("set"), changed,
                      QStringLiteral("Master / Desciption=Feeder \"7\", west"), QStringLiteral("Master / Calibrate=on"),
                      QStringLiteral("Master / Frequency / Min. limit=-2 Hz")},
                     {QStringLiteral("LC_ALL=C")})
                 .Status,
             0);
    ImageWords odd = DefaultImage();
    SetDescriptionText(odd, QStringLiteral("Odd word"));
    // A value in a word that belongs to no setting. The export has to give it a column, or it
    // would be lost on the way back.
    odd[0x25] = 0x1234;
    const QString oddFile = cli.Write(QStringLiteral("a/0004.DHX"), ProjectFileContent(odd));

    const CliRun exported =
        cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("export"), QStringLiteral("--csv"), demo, plain, changed,
                 oddFile, QStringLiteral("-o"), cli.Path(QStringLiteral("table.csv"))},
                {QStringLiteral("LC_ALL=C")});
    QVERIFY2(exported.Status == 0, exported.Err.constData());
    const QByteArray table = cli.Read(QStringLiteral("table.csv"));
    // The table begins with the UTF-8 byte order mark. The literal is split after it because a hex
    // escape takes in every hex digit that follows, and the F of "File" is one.
    QVERIFY(table.startsWith("\xEF\xBB\xBF"
                             "File,Description,Master / Voltage / Nominal,"));
    // The description holds a comma and quotes, so its cell is quoted and each quote in it
    // doubled: Feeder "7", west becomes "Feeder ""7"", west".
    QVERIFY2(table.contains("\r\n0003.DHX,\"Feeder \"\"7\"\", west\","), table.constData());
    // The column for the uncovered word stands last in the header, after the named settings.
    QVERIFY(table.contains(",word 0x25\r\n"));

    // No --base is given: the table has a column for each setting, so nothing has to be filled in
    // from another project.
    const CliRun imported =
        cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("import"), cli.Path(QStringLiteral("table.csv")),
                 QStringLiteral("-o"), cli.Path(QStringLiteral("b"))},
                {QStringLiteral("LC_ALL=C")});
    QVERIFY2(imported.Status == 0, imported.Err.constData());
    for (const QString& name : {QStringLiteral("0001.DHX"), QStringLiteral("0002.DHX"), QStringLiteral("0003.DHX"),
                                QStringLiteral("0004.DHX")})
        QVERIFY2(cli.Read(QStringLiteral("b/") + name) == cli.Read(QStringLiteral("a/") + name), qPrintable(name));

    // The same table as JSON, one object a project.
    const CliRun json =
        cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("--json"), QStringLiteral("export"), demo},
                {QStringLiteral("LC_ALL=C")});
    QCOMPARE(json.Status, 0);
    const QJsonObject project = JsonOf(json).value(QStringLiteral("projects")).toArray().at(0).toObject();
    QCOMPARE(project.value(QStringLiteral("file")).toString(), QStringLiteral("0001.DHX"));
    QCOMPARE(project.value(QStringLiteral("description")).toString(),
             QStringLiteral("Demo - Riverside substation, feeder 2"));
    QCOMPARE(
        project.value(QStringLiteral("settings")).toObject().value(QStringLiteral("Relay 2 / Timer / Hold")).toString(),
        QStringLiteral("10 Sec."));
}

void TestCliSettings::importReadsASpreadsheetsTable()
{
    // A byte order mark, line ends "\r\n", quoted fields, empty cells (the
    // base project's settings stay), the decimal point where the locale's
    // separator is a comma, columns in another order than the window's and
    // names in another letter case.
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    // Supplies each setting that a row leaves empty or has no column for. The second row below
    // consists of a description and empty cells, so it gives this project under a new name.
    const QString base = cli.Write(QStringLiteral("base.DHX"), DefaultProject(QStringLiteral("Base")));
    QDir(cli.Temp.path()).mkdir(QStringLiteral("out"));
    const QString table = cli.Write(
        QStringLiteral("sheet.csv"),
        QByteArray(
            "\xEF\xBB\xBF"
            "Description,relay 1 / timer / reaction,Master / Voltage / Min. limit,Relay 1 / Voltage / Min. limit\r\n"
            "\"Feeder 1, north\",0.5 Sec.,-5 %,off\r\n"
            "Feeder 2,,,\r\n"));
    // The run uses the German locale while the table says "0.5 Sec.", so the decimal point has to
    // be understood beside the locale's comma.
    const CliRun run = cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("import"), table, QStringLiteral("-o"),
                                cli.Path(QStringLiteral("out")), QStringLiteral("--base"), base},
                               {QStringLiteral("LC_ALL=de_DE.UTF-8")});
    QVERIFY2(run.Status == 0, run.Err.constData());
    // Min. limit on offers its box checked; the row's off unchecks it after.
    const CliRun shown =
        cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("show"), cli.Path(QStringLiteral("out/0001.DHX"))},
                {QStringLiteral("LC_ALL=C")});
    // show puts the description in quotes; they are not part of the stored text.
    QVERIFY2(shown.Out.contains("Master / Desciption: \"Feeder 1, north\"\n"), shown.Out.constData());
    QVERIFY(shown.Out.contains("Relay 1 / Timer / Reaction: 0.5 Sec.\n"));
    QVERIFY(shown.Out.contains("Relay 1 / Voltage / Min. limit: off\n"));
    // The table has no column for this box. It is on because the limit of -5 % offers the boxes of
    // both relays checked, and the row turned off just the one of relay 1.
    QVERIFY(shown.Out.contains("Relay 2 / Voltage / Min. limit: on\n"));
    // Without a File column the rows are numbered in their order, so the second row becomes
    // 0002.DHX.
    QCOMPARE(cli.Read(QStringLiteral("out/0002.DHX")), DefaultProject(QStringLiteral("Feeder 2")));
}

void TestCliSettings::importRefusesBadRows_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("withBase");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("message");
    // Most rows have the base project fill the settings they lack.
    const auto row = [](const char* name, const QByteArray& table, const QString& message, bool withBase = true,
                        bool replace = false) { QTest::newRow(name) << table << withBase << replace << message; };

    row("no description column", "File,Master / Voltage / Min. limit\r\n0009.DHX,OFF\r\n",
        QStringLiteral("has no column \"Description\""));
    // Three blanks count as no description at all. The good row before it shows that one bad line
    // stops the whole import.
    row("empty description", "Description,Relay 1 / Timer / Hold\r\nGood,1 Min.\r\n   ,1 Min.\r\n",
        QStringLiteral("line 3: No project Description entered"));
    // Descriptions are compared without regard to letter case, so "Feeder" and "FEEDER" are the
    // same.
    row("two rows, one description", "Description\r\nFeeder\r\nFEEDER\r\n",
        QStringLiteral("line 3: Description \"FEEDER\" is used by another project"));
    // "Kept" is the description of the project that the test puts into the folder as 0001.DHX.
    row("a description of the folder", "Description\r\nKept\r\n",
        QStringLiteral("Description \"Kept\" is used by another project"));
    row("a description of the folder in other letters", "Description\r\nGood\r\nkEPT\r\n",
        QStringLiteral("line 3: Description \"kEPT\" is used by another project"));
    // One character is missing, the point after "Min". A column that does not match is refused and
    // not passed over, since its values would otherwise be lost unnoticed.
    row("unknown column", "Description,Master / Voltage / Min limit\r\nA,OFF\r\n",
        QStringLiteral("column 2: No setting is named \"Master / Voltage / Min limit\""));
    // A name made of a million separators. The message is checked by its beginning, and the
    // program has to come to it within the time a run is given.
    row("a column of a million slashes", "Description," + QByteArray(1000000, '/') + "\r\nA,OFF\r\n",
        QStringLiteral("column 2: No setting is named \"////"));
    // The nameless column stands between named ones and is refused although its cell is empty.
    // Nameless columns at the end of the table are another matter: spreadsheets add them, and they
    // are accepted.
    row("a column without a name", "Description,,Relay 1 / Timer / Hold\r\nA,,1 Min.\r\n",
        QStringLiteral("column 2: the column has no name"));
    // Letter case and the blanks around a slash do not count, so both headers name the same
    // setting. The message gives the setting's proper name and the number of the first column.
    row("a setting's column twice", "Description,Relay 1 / Timer / Hold,relay 1/timer/HOLD\r\nA,1 Min.,10 Min.\r\n",
        QStringLiteral("column 3: Relay 1 / Timer / Hold has a column already (column 2)"));
    row("a second File column", "File,Description,file\r\n0002.DHX,A,0003.DHX\r\n",
        QStringLiteral("column 3: a second column \"File\" (the first is column 1)"));
    // Blanks around the name do not count, so " description " is the same column as "Description".
    row("a second Description column", "Description,File, description \r\nA,0002.DHX,B\r\n",
        QStringLiteral("column 3: a second column \"Description\" (the first is column 1)"));
    row("unknown value", "Description,Master / Voltage / Min. limit\r\nA,-6 %\r\n",
        QStringLiteral("line 2: Master / Voltage / Min. limit has no value \"-6 %\""));
    // The base project leaves the master's limit off, so the relay's box is not offered. The table
    // has no column that would switch the limit on first.
    row("a withdrawn box", "Description,Relay 1 / Voltage / Min. limit\r\nA,on\r\n",
        QStringLiteral("line 2: Relay 1 / Voltage / Min. limit is not offered"));
    // Dynamic enable on with Calibrate off, as the pages never make it.
    row("a raw word that the pages cannot make", "Description,word 0x1E\r\nA,0xA55A\r\n",
        QStringLiteral("line 2: the words give settings the pages do not allow: Master / Dynamic enable: on"));
    // A row with fewer fields than the header is refused, as it may have been cut short. Settings
    // to be left alone need empty fields.
    row("short row", "Description,Master / Voltage / Min. limit\r\nA\r\n",
        QStringLiteral("line 2: 1 fields where the first line has 2"));
    // Text past the last column belongs to no setting. Blanks there are accepted, as the test with
    // the large table relies on.
    row("a field past the last column", "Description\r\nA,x\r\n",
        QStringLiteral("line 2: field 2 stands past the last column (1)"));
    row("open quote", "Description\r\n\"A\r\n", QStringLiteral("line 2: a quoted field has no closing quote"));
    row("existing file", "File,Description\r\n0001.DHX,New one\r\n",
        QStringLiteral("0001.DHX is there already (--replace writes over it)"));
    // On a file system that tells letter cases apart, 0001.dhx would be a second file beside
    // 0001.DHX. The import treats the two as one name and reports the one in the folder.
    row("existing file in other letters", "File,Description\r\n0002.DHX,Good\r\n0001.dhx,New one\r\n",
        QStringLiteral("line 3: %1/out/0001.DHX is there already (--replace writes over it)"));
    // The link exists although its target does not. A check that follows links would call the name
    // free.
    row("a link that leads nowhere", "File,Description\r\n0002.DHX,Good\r\n0009.DHX,Linked\r\n",
        QStringLiteral("0009.DHX is there already"));
    // --replace does not help here: it allows a project file to be written over, not a link.
    row("a link that leads nowhere, with --replace", "File,Description\r\n0002.DHX,Good\r\n0009.DHX,Linked\r\n",
        QStringLiteral("line 3: %1/out/0009.DHX is not written: it is a link to"), true, true);
    // A pipe has to be refused by its kind. Opening it would block until the other end is opened
    // too.
    row("a pipe under a project's name, with --replace", "File,Description\r\n0002.DHX,Good\r\n0008.DHX,Piped\r\n",
        QStringLiteral("line 3: %1/out/0008.DHX is not written: it is a pipe"), true, true);
    row("file name with a folder", "File,Description\r\nsub/0002.DHX,New one\r\n",
        QStringLiteral("\"sub/0002.DHX\" is not a project file name"));
    // 296 letters and ".DHX" make 300 characters, more than the 255 bytes that common Linux file
    // systems allow for a name. It has to be found before the good row is written, not when the
    // file is created.
    row("a 300-letter file name", "File,Description\r\n0002.DHX,Good\r\n" + QByteArray(296, 'x') + ".DHX,Long\r\n",
        QStringLiteral("line 3: \"xxxx"));
    // The name checked is the name written: with a NUL byte it would be
    // "notes.txt".
    row("a NUL byte in a file name",
        QByteArray("File,Description\r\n0002.DHX,Good\r\nnotes.txt") + '\0' + ".DHX,Nul\r\n",
        QStringLiteral("line 3: \"notes.txt\\x00.DHX\" holds a control character"), true, true);
    // The names differ in letter case alone and so mean the same file. The message points to the
    // row that had the name first.
    row("one file twice", "File,Description\r\n0005.DHX,A\r\n0005.dhx,B\r\n",
        QStringLiteral("line 3: 0005.dhx is named by another row too (%1/t.csv, line 2)"));
    // The byte 0xE9 opens a sequence of three bytes in UTF-8, but a line end follows it. A table
    // saved in an older single-byte encoding looks like this.
    row("not UTF-8", "Description\r\nFeeder \xE9\r\n", QStringLiteral("is not UTF-8 text"));
    row("no rows", "Description\r\n", QStringLiteral("holds no project"));
    // Rows of separators and blanks are no projects, whatever their number. The nameless last
    // column is accepted here, so the message is about the missing projects.
    row("only empty rows", "Description,Relay 1 / Timer / Hold,\r\n,,\r\n  , ,\r\n",
        QStringLiteral("holds no project"));
    // Without a base project every setting has its column and its value.
    row("settings without a column", "Description\r\nA\r\n",
        QStringLiteral("has no column for 37 setting(s) (--base FILE.DHX takes them from a project); nothing is "
                       "written:\n  Master / Voltage / Nominal\n"),
        false);
    // Header and row are built from the settings themselves, so that the cell left empty below is
    // the one thing wrong with the table, even when a setting is added.
    QByteArray full = "Description";
    QByteArray values = "A";
    const ImageNames names(BuiltInCatalogue(), false);
    for (const NamedSetting& setting : names.Settings()) {
        // Words without a setting need no column, and the description has its own, which already
        // stands at the front.
        if (setting.Kind == NamedKind::Word || setting.Kind == NamedKind::Description)
            continue;
        full += ",\"" + QString::fromStdU16String(setting.Name()).toUtf8() + '"';
        // This one cell stays empty; the others get the default project's value, as text and in
        // quotes. Quoting them all saves the test from looking for commas in the values.
        values += setting.Name() == u"Relay 1 / Timer / Hold"
                      ? QByteArray(",")
                      : ",\"" + QString::fromStdU16String(names.ValueText(setting, DefaultImage())).toUtf8() + '"';
    }
    row("an empty cell", full + "\r\n" + values + "\r\n",
        QStringLiteral("line 2: Relay 1 / Timer / Hold is empty (--base FILE.DHX takes what is empty from a project)"),
        false);
}

void TestCliSettings::importRefusesBadRows()
{
    QFETCH(QByteArray, table);
    QFETCH(bool, withBase);
    QFETCH(bool, replace);
    QFETCH(QString, message);
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    QDir(cli.Temp.path()).mkdir(QStringLiteral("out"));
    // The project in the folder before the import. It serves the rows about a description or a
    // file name that is taken, and its bytes are compared at the end.
    const QByteArray kept = DefaultProject(QStringLiteral("Kept"));
    cli.Write(QStringLiteral("out/0001.DHX"), kept);
    const QByteArray notes("notes, not a project\n");
    // A file that is no project. The row with a NUL byte in a file name would end up writing over
    // it if the name were cut at that byte.
    cli.Write(QStringLiteral("out/notes.txt"), notes);
    // A good first row: nothing is written while a later row is refused.
    const QString path = cli.Write(QStringLiteral("t.csv"), table);
    const QString base = cli.Write(QStringLiteral("base.DHX"), DefaultProject(QStringLiteral("Base")));
    QStringList args{QStringLiteral("--ini"),        ini, QStringLiteral("import"), path, QStringLiteral("-o"),
                     cli.Path(QStringLiteral("out"))};
    if (withBase)
        args << QStringLiteral("--base") << base;
    if (replace)
        args << QStringLiteral("--replace");
    // A link that leads nowhere under a project's name.
    QVERIFY(QFile::link(cli.Path(QStringLiteral("nowhere")), cli.Path(QStringLiteral("out/0009.DHX"))));
    // A pipe under another (its reader would wait for a writer).
    QCOMPARE(::mkfifo(QFile::encodeName(cli.Path(QStringLiteral("out/0008.DHX"))).constData(), 0666), 0);
    // QDir::System is needed for the pipe and for the link without a target, which QDir leaves out
    // otherwise. QDir::Hidden would show a temporary file whose name starts with a dot.
    const QStringList before =
        QDir(cli.Path(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::System | QDir::Hidden);
    const CliRun run = cli.Run(args, {QStringLiteral("LC_ALL=C")});
    QCOMPARE(run.Status, 1);
    const QString err = QString::fromUtf8(run.Err);
    // arg() is applied just to messages that hold "%1"; without a place to fill, QString prints a
    // warning into the test's output.
    QVERIFY2(err.contains(message.contains(QLatin1String("%1")) ? message.arg(cli.Temp.path()) : message),
             run.Err.constData());
    QVERIFY2(err.contains(QLatin1String("nothing is written")), run.Err.constData());
    // The same names as before, so no good row was written ahead of the bad one. The contents of
    // the two regular files are compared below.
    QCOMPARE(QDir(cli.Path(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::System | QDir::Hidden), before);
    QCOMPARE(cli.Read(QStringLiteral("out/0001.DHX")), kept);
    QCOMPARE(cli.Read(QStringLiteral("out/notes.txt")), notes);
}

void TestCliSettings::importNamesNewFilesAndKeepsProjects()
{
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    QDir(cli.Temp.path()).mkdir(QStringLiteral("out"));
    // The folder holds just number 7. New files go on from the highest number, to 0008 and 0009,
    // and do not fill the gap from 1 to 6.
    cli.Write(QStringLiteral("out/0007.DHX"), DefaultProject(QStringLiteral("Seven")));
    // Plain line feeds and no byte order mark, which the import takes as well as the form export
    // writes.
    const QString table = cli.Write(QStringLiteral("t.csv"), QByteArray("Description\nA\nB\n"));
    const QString base = cli.Write(QStringLiteral("base.DHX"), DefaultProject(QStringLiteral("Base")));
    const QStringList args{QStringLiteral("--ini"),  ini,
                           QStringLiteral("import"), table,
                           QStringLiteral("-o"),     cli.Path(QStringLiteral("out")),
                           QStringLiteral("--base"), base};
    // The next numbers above the folder's, as New and Save name them.
    const CliRun run = cli.Run(args, {QStringLiteral("LC_ALL=C")});
    QVERIFY2(run.Status == 0, run.Err.constData());
    QCOMPARE(cli.Read(QStringLiteral("out/0008.DHX")), DefaultProject(QStringLiteral("A")));
    QCOMPARE(cli.Read(QStringLiteral("out/0009.DHX")), DefaultProject(QStringLiteral("B")));

    // A project of the same file is replaced only with --replace, and may
    // keep its own description.
    const QString again = cli.Write(QStringLiteral("t2.csv"),
                                    QByteArray("File,Description,Relay 1 / Timer / Hold\n0008.DHX,A,10 Sec.\n"));
    QStringList replaceArgs = args;
    // Index 3 is the table's path in the list above; adding an argument before it would shift this
    // number.
    replaceArgs[3] = again;
    // Without --replace the existing file is enough for a refusal, although its description is the
    // very one the row gives.
    QCOMPARE(cli.Run(replaceArgs, {QStringLiteral("LC_ALL=C")}).Status, 1);
    QCOMPARE(cli.Read(QStringLiteral("out/0008.DHX")), DefaultProject(QStringLiteral("A")));
    const CliRun replaced =
        cli.Run(replaceArgs + QStringList{QStringLiteral("--replace")}, {QStringLiteral("LC_ALL=C")});
    QVERIFY2(replaced.Status == 0, replaced.Err.constData());
    // The timer's new value makes the file differ from the one the first import wrote. That the
    // run succeeds shows that a project does not clash with its own description.
    QVERIFY(cli.Read(QStringLiteral("out/0008.DHX")) != DefaultProject(QStringLiteral("A")));
}

void TestCliSettings::exportRefusesOddTargets()
{
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    const QString demo = cli.Write(QStringLiteral("0001.DHX"), DemoProject());
    // The export has to refuse each kind of odd entry by itself and not rely on the write failing:
    // a pipe or a device could take the bytes.
    for (const QString& kind : OddKinds()) {
        const QString target = cli.Path(QStringLiteral("odd"));
        const OddEntry odd(kind, QFile::encodeName(target));
        QVERIFY(odd.Made);
        const CliRun run = cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("export"), QStringLiteral("--csv"),
                                    demo, QStringLiteral("-o"), target},
                                   {QStringLiteral("LC_ALL=C")});
        QCOMPARE(run.Status, 1);
        QVERIFY2(run.Err.contains("odd is not written: "), run.Err.constData());
        QVERIFY2(odd.Unchanged(), qPrintable(kind));
        ::unlink(QFile::encodeName(target).constData());
        ::rmdir(QFile::encodeName(target).constData());
    }
    // A full disk (a device of the test's own that answers as one): the
    // error, exit 1.
    const QString device = MakeFullDevice(cli.Temp.path());
    // The device cannot be made without the right to do so, and MakeFullDevice then gives an empty
    // path. This part is left out in that case while the checks above still count.
    if (!device.isEmpty()) {
        const CliRun full = cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("export"), QStringLiteral("--csv"),
                                     demo, QStringLiteral("-o"), device},
                                    {QStringLiteral("LC_ALL=C")});
        QCOMPARE(full.Status, 1);
        QVERIFY2(full.Err.contains("full is not written: "), full.Err.constData());
    }
    // Neither --csv nor --json: usage.
    QCOMPARE(cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("export"), demo}).Status, 1);
}

void TestCliSettings::outputsNeverOverwriteAProject_data()
{
    // The command's arguments after --ini (the folder's files by name) and
    // the output named under -o.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    const QStringList exportCsv{QStringLiteral("export"), QStringLiteral("--csv"), QStringLiteral("0001.DHX")};
    const QStringList print{QStringLiteral("print"), QStringLiteral("0003.DHX")};
    QTest::newRow("export over another project") << exportCsv << QStringLiteral("0002.DHX");
    // No such file exists yet. The ending alone is enough, in any letter case, because a table
    // under it would look like a project.
    QTest::newRow("export to a new .dhx name") << exportCsv << QStringLiteral("table.dhx");
    // The name ends in .csv, but writing through the link would replace 0002.DHX. The target has
    // to be looked at, not just the name given.
    QTest::newRow("export through a link to a project") << exportCsv << QStringLiteral("link.csv");
    // same.csv is a hard link to 0001.DHX. Neither its name nor a link's target gives that away;
    // the two names have to be recognised as one file.
    QTest::newRow("export over its own input by another name") << exportCsv << QStringLiteral("same.csv");
    QTest::newRow("export as JSON over its input")
        << QStringList{QStringLiteral("export"), QStringLiteral("--json"), QStringLiteral("0001.DHX")}
        << QStringLiteral("0001.DHX");
    QTest::newRow("print over its input") << print << QStringLiteral("0003.DHX");
    // 0003.dhx is not there on a file system that tells letter cases apart, yet it is refused like
    // the input itself.
    QTest::newRow("print over its input in other letters") << print << QStringLiteral("0003.dhx");
    QTest::newRow("print over a project") << print << QStringLiteral("0001.Dhx");
    QTest::newRow("record over a project") << QStringList{QStringLiteral("record")} << QStringLiteral("0002.DHX");
}

void TestCliSettings::outputsNeverOverwriteAProject()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    cli.Write(QStringLiteral("0001.DHX"), DemoProject());
    cli.Write(QStringLiteral("0002.DHX"), DefaultProject(QStringLiteral("Two")));
    cli.Write(QStringLiteral("0003.DHX"), DefaultProject(QStringLiteral("Three")));
    // The link's target is a bare name, which is resolved in the folder where the link stands.
    QVERIFY(QFile::link(QStringLiteral("0002.DHX"), cli.Path(QStringLiteral("link.csv"))));
    QCOMPARE(::link(QFile::encodeName(cli.Path(QStringLiteral("0001.DHX"))).constData(),
                    QFile::encodeName(cli.Path(QStringLiteral("same.csv"))).constData()),
             0);
    // Lists each file with its whole content in hex, so one comparison finds a file that was
    // added, removed or changed. Links to files are read through and show the content of their
    // target.
    const auto state = [&cli]() {
        QStringList files;
        for (const QString& name : QDir(cli.Temp.path()).entryList(QDir::Files | QDir::System | QDir::Hidden))
            files << name + QLatin1Char(' ') + QString::fromLatin1(cli.Read(name).toHex());
        return files;
    };
    const QStringList before = state();
    // The output is passed as a bare name, and the message is expected to begin with it exactly as
    // it was given.
    const CliRun run =
        cli.Run(QStringList{QStringLiteral("--ini"), ini} + arguments + QStringList{QStringLiteral("-o"), output},
                {QStringLiteral("LC_ALL=C")});
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.startsWith("mvq40-cli: " + output.toUtf8() + " is not written: "), run.Err.constData());
    QCOMPARE(state(), before);
}

namespace
{

// Projects whose cells a spreadsheet would take for formulas or split:
// each description of them, and a project of each other kind of setting.
QList<QPair<QString, QByteArray>> HostileProjects()
{
    QList<QPair<QString, QByteArray>> projects{{QStringLiteral("0001.DHX"), DemoProject()}};
    // The first five start with a character that a spreadsheet takes specially, and the others
    // hold separators, quotes, a tab, a lone carriage return and letters outside ASCII. The last
    // literal is split because "d" would be read as part of the hex escape before it.
    const QStringList descriptions{QStringLiteral("=1+2"),
                                   QStringLiteral("+Feeder"),
                                   QStringLiteral("-Feeder"),
                                   QStringLiteral("@SUM(A1)"),
                                   QStringLiteral("'=quoted"),
                                   QStringLiteral("Say \"7\", west; east"),
                                   QStringLiteral("Tab\there"),
                                   QStringLiteral("Lone\rreturn"),
                                   QString::fromUtf8("S\xC3\xBC"
                                                     "d \xE2\x82\xAC 5")};
    // The demo has number 1, so the descriptions take 0002.DHX to 0010.DHX in their order. The
    // test below looks for "+Feeder" in 0003.DHX and "'=quoted" in 0006.DHX, so a new description
    // belongs at the end.
    int number = 2;
    for (const QString& description : descriptions)
        projects << qMakePair(QStringLiteral("%1.DHX").arg(number++, 4, 10, QLatin1Char('0')),
                              DefaultProject(description));
    // A file name a spreadsheet would run, too.
    projects << qMakePair(QStringLiteral("=2+3.DHX"), DefaultProject(QStringLiteral("Formula name")));
    return projects;
}

// The rows of a table as the test takes it apart.
std::vector<SettingTable::Row> RowsOf(const QByteArray& table)
{
    // The view points into the caller's array, which has to outlive the parsing; the rows are
    // returned as strings of their own. The cells still carry the quote mark that export puts
    // before formulas, as taking it off is the work of SettingTable::Plain.
    const SettingTable::Parsed parsed =
        SettingTable::ParseCsv(std::string_view(table.constData(), size_t(table.size())));
    return parsed.Rows;
}

} // namespace

void TestCliSettings::exportImportExportIsByteEqual()
{
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), QByteArray("[Setup]\r\nCalibrate=1\r\n"));
    QDir(cli.Temp.path()).mkdir(QStringLiteral("a"));
    QDir(cli.Temp.path()).mkdir(QStringLiteral("b"));
    QStringList files;
    // HostileProjects builds the same list at each call, so the loop after the import can compare
    // with fresh content and not with files a command may have touched.
    for (const auto& [name, content] : HostileProjects())
        files << cli.Write(QStringLiteral("a/") + name, content);
    // Exported under German settings, imported under C, exported again.
    const CliRun first =
        cli.Run(QStringList{QStringLiteral("--ini"), ini, QStringLiteral("export"), QStringLiteral("--csv"),
                            QStringLiteral("-o"), cli.Path(QStringLiteral("first.csv"))} +
                    files,
                {QStringLiteral("LC_ALL=de_DE.UTF-8")});
    QVERIFY2(first.Status == 0, first.Err.constData());
    const QByteArray table = cli.Read(QStringLiteral("first.csv"));
    // Exported under the German locale, the value still has a decimal point. A table must not
    // depend on where it was written, and a comma would also force quotes around the cell.
    QVERIFY2(table.contains(",0.1 Sec.,"), table.constData());
    QVERIFY(!table.contains(",0,1 Sec.") && !table.contains("\"0,1 Sec.\""));
    // Every cell that starts as a formula would is text.
    for (const SettingTable::Row& row : RowsOf(table))
        for (const std::string& cell : row)
            QVERIFY2(cell.empty() || std::string_view("=+-@\t\r").find(cell.front()) == std::string_view::npos,
                     cell.c_str());
    QVERIFY(table.contains("\r\n'=2+3.DHX,Formula name,"));
    QVERIFY(table.contains("\r\n0003.DHX,'+Feeder,"));
    // The description begins with a quote mark itself and gets a second one. The import takes one
    // off, so the original mark is kept; without the doubling it would be lost.
    QVERIFY(table.contains("\r\n0006.DHX,''=quoted,"));
    // Values that start with a sign get the mark too, not just descriptions and file names.
    QVERIFY(table.contains(",'-10 %,'+10 %,"));
    const CliRun imported =
        cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("import"), cli.Path(QStringLiteral("first.csv")),
                 QStringLiteral("-o"), cli.Path(QStringLiteral("b"))},
                {QStringLiteral("LC_ALL=C")});
    QVERIFY2(imported.Status == 0, imported.Err.constData());
    QStringList again;
    for (const auto& [name, content] : HostileProjects()) {
        // Compares with the content from before the export, so a loss that both commands share
        // would still be found.
        QVERIFY2(cli.Read(QStringLiteral("b/") + name) == content, qPrintable(name));
        again << cli.Path(QStringLiteral("b/") + name);
    }
    const CliRun second =
        cli.Run(QStringList{QStringLiteral("--ini"), ini, QStringLiteral("export"), QStringLiteral("--csv"),
                            QStringLiteral("-o"), cli.Path(QStringLiteral("second.csv"))} +
                    again,
                {QStringLiteral("LC_ALL=C")});
    QVERIFY2(second.Status == 0, second.Err.constData());
    // The second table was written under another locale and from files in another folder. Both are
    // still equal, as the File column holds names without a folder.
    QCOMPARE(cli.Read(QStringLiteral("second.csv")), table);
    // Standard output gets the same table.
    const CliRun out =
        cli.Run(QStringList{QStringLiteral("--ini"), ini, QStringLiteral("export"), QStringLiteral("--csv")} + again,
                {QStringLiteral("LC_ALL=C")});
    QCOMPARE(out.Status, 0);
    // Standard output carries the table and nothing else, so it can be redirected into a file.
    QCOMPARE(out.Out, table);
}

void TestCliSettings::importTakesWhatSpreadsheetsWrite_data()
{
    // How the table of export is written back by a spreadsheet: the
    // separator, the line end, the decimal separator, the neutralizing
    // quote kept or not, blanks inside values, empty rows and columns.
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<bool>("keepQuoteMark");
    QTest::addColumn<bool>("squeezeBlanks");
    QTest::addColumn<bool>("byteOrderMark");
    QTest::addColumn<int>("emptyColumns");
    QTest::addColumn<bool>("emptyRows");
    QTest::newRow("as exported") << ","
                                 << "\r\n"
                                 << false << true << false << true << 0 << false;
    // With a comma as decimal separator the cells are split by semicolons. The import has to find
    // the separator out, as no option names it.
    QTest::newRow("German: semicolons, decimal commas") << ";"
                                                        << "\r\n"
                                                        << true << false << false << true << 0 << false;
    // The mark before formulas is gone here, as it is after a spreadsheet has taken it as a sign
    // for text. "=1+2" then stands bare in its cell and has to be read as a description.
    QTest::newRow("tabs, LF, empty columns and rows") << "\t"
                                                      << "\n"
                                                      << false << false << false << false << 2 << true;
    // "10 Sec." becomes "10Sec." in this row; the names in the header keep their blanks.
    QTest::newRow("no blanks inside values") << ","
                                             << "\n"
                                             << false << false << true << false << 0 << false;
    QTest::newRow("all at once") << ";"
                                 << "\n"
                                 << true << false << true << true << 3 << true;
}

void TestCliSettings::importTakesWhatSpreadsheetsWrite()
{
    QFETCH(QString, separator);
    QFETCH(QString, lineEnd);
    QFETCH(bool, decimalComma);
    QFETCH(bool, keepQuoteMark);
    QFETCH(bool, squeezeBlanks);
    QFETCH(bool, byteOrderMark);
    QFETCH(int, emptyColumns);
    QFETCH(bool, emptyRows);
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    QDir(cli.Temp.path()).mkdir(QStringLiteral("a"));
    QDir(cli.Temp.path()).mkdir(QStringLiteral("b"));
    // The demo and the first four descriptions, "=1+2", "+Feeder", "-Feeder" and "@SUM(A1)". They
    // have no tab, quote or line end.
    const QList<QPair<QString, QByteArray>> projects = HostileProjects().mid(0, 5);
    QStringList files;
    for (const auto& [name, content] : projects)
        files << cli.Write(QStringLiteral("a/") + name, content);
    const CliRun exported =
        cli.Run(QStringList{QStringLiteral("--ini"), ini, QStringLiteral("export"), QStringLiteral("--csv")} + files,
                {QStringLiteral("LC_ALL=C")});
    QVERIFY2(exported.Status == 0, exported.Err.constData());

    // The table written again as the spreadsheet writes it.
    QByteArray sheet = byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    const std::vector<SettingTable::Row> rows = RowsOf(exported.Out);
    // One row for each project and one for the header: six rows for the five projects.
    QVERIFY(rows.size() == size_t(projects.size()) + 1);
    for (size_t r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (const std::string& field : rows[r]) {
            // Plain takes off the mark that export put before a cell that starts like a formula.
            // With keepQuoteMark the cell is written back as it was exported.
            QString cell = QString::fromStdString(keepQuoteMark ? field : SettingTable::Plain(field));
            // cells holds the ones already done in this row, so a size of 2 means the third
            // column. The header, the file name and the description are left out: "=1+2" must not
            // lose a blank or a point.
            const bool value = r > 0 && cells.size() >= 2;
            // Changes a point just between two digits: "0.1 Sec." becomes "0,1 Sec." and the point
            // after "Sec" stays.
            if (value && decimalComma)
                cell.replace(QRegularExpression(QStringLiteral("(\\d)\\.(\\d)")), QStringLiteral("\\1,\\2"));
            if (value && squeezeBlanks)
                cell.remove(u' ');
            // Quoting comes after the other changes, as a decimal comma may have brought in a
            // separator. Quotes inside the cell are doubled before the outer ones are put on.
            if (cell.contains(separator) || cell.contains(u'"') || cell.contains(u'\r') || cell.contains(u'\n'))
                cell = u'"' + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
            cells << cell;
        }
        // The header gets the empty cells as well, so each line has the same number of fields.
        for (int e = 0; e < emptyColumns; ++e)
            cells << QString();
        sheet += (cells.join(separator) + lineEnd).toUtf8();
        // Puts one empty row after the first project. A row of n fields needs n - 1 separators, so
        // with 40 columns and 2 empty ones it would have 41.
        if (emptyRows && r == 1)
            sheet += (QString(separator).repeated(qsizetype(rows[r].size()) + emptyColumns - 1) + lineEnd).toUtf8();
    }
    const QString table = cli.Write(QStringLiteral("sheet.csv"), sheet);
    // Imported under the C locale even when the sheet has decimal commas, so the comma cannot be
    // understood through the locale.
    const CliRun imported = cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("import"), table,
                                     QStringLiteral("-o"), cli.Path(QStringLiteral("b"))},
                                    {QStringLiteral("LC_ALL=C")});
    QVERIFY2(imported.Status == 0, (imported.Err + sheet).constData());
    for (const auto& [name, content] : projects)
        QVERIFY2(cli.Read(QStringLiteral("b/") + name) == content, qPrintable(name));
}

void TestCliSettings::exportSaysWhatItCannotCarry_data()
{
    QTest::addColumn<QByteArray>("project");
    QTest::addColumn<QString>("message");
    ImageWords twoBlanks = DefaultImage();
    // The two blanks in a row would be made one when the description is read from a table, so the
    // file could not come back as it was. The export says so instead of changing it.
    SetDescription(twoBlanks, "Feeder  9");
    QTest::newRow("two blanks in the description")
        << ProjectFileContent(twoBlanks) << QStringLiteral("its description \"Feeder  9\" has blanks at an end");
    ImageWords spare = DefaultImage();
    SetDescriptionText(spare, QStringLiteral("Spare"));
    // "Spare" has five characters, so byte 40 lies behind the end of the text. A cell carries just
    // the text, and this byte would be lost.
    SetDescriptionByte(spare, 40, 'x');
    QTest::newRow("bytes after the description")
        << ProjectFileContent(spare) << QStringLiteral("its description field holds bytes after the description");
    // Relay 1's Min. limit box on while the Master's limit is OFF.
    ImageWords withdrawn = DefaultImage();
    SetDescriptionText(withdrawn, QStringLiteral("Withdrawn"));
    {
        // The limit is switched off by the window's own rules first, which also withdraws the box.
        // Setting its bit by hand afterwards makes a state the pages do not produce.
        SettingEdits edits(BuiltInCatalogue(), false, withdrawn);
        const ImageNames names(BuiltInCatalogue(), false);
        QVERIFY(EditByName(names, edits, u"Master / Voltage / Min. limit", u"OFF").Done);
        withdrawn = edits.Image();
        // Turns on one bit of relay 1's word and keeps the others.
        withdrawn[size_t(RelayWord(0))] |= RelayBoxMask(BoxVoltMin);
    }
    QTest::newRow("a box on while its limit is OFF")
        << ProjectFileContent(withdrawn)
        << QStringLiteral("the pages' rules would change it: Relay 1 / Voltage / Min. limit: on (file) -> off (pages)");
    ImageWords dynamic = DefaultImage();
    SetDescriptionText(dynamic, QStringLiteral("Dynamic"));
    // Sets Dynamic enable and leaves Calibrate off. The pages' rules would clear it, so an import
    // could not give this file back.
    dynamic[DynEnbWord] = CalibrationMarker;
    QTest::newRow("Dynamic enable without Calibrate")
        << ProjectFileContent(dynamic)
        << QStringLiteral("the pages' rules would change it: Master / Dynamic enable: on (file) -> off (pages)");
    ImageWords bad = DefaultImage();
    SetDescriptionText(bad, QStringLiteral("Out of range"));
    bad[10] = 0x05DC;
    QTest::newRow("a value out of range") << ProjectFileContent(bad) << QStringLiteral("Error in settings:");
}

void TestCliSettings::exportSaysWhatItCannotCarry()
{
    QFETCH(QByteArray, project);
    QFETCH(QString, message);
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    const QString good = cli.Write(QStringLiteral("0001.DHX"), DemoProject());
    const QString odd = cli.Write(QStringLiteral("0002.DHX"), project);
    // Both ways have to refuse before the first byte goes out: nothing on standard output, and no
    // file made.
    for (const bool toFile : {false, true}) {
        QStringList args{QStringLiteral("--ini"), ini, QStringLiteral("export"), QStringLiteral("--csv"), good, odd};
        if (toFile)
            args << QStringLiteral("-o") << cli.Path(QStringLiteral("table.csv"));
        const CliRun run = cli.Run(args, {QStringLiteral("LC_ALL=C")});
        QCOMPARE(run.Status, 1);
        const QString err = QString::fromUtf8(run.Err);
        // The count covers all files given, while just those that cannot be carried are listed.
        // The good project must not appear in the message.
        QVERIFY2(err.startsWith(QStringLiteral("mvq40-cli: 1 of 2 file(s) cannot be carried by a table")), run.Err);
        QVERIFY2(err.contains(odd + QStringLiteral(": ") + message), run.Err.constData());
        QVERIFY2(!err.contains(good), run.Err.constData());
        QCOMPARE(run.Out, QByteArray());
        QVERIFY(!QFile::exists(cli.Path(QStringLiteral("table.csv"))));
    }
}

void TestCliSettings::setKeepsTheFoldersDescriptionsApart()
{
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    QDir(cli.Temp.path()).mkdir(QStringLiteral("out"));
    const QString in = cli.Write(QStringLiteral("in.DHX"), DefaultProject(QStringLiteral("Input")));
    const QByteArray kept = DefaultProject(QStringLiteral("Feeder"));
    cli.Write(QStringLiteral("out/0001.DHX"), kept);
    // Runs set on the same input with another output and description. With -o the input stays as
    // it was, so the calls do not build on each other.
    const auto set = [&](const QString& output, const QString& description) {
        return cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("set"), in, QStringLiteral("-o"), cli.Path(output),
                        QStringLiteral("Master / Desciption=") + description},
                       {QStringLiteral("LC_ALL=C")});
    };
    // Another project's description, in other letters too.
    CliRun run = set(QStringLiteral("out/0002.DHX"), QStringLiteral("FEEDER"));
    QCOMPARE(run.Status, 1);
    // The descriptions compared are those of the output's folder, not of the input's. The message
    // names the project that has the description, so the user can find it.
    QVERIFY2(run.Err.contains("out/0002.DHX is not saved: Description \"FEEDER\" is used by another project (" +
                              cli.Path(QStringLiteral("out/0001.DHX")).toUtf8() + ")"),
             run.Err.constData());
    // The same project's name in other letters.
    run = set(QStringLiteral("out/0001.dhx"), QStringLiteral("Feeder"));
    QCOMPARE(run.Status, 1);
    // The description would be allowed here, as it is that project's own. The name is what is
    // refused: 0001.dhx would stand beside 0001.DHX as a second file.
    QVERIFY2(run.Err.contains("0001.DHX is there already, and a name that differs only in letter case"),
             run.Err.constData());
    QCOMPARE(QDir(cli.Path(QStringLiteral("out"))).entryList(QDir::Files), QStringList{QStringLiteral("0001.DHX")});
    QCOMPARE(cli.Read(QStringLiteral("out/0001.DHX")), kept);
    // The project that has it may keep it, and the input its own.
    run = set(QStringLiteral("out/0001.DHX"), QStringLiteral("feeder"));
    QVERIFY2(run.Status == 0, run.Err.constData());
    // The whole project is replaced by the changed input. Just the description tells it from a
    // default project, as the input is one.
    QCOMPARE(cli.Read(QStringLiteral("out/0001.DHX")), DefaultProject(QStringLiteral("feeder")));
    run = cli.Run(
        {QStringLiteral("--ini"), ini, QStringLiteral("set"), in, QStringLiteral("Relay 1 / Timer / Hold=1 Min.")},
        {QStringLiteral("LC_ALL=C")});
    // Written over itself, the input is no other project, so its own description does not stand in
    // its way.
    QVERIFY2(run.Status == 0, run.Err.constData());
}

void TestCliSettings::importTakesNamesInAnyLetterCase()
{
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    const QString base = cli.Write(QStringLiteral("base.DHX"), DefaultProject(QStringLiteral("Base")));
    QDir(cli.Temp.path()).mkdir(QStringLiteral("out"));
    cli.Write(QStringLiteral("out/0005.DHX"), DefaultProject(QStringLiteral("Feeder five")));
    const QString table =
        cli.Write(QStringLiteral("t.csv"), QByteArray("File,Description\r\n0005.dhx,Feeder five\r\n"));
    const QStringList args{QStringLiteral("--ini"),  ini,
                           QStringLiteral("import"), table,
                           QStringLiteral("-o"),     cli.Path(QStringLiteral("out")),
                           QStringLiteral("--base"), base};
    // Without --replace the other letter case does not make it a new name.
    QCOMPARE(cli.Run(args, {QStringLiteral("LC_ALL=C")}).Status, 1);
    // With --replace the folder's file is replaced, under its own name.
    const CliRun run = cli.Run(args + QStringList{QStringLiteral("--replace")}, {QStringLiteral("LC_ALL=C")});
    QVERIFY2(run.Status == 0, run.Err.constData());
    // One file under the old name: the import neither added 0005.dhx nor renamed what was there.
    QCOMPARE(QDir(cli.Path(QStringLiteral("out"))).entryList(QDir::Files), QStringList{QStringLiteral("0005.DHX")});
    QVERIFY(run.Out.contains("out/0005.DHX: \"Feeder five\"\n"));
}

void TestCliSettings::importReadsTablesLargerThanSixteenMiB()
{
    // Rows padded with blanks past the last column, which count for
    // nothing: a table as large as export makes of 100,000 projects.
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    const QString base = cli.Write(QStringLiteral("base.DHX"), DefaultProject(QStringLiteral("Base")));
    QDir(cli.Temp.path()).mkdir(QStringLiteral("out"));
    // 12 << 20 is 12,582,912 bytes. One such row stays below 16 MiB, which is 16,777,216 bytes;
    // the two together come to more than 25 million.
    const QByteArray padding(12 << 20, ' ');
    const QString table =
        cli.Write(QStringLiteral("t.csv"), "Description\r\nA," + padding + "\r\nB," + padding + "\r\n");
    const CliRun run = cli.Run({QStringLiteral("--ini"), ini, QStringLiteral("import"), table, QStringLiteral("-o"),
                                cli.Path(QStringLiteral("out")), QStringLiteral("--base"), base},
                               {QStringLiteral("LC_ALL=C")});
    QVERIFY2(run.Status == 0, run.Err.constData());
    // The row after the first padding was read whole, so the table was not cut off on the way.
    QCOMPARE(cli.Read(QStringLiteral("out/0002.DHX")), DefaultProject(QStringLiteral("B")));
}
namespace
{

// A table of `rows` descriptions "<prefix> 1" ... for import with a base.
QByteArray DescriptionTable(const QString& prefix, int rows)
{
    QByteArray table = "Description\r\n";
    // Counts from 1, so that description "<prefix> i" belongs to file number i when the folder was
    // empty before.
    for (int i = 1; i <= rows; ++i)
        table += (prefix + QLatin1Char(' ') + QString::number(i)).toUtf8() + "\r\n";
    return table;
}

// A folder "out" to import into, an empty INI file and a base project.
struct ImportFolder {
    // Each path is worked out once from the temporary folder of Cli. No project is put into "out",
    // so numbering starts at 0001.
    ImportFolder()
    {
        Ini = Cli.Write(QStringLiteral("mvq40-setup.INI"), {});
        Base = Cli.Write(QStringLiteral("base.DHX"), DefaultProject(QStringLiteral("Base")));
        Out = Cli.Path(QStringLiteral("out"));
        QDir(Cli.Temp.path()).mkdir(QStringLiteral("out"));
    }
    // import of the table into "out" with the base, started.
    void Start(QProcess& process, const QString& table) const
    {
        // Returns while the program may still be running. The caller keeps the process object and
        // must wait for it, and this folder has to stay until then.
        Cli.Start(process, {QStringLiteral("--ini"), Ini, QStringLiteral("import"), table, QStringLiteral("-o"), Out,
                            QStringLiteral("--base"), Base});
    }
    CliFolder Cli;
    QString Ini;
    QString Base;
    QString Out;
};

// Counts hidden entries, links and pipes too, so a temporary file cannot go unnoticed. Sorting by
// name lets a test compare entries by their position.
QStringList EntriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// What the process came to with SIGTERM sent once the folder holds
// `entries` entries (or the process ended, or 20 s passed).
CliRun TerminatedWhenEntries(QProcess& process, const QString& folder, qsizetype entries)
{
    QElapsedTimer waited;
    waited.start();
    // The time limit and the check of the state keep the loop from running on when the folder does
    // not fill. qWait runs the event loop, through which QProcess learns that the program has
    // ended.
    while (EntriesOf(folder).size() < entries && waited.elapsed() < 20000 && process.state() == QProcess::Running)
        QTest::qWait(1);
    // On Unix this sends SIGTERM, which a program can handle, unlike the SIGKILL of kill().
    process.terminate();
    return CliFolder::Finished(process);
}

} // namespace

void TestCliSettings::importFinishesTheFileASignalComesIn()
{
    const ImportFolder folder;
    const CliFolder& cli = folder.Cli;
    const QString& out = folder.Out;
    // Enough rows that the import is still writing when the folder has 20 entries. The number also
    // stays within four digits, so sorting by name is sorting by number.
    constexpr int Rows = 3000;
    QProcess process;
    folder.Start(process, cli.Write(QStringLiteral("t.csv"), DescriptionTable(QStringLiteral("Feeder"), Rows)));
    // SIGTERM once the writing is under way.
    const CliRun run = TerminatedWhenEntries(process, out, 20);
    // On a fast machine the signal may come too late. That says nothing about the handling of
    // signals, so the test is skipped.
    if (run.Status == 0)
        QSKIP("the import was done before the signal came");
    // The process must end by the signal itself and not with an exit status of its own, so that a
    // calling shell can see why it stopped.
    QCOMPARE(run.Status, -2);
    QCOMPARE(run.Signal, SIGTERM);
    // The count is caught from the message and held against the folder below. The pattern covers
    // the whole of standard error, so a further message would fail it.
    const QRegularExpressionMatch told =
        QRegularExpression(
            QStringLiteral("^mvq40-cli: SIGTERM: (\\d+) of %1 project\\(s\\) were written to .*out/, the "
                           "rest not\\n$")
                .arg(Rows))
            .match(QString::fromUtf8(run.Err));
    QVERIFY2(told.hasMatch(), run.Err.constData());
    // Every file the message counts is there whole, and nothing else: no
    // file cut short, no temporary file.
    const int written = told.captured(1).toInt();
    QVERIFY(written >= 20 && written < Rows);
    const QStringList entries = EntriesOf(out);
    // Equality in both directions: a file too many would be a leftover, one too few a project the
    // message counted without it being there.
    QCOMPARE(entries.size(), written);
    for (int i = 1; i <= written; ++i) {
        const QString name = QStringLiteral("%1.DHX").arg(i, 4, 10, QLatin1Char('0'));
        // The names have to run from 0001 without a gap, so the import wrote its rows in their
        // order and stopped between two files.
        QCOMPARE(entries[i - 1], name);
        QVERIFY2(cli.Read(QStringLiteral("out/") + name) == DefaultProject(QStringLiteral("Feeder %1").arg(i)),
                 qPrintable(name));
    }
}

void TestCliSettings::twoImportsIntoOneFolder()
{
    const ImportFolder folder;
    const CliFolder& cli = folder.Cli;
    const QString& out = folder.Out;
    constexpr int Rows = 200;
    // Two imports started at once, of the tables of these descriptions.
    const auto both = [&](const QString& first, const QString& second) {
        // Both programs are started before either is waited for, so they run at the same time. The
        // tables have different names, as the second would otherwise replace the first while it is
        // read.
        QProcess a, b;
        folder.Start(a, cli.Write(QStringLiteral("a.csv"), DescriptionTable(first, Rows)));
        folder.Start(b, cli.Write(QStringLiteral("b.csv"), DescriptionTable(second, Rows)));
        return std::pair(CliFolder::Finished(a), CliFolder::Finished(b));
    };
    // Descriptions of their own: both are written, under names of their own.
    {
        const auto [one, two] = both(QStringLiteral("A"), QStringLiteral("B"));
        QVERIFY2(one.Status == 0, one.Err.constData());
        QVERIFY2(two.Status == 0, two.Err.constData());
        const QStringList entries = EntriesOf(out);
        // 200 rows from each table make 400 files. Had both imports picked the same numbers, files
        // would have been replaced and the count would be lower.
        QCOMPARE(entries.size(), 2 * Rows);
        // The highest name is 0400.DHX, so no number was skipped when the two shared the folder.
        QCOMPARE(entries.last(), QStringLiteral("%1.DHX").arg(2 * Rows, 4, 10, QLatin1Char('0')));
    }
    // The same descriptions: one import is written whole, the other not
    // at all.
    {
        const auto [one, two] = both(QStringLiteral("C"), QStringLiteral("C"));
        // Which of the two wins is open, so the test counts the successes and then takes the
        // message of the other.
        QCOMPARE(QList<int>({one.Status, two.Status}).count(0), 1);
        const QByteArray refused = one.Status == 0 ? two.Err : one.Err;
        // The first row already clashes, so the loser must have seen the winner's files and not
        // just those from before its start.
        QVERIFY2(refused.contains("Description \"C 1\" is used by another project"), refused.constData());
        QVERIFY2(refused.contains("nothing is written"), refused.constData());
        // The 400 files from before and 200 new ones. A part of the refused table would make it
        // more than 600.
        QCOMPARE(EntriesOf(out).size(), 3 * Rows);
    }
}

void TestCliSettings::importChecksTheRoomFirst()
{
    // A small disk that holds fewer projects than the table has rows:
    // refused before the first file, not part way through.
    const ImportFolder folder;
    // The disk is mounted over the import folder and has to stay until the last check, so the
    // object lives to the end of the test. The table and the base project lie outside it and take
    // none of its room.
    const SmallDisk disk(folder.Out, 64);
    if (!disk.Mounted)
        QSKIP(qPrintable(disk.Reason));
    const QString table = folder.Cli.Write(QStringLiteral("t.csv"), DescriptionTable(QStringLiteral("Feeder"), 40));
    const CliRun run = folder.Cli.Run({QStringLiteral("--ini"), folder.Ini, QStringLiteral("import"), table,
                                       QStringLiteral("-o"), folder.Out, QStringLiteral("--base"), folder.Base},
                                      {QStringLiteral("LC_ALL=C")});
    QCOMPARE(run.Status, 1);
    // 163840 bytes are 40 times 4096, so each project is counted with 4096 bytes and not with the
    // length of its text.
    QVERIFY2(run.Err.contains("The disk is full: 40 project(s) need about 163840 bytes in "), run.Err.constData());
    QVERIFY2(run.Err.endsWith("are free; nothing is written\n"), run.Err.constData());
    QCOMPARE(EntriesOf(folder.Out), QStringList());
}

namespace
{

// A folder with an INI file and the project files to export: the demo, one
// whose description holds quotes, a backslash and a letter outside ASCII,
// and one with a word no setting covers (a column of its own).
struct ExportFolder {
    ExportFolder()
    {
        Ini = Cli.Write(QStringLiteral("mvq40-setup.INI"), {});
        QDir(Cli.Temp.path()).mkdir(QStringLiteral("out"));
        Files << Cli.Write(QStringLiteral("0001.DHX"), DemoProject());
        // Quotes and the backslash need escaping in JSON, and the letter outside ASCII takes two
        // bytes in UTF-8.
        Files << Cli.Write(QStringLiteral("0002.DHX"), DefaultProject(QStringLiteral("Feeder \"7\" \\ Z\u00FCrich")));
        ImageWords odd = DefaultImage();
        SetDescriptionText(odd, QStringLiteral("Odd word"));
        odd[0x25] = 0x1234;
        Files << Cli.Write(QStringLiteral("0003.DHX"), ProjectFileContent(odd));
    }
    QStringList Export(const QStringList& options, const QStringList& files) const
    {
        // Builds the arguments with the options before the command; callers add -o and its file at
        // the end.
        return QStringList{QStringLiteral("--ini"), Ini} + options + QStringList{QStringLiteral("export")} + files;
    }
    CliFolder Cli;
    QString Ini;
    QStringList Files;
};

} // namespace

void TestCliSettings::exportJsonIsTheDocumentAsAWhole_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<int>("files");
    QTest::addColumn<QStringList>("keys"); // of the document on standard output
    // The keys are in alphabetical order, as QJsonObject::keys() gives them. With -o the projects
    // go into the file, and the document on standard output names that file under "output" in
    // their place.
    const QStringList onStdout{"command", "projects", "status"};
    const QStringList withFile{"command", "output", "status"};
    QTest::newRow("on standard output, one file") << false << 1 << onStdout;
    QTest::newRow("on standard output, three files") << false << 3 << onStdout;
    QTest::newRow("with -o, one file") << true << 1 << withFile;
    QTest::newRow("with -o, three files") << true << 3 << withFile;
}

void TestCliSettings::exportJsonIsTheDocumentAsAWhole()
{
    // The elements are written one by one; the bytes are those of the
    // whole document as Qt writes it, on standard output and in the file.
    QFETCH(bool, toFile);
    QFETCH(int, files);
    QFETCH(QStringList, keys);
    const ExportFolder folder;
    const QString table = folder.Cli.Path(QStringLiteral("out/table.json"));
    QStringList options{QStringLiteral("--json")};
    QStringList arguments = folder.Export(options, folder.Files.mid(0, files));
    if (toFile)
        arguments << QStringLiteral("-o") << table;
    const CliRun run = folder.Cli.Run(arguments, {QStringLiteral("LC_ALL=C")});
    QVERIFY2(run.Status == 0, run.Err.constData());
    // Reads the bytes and lets Qt write them again, indented. Text that is no JSON gives an empty
    // array, which differs from any output, so one comparison covers both faults of syntax and of
    // layout.
    const auto asAWhole = [](const QByteArray& bytes) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        return error.error == QJsonParseError::NoError ? document.toJson(QJsonDocument::Indented) : QByteArray();
    };
    // A missing comma, a wrong indent or a lost line end between two projects shows here, with one
    // project as with three.
    QCOMPARE(run.Out, asAWhole(run.Out));
    QCOMPARE(JsonOf(run).keys(), keys);
    // With -o, standard output and the table are different documents, so each is checked by
    // itself.
    const QByteArray written = toFile ? folder.Cli.Read(QStringLiteral("out/table.json")) : run.Out;
    QCOMPARE(written, asAWhole(written));
    const QJsonArray projects = QJsonDocument::fromJson(written).object().value(QStringLiteral("projects")).toArray();
    QCOMPARE(projects.size(), files);
    // The files are numbered from 1, so with three files the last is 0003.DHX and the order of the
    // arguments has been kept.
    QCOMPARE(projects.last().toObject().value(QStringLiteral("file")).toString(),
             QStringLiteral("%1.DHX").arg(files, 4, 10, QLatin1Char('0')));
    if (files == 3) {
        QCOMPARE(projects.at(1).toObject().value(QStringLiteral("description")).toString(),
                 QStringLiteral("Feeder \"7\" \\ Z\u00FCrich"));
        // A word without a setting appears under its number, with its value as text in hex and not
        // as a JSON number.
        QCOMPARE(
            projects.at(2).toObject().value(QStringLiteral("settings")).toObject().value(QStringLiteral("word 0x25")),
            QJsonValue(QStringLiteral("0x1234")));
    }
}

void TestCliSettings::exportOnAFullDisk_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("CSV") << "--csv";
    QTest::newRow("JSON") << "--json";
}

void TestCliSettings::exportOnAFullDisk()
{
    // A table larger than the disk: the write that does not fit is told,
    // the old table stays, and no part of the new one is left beside it.
    QFETCH(QString, format);
    const ExportFolder folder;
    const QString out = folder.Cli.Path(QStringLiteral("out"));
    const SmallDisk disk(out, 64);
    if (!disk.Mounted)
        QSKIP(qPrintable(disk.Reason));
    const QString table = out + QStringLiteral("/table");
    QFile old(table);
    // The old table has 13 characters and a line end of 2, so 15 bytes. Checking the number makes
    // sure that the small disk took them before the export begins.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("the old table\r\n") == 15);
    old.close();
    QStringList files;
    // The same project 2000 times: the command takes a file more than once, and the table grows
    // past the disk without 2000 files having to be made.
    for (int i = 0; i < 2000; ++i)
        files << QStringLiteral("0001.DHX");
    const CliRun run = folder.Cli.Run(folder.Export({}, files) << format << QStringLiteral("-o") << table,
                                      {QStringLiteral("LC_ALL=C")});
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.startsWith("mvq40-cli: The disk is full, writing " + table.toUtf8() + ": "), run.Err.constData());
    QVERIFY2(run.Err.endsWith("; the file is as it was before\n"), run.Err.constData());
    QCOMPARE(folder.Cli.Read(QStringLiteral("out/table")), QByteArray("the old table\r\n"));
    // The old table is the one entry left, so the unfinished new one was removed and its room
    // given back.
    QCOMPARE(EntriesOf(out), QStringList{QStringLiteral("table")});
}

void TestCliSettings::exportLeavesTheTableASignalComesIn()
{
    // SIGTERM while the rows go into the temporary file: it is removed,
    // the old table stays, and the process ends by the signal.
    const ExportFolder folder;
    const QString out = folder.Cli.Path(QStringLiteral("out"));
    const QString table = out + QStringLiteral("/table.csv");
    folder.Cli.Write(QStringLiteral("out/table.csv"), "the old table\r\n");
    QStringList files;
    // 30,000 names of 8 characters and an end byte make 270,000 bytes of arguments. More rows
    // would give the signal more time to arrive, but the system limits how long a command line may
    // be.
    for (int i = 0; i < 30000; ++i)
        files << QStringLiteral("0001.DHX");
    QProcess process;
    folder.Cli.Start(process, folder.Export({}, files) << QStringLiteral("--csv") << QStringLiteral("-o") << table);
    // Two entries are the old table and the temporary file beside it, so the signal is sent once
    // the writing has begun.
    const CliRun run = TerminatedWhenEntries(process, out, 2);
    if (run.Status == 0)
        QSKIP("the export was done before the signal came");
    QCOMPARE(run.Status, -2);
    QCOMPARE(run.Signal, SIGTERM);
    // The message promises that the old file is untouched; the two checks after it hold the
    // program to that, for the content and for the folder.
    QCOMPARE(run.Err, "mvq40-cli: SIGTERM: " + table.toUtf8() + " is not written; the file is as it was before\n");
    QCOMPARE(folder.Cli.Read(QStringLiteral("out/table.csv")), QByteArray("the old table\r\n"));
    QCOMPARE(EntriesOf(out), QStringList{QStringLiteral("table.csv")});
}

void TestCliSettings::messagesShowControlBytesEscaped_data()
{
    // A description or a cell holding a new line and ESC, in each message
    // that quotes one: the command, its files (in the test's folder:
    // "0001.DHX" is a project of the description below, "out/0001.DHX" one
    // in the import folder) and the text the message shows.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("table"); // written as t.csv
    QTest::addColumn<QByteArray>("shown");
    const QString odd = QStringLiteral("a\nb\x1B[31m");
    // The cell is quoted because a new line inside it would otherwise end the row.
    const QByteArray oddCell = "\"a\nb\x1B[31m\"";
    // A raw string, so \x0A and \x1B are the four characters the message prints. The rest of the
    // sequence, "[31m", is plain text and stays as it is.
    const QByteArray taken = R"(Description "a\x0Ab\x1B[31m" is used by another project)";
    const QStringList import{"import", "t.csv", "-o", "out", "--base", "base.DHX"};
    QTest::newRow("import, two rows of one description")
        << import << "Description\r\n" + oddCell + "\r\n" + oddCell + "\r\n"
        << taken + " (t.csv, line 2)";
    QTest::newRow("import, a description the folder has") << import << "Description\r\n" + oddCell + "\r\n"
                                                          << taken + " (out/0001.DHX)";
    QTest::newRow("set -o beside a project of that description")
        << QStringList{"set", "base.DHX", "Master / Desciption=" + odd, "-o", "out/0002.DHX"} << QByteArray()
        << taken + " (out/0001.DHX)";
    // The text has no equals sign, so it is refused as an argument before any setting is looked
    // up.
    QTest::newRow("set, no NAME=VALUE") << QStringList{"set", "base.DHX", odd} << QByteArray()
                                        << QByteArray(R"("a\x0Ab\x1B[31m" is not NAME=VALUE)");
    // The two blanks before "c" are what a table cannot carry; the control bytes are there to be
    // quoted by that message.
    QTest::newRow("export, a description a table does not carry")
        << QStringList{"export", "--csv", "0002.DHX"} << QByteArray()
        << QByteArray(R"(its description "a\x0Ab\x1B[31m  c" has blanks at an end or two in a row)");
    QTest::newRow("import, a list's cell")
        << import << QByteArray("Description,Master / Frequency / Min. limit\r\nx,\"5\n%\x1B\"\r\n")
        << QByteArray(R"(Master / Frequency / Min. limit has no value "5\x0A%\x1B"; valid are:)");
    QTest::newRow("import, a word's cell") << import << QByteArray("Description,word 0x25\r\ny,\"0x12\n34\"\r\n")
                                           << QByteArray(R"(word 0x25 takes a word as 0x1234, not "0x12\x0A34")");
    QTest::newRow("import, a column's name") << import << QByteArray("Description,\"Master\n\x1B\"\r\nx,y\r\n")
                                             << QByteArray(R"(No setting is named "Master\x0A\x1B")");
}

void TestCliSettings::messagesShowControlBytesEscaped()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, shown);
    CliFolder cli;
    const QString ini = cli.Write(QStringLiteral("mvq40-setup.INI"), {});
    QDir(cli.Temp.path()).mkdir(QStringLiteral("out"));
    cli.Write(QStringLiteral("base.DHX"), DefaultProject(QStringLiteral("Base")));
    cli.Write(QStringLiteral("out/0001.DHX"), DefaultProject(QStringLiteral("a\nb\x1B[31m")));
    ImageWords spaced = DefaultImage();
    SetDescription(spaced, "a\nb\x1B[31m  c");
    cli.Write(QStringLiteral("0002.DHX"), ProjectFileContent(spaced));
    // Rows with no table leave t.csv out, as their commands do not read it.
    if (!table.isEmpty())
        cli.Write(QStringLiteral("t.csv"), table);
    const CliRun run = cli.Run(QStringList{QStringLiteral("--ini"), ini} + arguments, {QStringLiteral("LC_ALL=C")});
    QCOMPARE(run.Status, 1);
    // A line of the message quotes the text whole; no control byte
    // reaches the terminal.
    const QList<QByteArray> lines = run.Err.split('\n');
    // The search goes line by line, so a new line printed as it is would split the text and no
    // line would match. Other lines are free, as a refusal may list further reasons or valid
    // values.
    QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) { return line.contains(shown); }),
             run.Err.constData());
    // Goes over the whole of standard error, so an ESC in a second message is found even when the
    // first one shows it escaped.
    QVERIFY2(!run.Err.contains('\x1B'), run.Err.constData());
}

// Makes a QApplication before the tests run, which the window's widgets need; the APPLESS form
// would not do here. The include that follows brings in the code moc makes for the class, as it is
// declared in a source file and not in a header.
QTEST_MAIN(TestCliSettings)
#include "tst_clisettings.moc"

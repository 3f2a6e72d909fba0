// mvq40-cli as a process: each command's output and exit status, on files
// and against the zqt52-sim command on a pseudo-terminal.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "cli/CliProcess.h"
#include "cli/DemoImage.h"
#include "cli/OddEntries.h"
#include "cli/ProjectIo.h"
#include "core/model/SetupImage.h"
#include "core/wire/LinkFormat.h"
#include "support/FileSystems.h"
#include "support/TestWindow.h"

namespace
{

// Gives the demo file's bytes as they stand on disk, where DemoImage() gives the parsed words.
// Tests compare these bytes with memory dumps and saved backups, so the demo file must be in
// exactly the form that the dump and the save write. A file that cannot be opened ends the whole
// test program through qFatal.
QByteArray DemoFile()
{
    QFile file(QStringLiteral(MVQ_DEMO_DEVICE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no demo device file");
    return file.readAll();
}

// The demo's image with one list set to another choice.
ImageWords WithChoice(ImageWords image, SettingId id, const char16_t* text)
{
    // The catalogue is indexed by SettingId, so an id is also the setting's position in it.
    const Setting& setting = BuiltInCatalogue()[size_t(id)];
    const int choice = FindChoiceText(setting, text);
    // A misspelt choice must stop the program here. An image left unchanged would make the later
    // comparisons test something else.
    if (choice < 0)
        qFatal("no such choice");
    // The image parameter is the function's own copy, so the caller's image keeps its old choice.
    StoreChoice(setting, choice, image);
    return image;
}

// Splits output into lines and drops the empty ones. The newline that ends the output therefore
// adds no extra entry, but line counts taken from this list say nothing about blank lines.
QStringList Lines(const QByteArray& out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

// Parses output as one JSON object. Output that does not parse gives only a warning with the raw
// text and an empty object, so the failure shows up in the caller's comparisons, with the reason
// already in the test log.
QJsonObject Json(const QByteArray& out)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON (%s): %s", qPrintable(error.errorString()), out.constData());
    // An array at the top level also ends up as an empty object here, because object() returns one
    // when the document holds something else.
    return document.object();
}

// Finds the first entry whose "name" equals the given name. When there is none the result is an
// empty object, whose values read as empty strings, so a comparison with an expected text fails
// without a check of its own.
QJsonObject Named(const QJsonArray& settings, const QString& name)
{
    for (const QJsonValue& value : settings)
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            return value.toObject();
    return {};
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

  private slots:
    void usage_data();
    void usage();
    void show();
    void showJson();
    void badFiles_data();
    void badFiles();
    void diffFiles();
    void print();
    void printNowhere();
    void printToByteName();
    void ports();

    // Against the zqt52-sim command.
    void identify();
    void historyFromTheFirstCommand();
    void linkFailures_data();
    void linkFailures();
    void readSavesAsTheWindow();
    void writeVerified();
    void writeVerifyErrors();
    void writeRefusesInvalid();
    void verifyAndDiffDevice();
    void trace();
    void progressOnTerminal();
    void oddTargets();
    void longestName();
    void closeSignals_data();
    void closeSignals();
    void signalsIgnoredByTheStarter_data();
    void signalsIgnoredByTheStarter();
    void failingOutputs_data();
    void failingOutputs();
    void blankDevice_data();
    void blankDevice();
    void controlBytes();
    void namesKeepMessagesWhole_data();
    void namesKeepMessagesWhole();
    void relativeDevices();
    void deviceByteName();
    void defaultPort();
};

// One row for each command line that is refused, with the text expected after "mvq40-cli: " on the
// first line of standard error. The help row alone has status 0; usage() takes its other branch
// there and does not look at the message.
void TestCli::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << 1 << "no command given";
    QTest::newRow("unknown command") << QStringList{"frob"} << 1 << "unknown command frob";
    QTest::newRow("unknown option") << QStringList{"--frob", "ports"} << 1 << "unknown option --frob";
    QTest::newRow("show without file") << QStringList{"show"} << 1 << "usage: mvq40-cli show FILE.DHX";
    QTest::newRow("diff of one") << QStringList{"diff", "a.DHX"} << 1 << "usage: mvq40-cli diff A B";
    QTest::newRow("print without -o") << QStringList{"print", "a.DHX"} << 1
                                      << "usage: mvq40-cli print FILE.DHX -o OUT.pdf";
    // This row is also the reason for the skip in usage(): with --json appended, the option would
    // take "--json" as its value and the error would be gone.
    QTest::newRow("-o without value") << QStringList{"read", "-o"} << 1 << "-o needs a value";
    QTest::newRow("write with -o") << QStringList{"write", "a.DHX", "-o", "b.DHX"} << 1 << "write takes no -o";
    // An empty value after the equals sign counts as no value.
    QTest::newRow("port without value") << QStringList{"identify", "--port="} << 1 << "--port needs a value";
    QTest::newRow("show of two files") << QStringList{"show", "a.DHX", "b.DHX"} << 1
                                       << "usage: mvq40-cli show FILE.DHX";
    QTest::newRow("read with an operand") << QStringList{"read", "a.DHX"} << 1 << "usage: mvq40-cli read [-o FILE.DHX]";
    // Neither missing.INI nor a.DHX exists in the test's folder, which is the working directory.
    // The expected message is about the INI file, so the INI file has to be looked at before the
    // command's own operand.
    QTest::newRow("missing --ini file") << QStringList{"--ini", "missing.INI", "show", "a.DHX"} << 1
                                        << "Error reading missing.INI from disk: there is no such file";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "";
}

// Runs each command line plain and, for the refused ones, twice more with --json placed first and
// last. Usage errors go to standard error with nothing on standard output; the help goes to
// standard output with nothing on standard error.
void TestCli::usage()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    CliFolder folder;
    const CliRun run = folder.Run(arguments);
    QCOMPARE(run.Status, status);
    if (status == 0) {
        // The spaces in these strings are part of the check. The longest usage shown, that of
        // print, is followed by two spaces, and the shorter ones are padded to the same column. A
        // longer usage line moves the column, and these strings have to follow.
        QVERIFY(run.Out.startsWith("Usage: mvq40-cli"));
        // Each command's usage, as its usage error gives it, with its summary
        // in one column.
        for (const char* line : {"\n  ports                      the serial ports found",
                                 "\n  diff A B                   two images by setting;",
                                 "\n  print FILE.DHX -o OUT.pdf  the one-page printout of a project file as PDF\n"})
            QVERIFY2(run.Out.contains(line), line);
        QVERIFY(run.Err.isEmpty());
    } else {
        QVERIFY(run.Out.isEmpty());
        // Just the first line is compared, so further lines may follow the message.
        QCOMPARE(Lines(run.Err).value(0), QStringLiteral("mvq40-cli: ") + message);
        // With --json, wherever it stands: one document with the status
        // and the message.
        for (const QStringList& json : {QStringList{"--json"} + arguments, arguments + QStringList{"--json"}}) {
            // For the arguments "read -o" the appended form is "read -o --json": three words, and
            // the one before the last is "-o", so it is skipped. The size check comes first
            // because the empty command line gives a list of one word, where size - 2 would be -1.
            if (json.size() > 1 && json[json.size() - 2] == QLatin1String("-o"))
                continue; // "-o --json" names a file
            const CliRun document = folder.Run(json);
            QCOMPARE(document.Status, status);
            const QJsonObject object = Json(document.Out);
            // The default of -1 makes a missing status differ from each expected value; a plain
            // toInt() would give 0.
            QCOMPARE(object.value(QStringLiteral("status")).toInt(-1), status);
            QCOMPARE(object.value(QStringLiteral("error")).toString(), message);
        }
    }
}

// Checks the text form of a project file: the description first, a sample of settings in page
// order, and then the number of lines, so that an added or lost setting is noticed even when it is
// not in the sample.
void TestCli::show()
{
    CliFolder folder;
    const CliRun run = folder.Run({"show", QStringLiteral(MVQ_DEMO_DEVICE)});
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Err, QByteArray());
    const QStringList lines = Lines(run.Out);
    QCOMPARE(lines.value(0), QStringLiteral("Master / Desciption: \"Demo - Riverside substation, feeder 2\""));
    // The window's page order: the Master page row by row, then the relays.
    const QStringList expected = {
        "Master / Voltage / Nominal: 230 VAC",    "Master / Voltage / Asymmetry: 5 %",
        "Master / Voltage / Min. limit: -10 %",   "Relay 1 / Control 1 Function: Auto",
        "Relay 1 / Voltage / Neutral detect: on", "Relay 1 / Timer / Hold: 1 Min.",
        "Relay 2 / Control 2 Function: Latch",    "Relay 2 / Phase sequence / Revers: on",
        "Relay 2 / Timer / Start: 2 Sec.",
    };
    // The search for each line starts just after the previous hit, which turns a membership test
    // into a test of order. A line that is absent, or that stands earlier, gives -1, and that is
    // less than any value of `at`.
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = lines.indexOf(line, at);
        QVERIFY2(found >= at, qPrintable(line));
        at = found + 1;
    }
    // Every setting once, and no word the demo holds as a plain project.
    QCOMPARE(lines.size(), 38);
    // Words outside the settings are printed as "word 0x..", and the demo file must give no such
    // line.
    QVERIFY(lines.filter(QStringLiteral("word 0x")).isEmpty());
}

// Checks the JSON form of show on the demo image with one extra word set, then the same word in
// the text form. The document carries the settings with page and control names, the raw words, and
// a list of invalid settings.
void TestCli::showJson()
{
    CliFolder folder;
    // A word no setting covers shows once it holds something.
    ImageWords image = DemoImage();
    // Word 0x25 belongs to no setting, so it has no name in the catalogue and is listed under its
    // address.
    image[0x25] = 0xABCD;
    const QString path = folder.Write(QStringLiteral("odd.DHX"), ProjectFileContent(image));
    const CliRun run = folder.Run({"--json", "show", path});
    QCOMPARE(run.Status, 0);
    const QJsonObject document = Json(run.Out);
    QCOMPARE(document.value(QStringLiteral("status")).toInt(), 0);
    const QJsonArray settings = document.value(QStringLiteral("settings")).toArray();
    const QJsonObject hold = Named(settings, QStringLiteral("Relay 1 / Timer / Hold"));
    QCOMPARE(hold.value(QStringLiteral("value")).toString(), QStringLiteral("1 Min."));
    QCOMPARE(hold.value(QStringLiteral("page")).toString(), QStringLiteral("Relay 1"));
    QCOMPARE(hold.value(QStringLiteral("control")).toString(), QStringLiteral("CmbBoxRel1TimeHold"));
    QCOMPARE(Named(settings, QStringLiteral("word 0x25")).value(QStringLiteral("value")).toString(),
             QStringLiteral("0xABCD"));
    const QJsonArray words = document.value(QStringLiteral("words")).toArray();
    // The raw image is given whole, 128 words, whether or not a setting covers them, so an index
    // in this array is the word's address.
    QCOMPARE(words.size(), 128);
    QCOMPARE(words.at(0x25).toString(), QStringLiteral("0xABCD"));
    // A word that no setting covers is shown but does not count as invalid.
    QVERIFY(document.value(QStringLiteral("invalid")).toArray().isEmpty());

    // The same line in the text output.
    const CliRun text = folder.Run({"show", path});
    QVERIFY(Lines(text.Out).contains(QStringLiteral("word 0x25: 0xABCD")));
}

// The %1 in a message stands for the path of the file, filled in by badFiles() because each test
// folder has a new name.
void TestCli::badFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << "Error reading %1 from disk: there is no such file";
    // The records around the broken one are good, so the refusal comes from the line with "ZZ",
    // which is not hexadecimal and also stops short of the 0x10 data bytes it announces.
    QTest::newRow("damaged record") << QByteArray(":020000040000FA\r\n:10ZZ\r\n:00000001FF\r\n")
                                    << "Error parsing data from: %1";
    // In an Intel HEX record the bytes with the checksum add up to zero modulo 256. Here 02 + 00 +
    // 00 + 04 + 00 + 00 is 06, so FA would be right (06 + FA = 100) and FB leaves 01.
    QTest::newRow("wrong checksum") << QByteArray(":020000040000FB\r\n:00000001FF\r\n")
                                    << "Error parsing data from: %1";
}

// Gives the same unreadable file to show, diff and print, which must refuse it alike: status 1,
// nothing on standard output and one line on standard error that names the file.
void TestCli::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    CliFolder folder;
    // Empty content means the missing-file row, so the path is made but no file is written.
    const QString path =
        content.isEmpty() ? folder.Path(QStringLiteral("none.DHX")) : folder.Write(QStringLiteral("bad.DHX"), content);
    for (const QStringList& arguments :
         {QStringList{"show", path}, QStringList{"diff", path, QStringLiteral(MVQ_DEMO_DEVICE)},
          QStringList{"print", path, "-o", folder.Path(QStringLiteral("out.pdf"))}}) {
        const CliRun run = folder.Run(arguments);
        QCOMPARE(run.Status, 1);
        QCOMPARE(run.Out, QByteArray());
        // The whole of standard error is compared, so any additional line fails the test.
        QCOMPARE(QString::fromUtf8(run.Err), QStringLiteral("mvq40-cli: ") + message.arg(path) + u'\n');
    }
    // The project is read before the PDF is made, so a refused project leaves no output file
    // behind.
    QVERIFY(!QFile::exists(folder.Path(QStringLiteral("out.pdf"))));
    // With --json the message is in the document too.
    const CliRun json = folder.Run({"--json", "show", path});
    QCOMPARE(json.Status, 1);
    QCOMPARE(Json(json.Out).value(QStringLiteral("error")).toString(), message.arg(path));
}

// Compares two files that differ in one setting, in text and in JSON, and then two equal ones.
// Status 3 means that differences were found, which scripts can tell from 0 for equal and from 1
// for a bad file.
void TestCli::diffFiles()
{
    CliFolder folder;
    const QString a = folder.Write(QStringLiteral("a.DHX"), DemoFile());
    // File a is the demo file's own bytes and file b is written from the parsed image. A single
    // reported difference therefore also shows that writing an image out changes no other setting.
    const QString b =
        folder.Write(QStringLiteral("b.DHX"), ProjectFileContent(WithChoice(DemoImage(), Rel1TimeHold, u"10 Min.")));
    const CliRun run = folder.Run({"diff", a, b});
    QCOMPARE(run.Status, 3);
    QCOMPARE(Lines(run.Out),
             QStringList{QStringLiteral("Relay 1 / Timer / Hold: 1 Min. (%1) -> 10 Min. (%2)").arg(a, b)});
    QCOMPARE(run.Err, QByteArray());

    const CliRun json = folder.Run({"diff", "--json", a, b});
    QCOMPARE(json.Status, 3);
    const QJsonArray differences = Json(json.Out).value(QStringLiteral("differences")).toArray();
    QCOMPARE(differences.size(), 1);
    // Each side named by its source, in the order of the command line.
    const QJsonObject difference = differences[0].toObject();
    QCOMPARE(difference.value(QStringLiteral("name")).toString(), QStringLiteral("Relay 1 / Timer / Hold"));
    // The values are an array of source and value pairs, not an object with the sources as keys,
    // so the order of the command line is kept.
    QCOMPARE(difference.value(QStringLiteral("values")).toArray(),
             (QJsonArray{QJsonObject{{"source", a}, {"value", "1 Min."}},
                         QJsonObject{{"source", b}, {"value", "10 Min."}}}));
    QCOMPARE(Json(json.Out).value(QStringLiteral("sources")).toArray(), (QJsonArray{a, b}));

    // Equal images: nothing to say.
    const CliRun same = folder.Run({"diff", a, QStringLiteral(MVQ_DEMO_DEVICE)});
    QCOMPARE(same.Status, 0);
    QCOMPARE(same.Out, QByteArray());
}

// Prints the demo to PDF and looks at the result with pdfinfo and pdftotext, which must be
// installed: a program that cannot start makes waitForFinished return false and the test fails.
void TestCli::print()
{
    CliFolder folder;
    // The project has a name of its own here because the printed page shows it, without the
    // folder, as "File: 0007.DHX".
    const QString project = folder.Write(QStringLiteral("0007.DHX"), DemoFile());
    const QString pdf = folder.Path(QStringLiteral("out.pdf"));
    const CliRun run = folder.Run({"print", project, "-o", pdf});
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Out, QByteArray());

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(10000));
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\n")));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(10000));
    // simplified() turns each run of spaces and line breaks into one space, so the check does not
    // depend on where pdftotext breaks the lines of the page.
    const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const char* expected : {"Demo - Riverside substation, feeder 2", "230 VAC", "Latch", "File: 0007.DHX"})
        QVERIFY2(page.contains(QLatin1String(expected)), expected);
}

// Printing into a folder that does not exist must fail with the system's own reason in the
// message; the missing folders are not made.
void TestCli::printNowhere()
{
    CliFolder folder;
    const CliRun run = folder.Run(
        {"print", QStringLiteral(MVQ_DEMO_DEVICE), "-o", folder.Path(QStringLiteral("no/such/folder/out.pdf"))});
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.contains("Error printing to") && run.Err.contains("No such file or directory"), run.Err);
}

// Checks that the output name is handled as bytes. A QString argument cannot carry a lone 0xE9, so
// the name is built by printf inside the shell.
void TestCli::printToByteName()
{
    CliFolder folder;
    // "caf\xe9.pdf": a name that is not UTF-8, as an old memory stick has
    // it; the shell hands over its bytes.
    const CliRun run =
        folder.RunProgram(QStringLiteral("/bin/sh"), {"-c", "exec \"$0\" print \"$1\" -o \"$(printf 'caf\\351.pdf')\"",
                                                      QStringLiteral(MVQ40_CLI), QStringLiteral(MVQ_DEMO_DEVICE)});
    QVERIFY2(run.Status == 0, run.Err);
    QCOMPARE(run.Err, QByteArray());
    // The page under that name, looked at through a copy of a plain name.
    const QByteArray pdf = QFile::encodeName(folder.Temp.path()) + "/caf\xe9.pdf";
    QFile file;
    // The file is opened with the system call because that takes the name as bytes.
    const int fd = ::open(pdf.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY2(fd >= 0, pdf.constData());
    // AutoCloseHandle passes the descriptor to `file`, which closes it; closing it here as well
    // would close it twice.
    QVERIFY(file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QString copy = folder.Write(QStringLiteral("copy.pdf"), file.readAll());
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {copy});
    QVERIFY(info.waitForFinished(10000));
    QVERIFY2(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\n")),
             pdf.constData());
}

// Checks the port list: names mapped by the INI file, names with their default device, and the one
// selected. Whether a default device is present depends on the machine, so those lines are matched
// only up to that point or with a wildcard over it.
void TestCli::ports()
{
    CliFolder folder;
    // COM3 is mapped to a path in the test's folder where nothing exists, so "not present" is
    // certain on any machine.
    const QString ini = folder.Write(QStringLiteral("mvq40-setup.INI"),
                                     "[Ports]\r\nCOM3=" + folder.Path(QStringLiteral("gone")).toUtf8() + "\r\n");
    const CliRun run = folder.Run({"--ini", ini, "ports"});
    QCOMPARE(run.Status, 0);
    const QStringList lines = Lines(run.Out);
    QVERIFY2(lines.contains(QStringLiteral("COM3  %1  ([Ports] of the INI file, not present)")
                                .arg(folder.Path(QStringLiteral("gone")))),
             run.Out);
    QVERIFY2(lines.filter(QRegularExpression("^COM1  /dev/ttyS0  \\(default, ")).size() == 1, run.Out);

    const QJsonObject json = Json(folder.Run({"--ini", ini, "--json", "ports"}).Out);
    const QJsonArray names = json.value(QStringLiteral("names")).toArray();
    // The names run from COM1 to COM9, so the index is the number less one: names[2] is COM3, and
    // in the loop below k == 1 is COM2.
    QCOMPARE(names.size(), 9);
    QCOMPARE(names[2].toObject().value(QStringLiteral("device")).toString(), folder.Path(QStringLiteral("gone")));
    QCOMPARE(names[2].toObject().value(QStringLiteral("mapped")).toBool(), true);
    // Without CommPort the INI file selects COM2, as the window does.
    QVERIFY2(lines.filter(QRegularExpression("^COM2  /dev/ttyS1  \\(default, .*\\)  selected by CommPort$")).size() ==
                 1,
             run.Out);
    QCOMPARE(lines.filter(QStringLiteral("selected by CommPort")).size(), 1);
    for (int k = 0; k < 9; ++k)
        QCOMPARE(names[k].toObject().value(QStringLiteral("selected")).toBool(), k == 1);
    // The name is written in lower case in this INI file and must still select COM7.
    const QString com7 = folder.Write(QStringLiteral("com7.INI"), "[Setup]\r\nCommPort=com7\r\n");
    QVERIFY(Lines(folder.Run({"--ini", com7, "ports"}).Out)
                .filter(QRegularExpression("^COM7  .*  selected by CommPort$"))
                .size() == 1);
    // Which ports are present differs between machines, so just the type of this entry is checked.
    QVERIFY(json.value(QStringLiteral("present")).isArray());
}

namespace
{

// An INI file that maps COM4 to the device and selects it.
QString MappedIni(const CliFolder& folder, const QString& device)
{
    // The file name is fixed, so a second call for the same folder replaces the first mapping.
    // Write() returns the full path, which is what the tests pass after --ini.
    return folder.Write(QStringLiteral("mvq40-setup.INI"),
                        "[Ports]\r\nCOM4=" + device.toUtf8() + "\r\n[Setup]\r\nCommPort=COM4\r\n");
}

// Despite the name this returns an option for the simulated unit, the one that loads the demo file
// into its memory at the start, and not a device path.
QString DemoDevice()
{
    return QStringLiteral("--load=") + QStringLiteral(MVQ_DEMO_DEVICE);
}

// A unit holding the demo's settings that dumps its memory when it stops,
// the INI file that maps it, and a project file one setting away from it.
// What write prints for the demo unit's changed file: the setting it
// changes on the device, then the outcome.
QString WrittenOver(const QString& file)
{
    // One arg() call fills both places marked %1. The two times must agree with the demo file (1
    // Min.) and with the choice that DemoUnit puts into Changed (10 Min.).
    return QStringLiteral("Relay 1 / Timer / Hold: 1 Min. (device) -> 10 Min. (%1)\n"
                          "%1 is written to the device and verified\n")
        .arg(file);
}

// The order of the members is the order in which they are made, whatever the initialiser list
// says, and it matters here: Ini needs the device path of the running Unit, and File needs the
// bytes in Changed. Move a member only with these uses in mind.
struct DemoUnit {
    // Starts the unit first; SimProcess waits there until the unit has printed its device path or
    // five seconds have passed. The parameter `folder` is used throughout, not the member Folder,
    // which is set last. Extra options go after the load and dump options.
    explicit DemoUnit(const CliFolder& folder, const QStringList& options = {})
        : Unit(QStringList{DemoDevice(), QStringLiteral("--dump=") + folder.Path(QStringLiteral("memory.DHX"))} +
               options),
          Ini(MappedIni(folder, Unit.Device)),
          Changed(ProjectFileContent(WithChoice(DemoImage(), Rel1TimeHold, u"10 Min."))),
          File(folder.Write(QStringLiteral("changed.DHX"), Changed)), Folder(folder)
    {
    }
    // The device's memory as a project file, once the unit has stopped.
    QByteArray Memory()
    {
        // The dump is written when the unit ends, so it has to be stopped before the file is read.
        // Stop() returns at once for a unit that is no longer running, so a second call gives the
        // same bytes. A unit that wrote no dump gives an empty result.
        Unit.Stop();
        return Folder.Read(QStringLiteral("memory.DHX"));
    }
    // Its destructor stops the unit too, so a test that fails halfway leaves no process running.
    SimProcess Unit;
    QString Ini;
    QByteArray Changed;
    QString File;
    // A reference, not a copy: the CliFolder must be declared before the DemoUnit in a test, so
    // that it outlives it.
    const CliFolder& Folder;
};

} // namespace

// Reaches one unit in three ways and checks how the port is named each time: a COM name is
// followed by its device, and a path given directly stands in both places. The unit serves the
// runs one after the other, each opening the port afresh.
void TestCli::identify()
{
    CliFolder folder;
    SimProcess unit({DemoDevice()});
    QVERIFY(!unit.Device.isEmpty());
    const QString ini = MappedIni(folder, unit.Device);
    // The INI's CommPort, a COM name through [Ports], a device path.
    const QList<QPair<QStringList, QString>> cases = {
        {{"--ini", ini, "identify"}, QStringLiteral("COM4 (%1)").arg(unit.Device)},
        {{"--ini", ini, "--port", "com4", "identify"}, QStringLiteral("COM4 (%1)").arg(unit.Device)},
        {{"--ini", ini, "--port", unit.Device, "identify"}, QStringLiteral("%1 (%1)").arg(unit.Device)},
    };
    for (const auto& [arguments, where] : cases) {
        const CliRun run = folder.Run(arguments);
        QCOMPARE(run.Status, 0);
        // Version 1 is what the unit reports when it is given no --target-version; linkFailures()
        // uses 2 for the refusal.
        QCOMPARE(QString::fromUtf8(run.Out), QStringLiteral("ZQT52 software version 1 on %1\n").arg(where));
        // Standard error is no terminal here: no progress.
        QCOMPARE(run.Err, QByteArray());
    }
    const QJsonObject json = Json(folder.Run({"--ini", ini, "--json", "identify"}).Out);
    QCOMPARE(json.value(QStringLiteral("version")).toInt(), 1);
    QCOMPARE(json.value(QStringLiteral("port")).toString(), QStringLiteral("COM4"));
}

void TestCli::historyFromTheFirstCommand()
{
    // A new user account: no per-user folder yet, nor the folders above
    // it. The first command makes it as the window's first start does
    // (for the user alone), and its record is kept there.
    CliFolder folder;
    SimProcess unit({DemoDevice()});
    const QString data = folder.Path(QStringLiteral("home/.local/share"));
    const QStringList environment{QStringLiteral("XDG_DATA_HOME=") + data};
    const CliRun read = folder.Run({"--port", unit.Device, "read"}, environment);
    QVERIFY2(read.Status == 0, read.Err);
    QVERIFY2(!read.Err.contains("history"), read.Err);
    const QFileInfo made(data + QStringLiteral("/mvq40-setup"));
    QVERIFY(made.isDir());
    QCOMPARE(int(made.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther)), 0);
    const CliRun history = folder.Run({"history"}, environment);
    QVERIFY2(history.Status == 0, history.Err);
    const QStringList records = Lines(history.Out).filter(QStringLiteral(" read "));
    QVERIFY2(records.size() == 1, history.Out);
    QVERIFY2(records[0].contains(unit.Device), history.Out);
}

// Each row is a way for the link to fail, with the message in two forms: as the window's box has
// it, with CR LF and trailing blanks, and as a terminal shows it, with plain line ends and the
// blanks at the end removed.
void TestCli::linkFailures_data()
{
    QTest::addColumn<QStringList>("unitOptions"); // empty: no unit at all
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("ini");    // %1: the unit's device
    QTest::addColumn<QString>("window"); // the window's box text
    QTest::addColumn<QString>("shown");  // the same on a terminal
    // %1 is filled with the device path once the unit runs. Rows without a unit bring an INI text
    // without %1.
    const QString mapped = QStringLiteral("[Ports]\r\nCOM1=%1\r\n[Setup]\r\nCommPort=COM1\r\n");
    const QString notPressed = QStringLiteral("No responce from target\r\n\r\nOr the target button was not pressed   ");
    // A failed write speaks of the button being released where a failed read says that it was not
    // pressed, so the command decides which of the two texts a silent unit leads to.
    const QString released = QStringLiteral("No responce from target\r\n\r\nOr the target button was released   ");
    QTest::newRow("missing port") << QStringList{} << "read"
                                  << "[Ports]\r\nCOM1=/dev/mvq40-no-such-port\r\n[Setup]\r\nCommPort=COM1\r\n"
                                  << "Can't find COM1 port"
                                  << "Can't find COM1 port";
    // LPT1 is no COM name, so nothing is selected; the COM2 default applies when CommPort is
    // absent, not when it is wrong.
    QTest::newRow("no port selected") << QStringList{} << "identify"
                                      << "[Setup]\r\nCommPort=LPT1\r\n"
                                      << "No port selected"
                                      << "No port selected";
    QTest::newRow("version 2") << QStringList{"--target-version=2"} << "identify" << mapped
                               << "Targets software version\r\nis not supported\r\n"
                               << "Targets software version\nis not supported";
    QTest::newRow("another unit") << QStringList{"--identify-reply=Q99"} << "read" << mapped
                                  << "Found unknown unit   \r\n"
                                  << "Found unknown unit";
    QTest::newRow("button never pressed") << QStringList{"--button-after=-1"} << "read" << mapped << notPressed
                                          << "No responce from target\n\nOr the target button was not pressed";
    // Blocks start at addresses 0x00, 0x08 and so on up to 0x78, as trace() counts them, so 0x40
    // is the start of the ninth of sixteen: part of the data has arrived by then.
    QTest::newRow("silent during read") << QStringList{"--silent-read-from=0x40"} << "read" << mapped << notPressed
                                        << "No responce from target\n\nOr the target button was not pressed";
    QTest::newRow("hang-up during read") << QStringList{"--hangup-after=5"} << "read" << mapped << notPressed
                                         << "No responce from target\n\nOr the target button was not pressed";
    QTest::newRow("silent during write") << QStringList{"--silent-write-from=0x40"} << "write" << mapped << released
                                         << "No responce from target\n\nOr the target button was released";
    // The device read as found and every block written, then the verify
    // gets no answer (the unit hangs up after the third of its blocks): no
    // success.
    QTest::newRow("silent during verify") << QStringList{"--hangup-after=40"} << "write" << mapped << released
                                          << "No responce from target\n\nOr the target button was released";
}

// Runs the failing command twice, in text and with --json, and expects status 2 from both. The
// text run shows the terminal form of the message with hints on what to check; the JSON run must
// give the window's text to the letter.
void TestCli::linkFailures()
{
    QFETCH(QStringList, unitOptions);
    QFETCH(QString, command);
    QFETCH(QString, ini);
    QFETCH(QString, window);
    QFETCH(QString, shown);
    CliFolder folder;
    // Each run has a unit of its own: one that hangs up is gone afterwards.
    std::unique_ptr<SimProcess> unit;
    // Starts a new unit if the row has options for one, writes the INI file for it and runs the
    // command. The INI file is written again on each call because a new unit gets its own device
    // path. Assigning to `unit` ends the previous one.
    const auto runWith = [&](QStringList extra) {
        QString text = ini;
        if (!unitOptions.isEmpty()) {
            unit = std::make_unique<SimProcess>(QStringList{DemoDevice()} + unitOptions);
            text = ini.arg(unit->Device);
        }
        // Extra options come first and the command last, so the operand of write can simply be
        // appended.
        QStringList arguments =
            extra + QStringList{"--ini", folder.Write(QStringLiteral("mvq40-setup.INI"), text.toUtf8()), command};
        if (command == QLatin1String("write"))
            arguments << QStringLiteral(MVQ_DEMO_DEVICE);
        return folder.Run(arguments);
    };
    const QString backup = folder.Path(QStringLiteral("backup.DHX"));
    // Only read is given -o. The file is checked for below, since a read that breaks off must not
    // leave a partial backup.
    const CliRun run = runWith(command == QLatin1String("read") ? QStringList{"-o", backup} : QStringList{});
    QCOMPARE(run.Status, 2);
    // A write that fails after its as-found read has listed what it was to
    // change, and tells no outcome there.
    if (command == QLatin1String("write"))
        QVERIFY2(!run.Out.contains("is written"), run.Out);
    else
        QCOMPARE(run.Out, QByteArray());
    // The newline after the message is part of the check: the message has to end there, without
    // the window's trailing blanks, even if hints follow.
    QVERIFY2(QString::fromUtf8(run.Err).startsWith(QStringLiteral("mvq40-cli: ") + shown + u'\n'), run.Err);
    QVERIFY(!QFile::exists(backup));
    // A port that cannot be opened: the help of the window's details too.
    if (window.startsWith(QLatin1String("Can't")))
        QVERIFY2(run.Err.contains("\nCOM1 stands for /dev/mvq40-no-such-port: its line in the section [Ports]"),
                 run.Err);
    // A unit that did not answer: how it was asked, and what to check, as
    // the window's details say it.
    const bool silent = window.startsWith(QLatin1String("No responce"));
    // The two texts for a silent unit both start with "No responce", so one test covers the rows
    // for read and for write. The hints name the device behind COM1, because the message itself
    // does not.
    if (silent)
        for (const char* part : {"\nCOM1 stands for ", " did not answer.\n", "\nCheck that:\n"})
            QVERIFY2(run.Err.contains(part), run.Err);
    // The window's exact text in the JSON document.
    const CliRun json = runWith({"--json"});
    QCOMPARE(json.Status, 2);
    // Programs that read the JSON get the CR LF and trailing blanks unchanged, so this compares
    // with `window` and not with `shown`.
    QCOMPARE(Json(json.Out).value(QStringLiteral("error")).toString(), window);
    if (silent)
        QVERIFY2(
            Json(json.Out).value(QStringLiteral("details")).toString().contains(QStringLiteral(" did not answer.")),
            json.Out);
}

void TestCli::readSavesAsTheWindow()
{
    CliFolder folder;
    SimProcess unit({DemoDevice()});
    const QString ini = MappedIni(folder, unit.Device);
    const QString backup = folder.Path(QStringLiteral("backup.DHX"));
    const CliRun run = folder.Run({"--ini", ini, "read", "-o", backup});
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Err, QByteArray());
    // The settings, as show gives them for the file the device was loaded from.
    QCOMPARE(run.Out, folder.Run({"show", QStringLiteral(MVQ_DEMO_DEVICE)}).Out);

    // The window reads the same device and saves it.
    TestFolder window;
    window.WriteIni("[Ports]\r\nCOM3=" + unit.Device.toUtf8() + "\r\n[Setup]\r\nCommPort=COM3\r\n");
    auto w = window.Open();
    window.Dialogs->Boxes.clear();
    WindowProbe::ButtonReadClick(*w);
    QCOMPARE(window.Dialogs->Texts(), QStringList{QStringLiteral("All data is read from Target   \r\n")});
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(window.Dialogs->Texts().last(), QStringLiteral("All data is written to disk.\r\n"));
    const QByteArray saved = TestFolder::ReadFile(window.Dir() + QStringLiteral("0001.DHX"));
    QVERIFY(!saved.isEmpty());
    QCOMPARE(folder.Read(QStringLiteral("backup.DHX")), saved);
}

// The good case of write: the change is listed, the outcome told, and the unit's memory compared
// with the file, so success does not rest on the command's word alone.
void TestCli::writeVerified()
{
    CliFolder folder;
    DemoUnit unit(folder);
    const CliRun run = folder.Run({"--ini", unit.Ini, "write", unit.File});
    // Status 0 although a setting was changed: for write, the differences to the device's old
    // settings are no failure.
    QCOMPARE(run.Status, 0);
    QCOMPARE(QString::fromUtf8(run.Out), WrittenOver(unit.File));
    QCOMPARE(run.Err, QByteArray());
    // The unit's memory, dumped as a project file, is the file.
    QCOMPARE(unit.Memory(), unit.Changed);
}

// The unit is told to change word 13, so what is read back differs from what was sent. Write must
// then report status 3 and name the setting, and in JSON the raw word.
void TestCli::writeVerifyErrors()
{
    CliFolder folder;
    // Word 13 is Relay 1's reaction timer.
    SimProcess unit({DemoDevice(), QStringLiteral("--change-word=13")});
    const QString ini = MappedIni(folder, unit.Device);
    const QString file = folder.Write(QStringLiteral("demo.DHX"), DemoFile());
    const CliRun run = folder.Run({"--ini", ini, "write", file});
    QCOMPARE(run.Status, 3);
    const QStringList lines = Lines(run.Err);
    QCOMPARE(lines.value(0), QStringLiteral("mvq40-cli: Found 1 errors verifying data in target"));
    // One heading and one wrong setting make two lines. The settings already equalled the
    // device's, so there is no list of changes to expect.
    QCOMPARE(lines.size(), 2);
    // The value read back is the unit's own affair, so the line is checked at its start and its
    // end and not in between.
    QVERIFY2(lines.value(1).startsWith(QStringLiteral("Relay 1 / Timer / Reaction: 0.1 Sec. (written) -> ")) &&
                 lines.value(1).endsWith(QStringLiteral(" (device)")),
             run.Err);

    const QJsonObject json = Json(folder.Run({"--ini", ini, "--json", "write", file}).Out);
    QCOMPARE(json.value(QStringLiteral("verifyErrors")).toInt(), 1);
    // The two flags are separate: the blocks were sent, so written is true, while the verify found
    // a difference, so verified is false.
    QCOMPARE(json.value(QStringLiteral("written")).toBool(), true);
    QCOMPARE(json.value(QStringLiteral("verified")).toBool(), false);
    const QJsonArray wrong = json.value(QStringLiteral("wrongWords")).toArray();
    QCOMPARE(wrong.size(), 1);
    QCOMPARE(wrong[0].toObject().value(QStringLiteral("word")).toInt(), 13);
    // The words as four upper-case digits, as the unit writes them.
    QCOMPARE(wrong[0].toObject().value(QStringLiteral("written")).toString(),
             QStringLiteral("%1").arg(DemoImage()[13], 4, 16, QLatin1Char('0')).toUpper());
    // The value itself is not fixed by the test; it must have the four-digit form and must differ
    // from the word written.
    const QString readBack = wrong[0].toObject().value(QStringLiteral("readBack")).toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{4}$")).match(readBack).hasMatch(), qPrintable(readBack));
    QVERIFY(readBack != wrong[0].toObject().value(QStringLiteral("written")).toString());
}

// A file that can be parsed but holds a value outside a setting's choices must be refused with
// status 1, with the setting and the raw word named, and the device left as it was.
void TestCli::writeRefusesInvalid()
{
    CliFolder folder;
    const QString dump = folder.Path(QStringLiteral("memory.DHX"));
    SimProcess unit({DemoDevice(), QStringLiteral("--dump=") + dump});
    const QString ini = MappedIni(folder, unit.Device);
    ImageWords image = DemoImage();
    image[14] = 0x05DC; // no choice of the hold timer
    const QString file = folder.Write(QStringLiteral("bad.DHX"), ProjectFileContent(image));
    const CliRun run = folder.Run({"--ini", ini, "write", file});
    QCOMPARE(run.Status, 1);
    QCOMPARE(Lines(run.Err),
             (QStringList{QStringLiteral("mvq40-cli: Error in settings of %1, nothing is written:").arg(file),
                          QStringLiteral("Relay 1 / Timer / Hold: out of range (0x05DC)")}));
    // The dump appears when the unit stops, so this has to come before the file is read.
    unit.Stop();
    // The unit was loaded from the demo file, so a dump equal to that file shows that no word was
    // changed.
    QCOMPARE(folder.Read(QStringLiteral("memory.DHX")), DemoFile());
}

// Verify prints the file's value first and the device's second; diff keeps the order of its
// operands, and the word "device" may stand on either side. Both use status 3 for a difference and
// 0 for none.
void TestCli::verifyAndDiffDevice()
{
    CliFolder folder;
    SimProcess unit({DemoDevice()});
    const QString ini = MappedIni(folder, unit.Device);
    const QString same = folder.Write(QStringLiteral("same.DHX"), DemoFile());
    const QString other =
        folder.Write(QStringLiteral("other.DHX"), ProjectFileContent(WithChoice(DemoImage(), VoltMin, u"-5 %")));

    const CliRun equal = folder.Run({"--ini", ini, "verify", same});
    QCOMPARE(equal.Status, 0);
    QCOMPARE(
        QString::fromUtf8(equal.Out),
        QStringLiteral("%1 and the device on COM4 (%2) hold the same settings: verified\n").arg(same, unit.Device));
    const CliRun differs = folder.Run({"--ini", ini, "verify", other});
    QCOMPARE(differs.Status, 3);
    QCOMPARE(Lines(differs.Out),
             QStringList{QStringLiteral("Master / Voltage / Min. limit: -5 % (%1) -> -10 % (device)").arg(other)});

    const CliRun diff = folder.Run({"--ini", ini, "diff", "device", other});
    QCOMPARE(diff.Status, 3);
    QCOMPARE(Lines(diff.Out),
             QStringList{QStringLiteral("Master / Voltage / Min. limit: -10 % (device) -> -5 % (%1)").arg(other)});
    // The file is the first operand here and the second in the run above, so both positions of
    // "device" are covered.
    QCOMPARE(folder.Run({"--ini", ini, "diff", same, "device"}).Status, 0);
}

// Records a read and counts the requests and replies in the trace by their marks: > for sent, <
// for received and ! for a note. Then the trace goes to standard error, is appended to an existing
// file, and is aimed at a path that cannot be opened.
void TestCli::trace()
{
    CliFolder folder;
    SimProcess unit({DemoDevice()});
    const QString ini = MappedIni(folder, unit.Device);
    const QString tracePath = folder.Path(QStringLiteral("line.trace"));
    QCOMPARE(folder.Run({"--ini", ini, "--trace", tracePath, "read"}).Status, 0);
    const QStringList records = Lines(folder.Read(QStringLiteral("line.trace")));
    // Each record is a time with three decimals, a mark and the text. The pattern allows leading
    // blanks, which the next check ties to a fixed width.
    const QRegularExpression format(QStringLiteral("^ *\\d+\\.\\d{3} [<>!] "));
    for (const QString& record : records) {
        QVERIFY2(format.match(record).hasMatch(), qPrintable(record));
        // The whole seconds are padded to six characters, so the point stands at index 6: five
        // blanks and a digit for times under ten seconds. The columns stay aligned as the time
        // grows.
        QCOMPARE(record.indexOf(u'.'), 6);
    }
    const auto count = [&records](const QString& pattern) {
        return records.filter(QRegularExpression(pattern)).size();
    };
    // One identification sends two "s" requests. The run with "--trace -" below finds the same
    // two, and closeSignals() relies on it when it counts to the third.
    QCOMPARE(count(QStringLiteral(" > s")), 2);
    // The first digit runs from 0 to 7 and the second is 0 or 8, which gives 8 * 2 = 16 start
    // addresses. With eight words each that is the whole image of 128 words, and each request has
    // its reply.
    QCOMPARE(count(QStringLiteral(" > r[0-7][08]08")), 16);
    QCOMPARE(count(QStringLiteral(" < R[0-7][08]08")), 16);
    QVERIFY(count(QStringLiteral(" < S15")) >= 1);
    QVERIFY(count(QStringLiteral(" ! mvq40-cli read on COM4 ")) == 1);

    // "-": the same records on standard error, a second run appended to the file.
    const CliRun toStderr = folder.Run({"--ini", ini, "--trace", "-", "identify"});
    QCOMPARE(toStderr.Status, 0);
    QVERIFY(Lines(toStderr.Err).filter(QRegularExpression(QStringLiteral("^ *\\d+\\.\\d{3} > s"))).size() == 2);
    QCOMPARE(folder.Run({"--ini", ini, "--trace", tracePath, "identify"}).Status, 0);
    // More records than before shows that the second run was added to the file; a file begun anew
    // would hold just the shorter identification.
    QVERIFY(Lines(folder.Read(QStringLiteral("line.trace"))).size() > records.size());

    // A trace that cannot be written: a bad argument, nothing sent.
    const CliRun nowhere = folder.Run({"--ini", ini, "--trace", folder.Path(QStringLiteral("no/such/t")), "read"});
    QCOMPARE(nowhere.Status, 1);
    QVERIFY2(nowhere.Err.startsWith("mvq40-cli: Error opening the trace"), nowhere.Err);
}

void TestCli::progressOnTerminal()
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script(1) is not installed: no terminal to run the command on");
    CliFolder folder;
    SimProcess unit({DemoDevice()});
    const QString ini = MappedIni(folder, unit.Device);
    // Standard error on a terminal of its own, standard output to a file.
    const QString out = folder.Path(QStringLiteral("out.txt"));
    QProcess terminal;
    terminal.start(QStringLiteral("script"),
                   {"-qec", QStringLiteral("'%1' --ini '%2' read > '%3'").arg(QStringLiteral(MVQ40_CLI), ini, out),
                    folder.Path(QStringLiteral("typescript"))});
    QVERIFY(terminal.waitForFinished(30000));
    QCOMPARE(terminal.exitCode(), 0);
    const QString shown = QString::fromUtf8(terminal.readAllStandardOutput());
    for (const char* text : {"Opening port", "ZQT52", "Reading 6 %", "Reading 100 %"})
        QVERIFY2(shown.contains(QLatin1String(text)), qPrintable(shown));
    // The settings alone on standard output.
    QCOMPARE(folder.Read(QStringLiteral("out.txt")), folder.Run({"show", QStringLiteral(MVQ_DEMO_DEVICE)}).Out);
}

namespace
{

// Lists a folder with its hidden and special entries. QDir leaves out pipes, sockets and device
// nodes without the System flag, and dot files without Hidden, so a left-over temporary file could
// go unseen. Sorting makes two lists comparable with ==.
QStringList EntriesOf(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The demo's image with one word as erased memory has it. The word number is an address in the
// image, from 0 to 127, and is not checked.
ImageWords WithWordErased(int word)
{
    ImageWords image = DemoImage();
    image[size_t(word)] = ErasedWord;
    return image;
}

// The child's descriptor `fd` made the write end of a pipe whose reader is
// gone.
std::function<void()> ClosedPipeOn(int fd)
{
    // This runs in the child between fork and exec, so it keeps to plain system calls, and _exit
    // leaves without running the parent's exit handlers. Status 120 is expected by no row, so a
    // failed set-up shows as such. `fd` is captured by value because the function has returned by
    // the time the lambda runs.
    return [fd] {
        int ends[2];
        if (::pipe(ends) != 0)
            ::_exit(120);
        ::close(ends[0]);
        ::dup2(ends[1], fd);
    };
}

// The child's descriptor `fd` made the device node `full` (a disk that is
// always full), opened for writing.
std::function<void()> FullDeviceOn(const QByteArray& full, int fd)
{
    return [full, fd] {
        const int node = ::open(full.constData(), O_WRONLY);
        if (node < 0)
            ::_exit(121);
        ::dup2(node, fd);
    };
}

} // namespace

void TestCli::oddTargets()
{
    // Every file the command line writes, onto every kind of entry that is
    // not a regular file, named directly or through a link: refused with a
    // clear message, at once, the entry left as it was and nothing beside it.
    CliFolder folder;
    // One unit serves the whole loop: three commands, five kinds and two ways of naming make 30
    // runs. The runs are to be refused, so its memory stays the same throughout.
    SimProcess unit({DemoDevice()});
    const QString ini = MappedIni(folder, unit.Device);
    const QString odd = folder.Path(QStringLiteral("odd"));
    QDir().mkpath(odd);
    const struct Command {
        const char* Name;
        QStringList Arguments; // %1: the target
    } commands[] = {
        {"read -o", {"--ini", ini, "read", "-o", "%1"}},
        {"--trace", {"--ini", ini, "--trace", "%1", "identify"}},
        {"--trace of write", {"--ini", ini, "--trace", "%1", "write", QStringLiteral(MVQ_DEMO_DEVICE)}},
    };
    int n = 0;
    for (const Command& command : commands) {
        for (const QString& kind : OddKinds()) {
            for (const bool throughLink : {false, true}) {
                const QString what = QStringLiteral("%1 onto a %2%3")
                                         .arg(QLatin1String(command.Name), kind,
                                              throughLink ? QStringLiteral(" through a link") : QString());
                // Each case has a folder of its own, numbered 1 to 30, so the check for stray
                // files sees just what that run left.
                const QString dir = odd + QStringLiteral("/%1").arg(++n);
                QDir().mkpath(dir);
                // The entry lives until the end of this pass, when its destructor closes the
                // reader or the socket. The entry on disk goes with the test's folder.
                const OddEntry target(kind, QFile::encodeName(dir + QStringLiteral("/target")));
                QVERIFY2(target.Made, qPrintable(what));
                QString named = dir + QStringLiteral("/target");
                if (throughLink) {
                    named = dir + QStringLiteral("/link");
                    // The link holds the bare name "target", which is resolved from the link's own
                    // folder.
                    QVERIFY(QFile::link(QStringLiteral("target"), named));
                }
                // Taken after the entry and the link were made and before the command runs, so any
                // difference afterwards is the command's doing.
                const QStringList entries = EntriesOf(dir);
                QStringList arguments = command.Arguments;
                arguments.replaceInStrings(QStringLiteral("%1"), named);
                // Opening a pipe without a reader for writing blocks until one comes. A command
                // that tried it would be killed after these 20 seconds and give status -1.
                const CliRun run = folder.Run(arguments, {}, 20000);
                QVERIFY2(run.Status == 1, qPrintable(what + QStringLiteral(": status %1").arg(run.Status)));
                QVERIFY2(run.Err.contains("not a regular file"), qPrintable(what + u' ' + QString::fromUtf8(run.Err)));
                // The message must name the path as it was given, the link and not what it points
                // to.
                QVERIFY2(run.Err.contains(QFile::encodeName(named)), qPrintable(what));
                QVERIFY2(target.Unchanged(), qPrintable(what));
                // Saving by renaming a new file over the name would replace the link itself; it
                // must still be a link.
                QVERIFY2(QFileInfo(named).isSymLink() == throughLink, qPrintable(what));
                QVERIFY2(EntriesOf(dir) == entries, qPrintable(what + u' ' + EntriesOf(dir).join(u' ')));
            }
        }
    }
}

void TestCli::longestName()
{
    // A name of the system's limit, 255 bytes: the temporary file beside it
    // must fit too.
    CliFolder folder;
    // The unit keeps the demo's settings, so both passes must produce the demo file's bytes.
    SimProcess unit({DemoDevice()});
    const QString ini = MappedIni(folder, unit.Device);
    const QString name = QString(251, u'n') + QStringLiteral(".DHX");
    // The name is 251 letters and the four characters of ".DHX". The limit counts bytes, and as
    // the letters are ASCII the two counts agree.
    QCOMPARE(name.toUtf8().size(), 255);
    for (int pass = 0; pass < 2; ++pass) { // a new file, then one replaced
        const CliRun run = folder.Run({"--ini", ini, "read", "-o", folder.Path(name)});
        QVERIFY2(run.Status == 0, run.Err);
        QCOMPARE(folder.Read(name), DemoFile());
    }
    // Exactly one entry with the long name may remain after both passes, so no temporary file
    // named after it is left.
    QCOMPARE(EntriesOf(folder.Temp.path()).filter(QStringLiteral("nnnn")), QStringList{name});
}

// Each row names a command, a signal and the moment to send it, given as the count-th request of a
// kind seen by the unit. `held` says what must follow: a write that has begun is finished first,
// and anything else ends at once.
void TestCli::closeSignals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("request"); // the moment: the unit's request
    QTest::addColumn<int>("count");       // ... the count-th of them
    QTest::addColumn<bool>("held");       // the command waits for its end
    const QString write = QStringLiteral("^w");
    const QString read = QStringLiteral("^r");
    QTest::newRow("write, SIGTERM in the write pass") << "write" << SIGTERM << write << 3 << true;
    QTest::newRow("write, SIGHUP in the write pass") << "write" << SIGHUP << write << 9 << true;
    // The verify's second block: after the as-found read's blocks.
    QTest::newRow("write, SIGINT in the verify pass") << "write" << SIGINT << read << Wire::BlockCount + 2 << true;
    // The write's identification, after the two of the as-found read.
    QTest::newRow("write, SIGTERM at the identification") << "write" << SIGTERM << "^s" << 3 << true;
    // Before the write, nothing waits: the command ends, nothing is written.
    QTest::newRow("write, SIGTERM in the as-found read") << "write" << SIGTERM << read << 3 << false;
    QTest::newRow("read, SIGTERM") << "read" << SIGTERM << read << 3 << false;
    QTest::newRow("read, SIGINT") << "read" << SIGINT << read << 12 << false;
    QTest::newRow("verify, SIGHUP") << "verify" << SIGHUP << read << 5 << false;
    QTest::newRow("diff device, SIGTERM") << "diff" << SIGTERM << read << 5 << false;
    QTest::newRow("identify, SIGTERM") << "identify" << SIGTERM << "^s" << 1 << false;
}

// Starts a command, waits until the unit's log shows the chosen request, sends the signal and then
// looks at the status, the messages, the unit's memory and the files. Going by the log instead of
// a delay puts the signal at the same step on slow and fast machines.
void TestCli::closeSignals()
{
    QFETCH(QString, command);
    QFETCH(int, signal);
    QFETCH(QString, request);
    QFETCH(int, count);
    QFETCH(bool, held);
    CliFolder folder;
    // The button is pressed late for an identification to be caught.
    QStringList unitOptions{QStringLiteral("--verbose")};
    if (request == QLatin1String("^s"))
        unitOptions << QStringLiteral("--button-after=300");
    // The unit must run with --verbose, since AwaitRequests() and Requests() count lines of the
    // log it writes.
    DemoUnit demo(folder, unitOptions);
    SimProcess& unit = demo.Unit;
    const QString& ini = demo.Ini;
    const QString& file = demo.File;
    const QString backup = folder.Path(QStringLiteral("backup.DHX"));
    QStringList arguments{"--ini", ini};
    if (command == QLatin1String("write"))
        arguments << "write" << file;
    else if (command == QLatin1String("read"))
        arguments << "read"
                  << "-o" << backup;
    else if (command == QLatin1String("verify"))
        arguments << "verify" << file;
    else if (command == QLatin1String("diff"))
        arguments << "diff"
                  << "device" << file;
    else
        arguments << "identify";
    // Taken once the INI file and the changed project exist and before the unit has written its
    // dump, so memory.DHX is the one addition to expect later.
    const QStringList before = EntriesOf(folder.Temp.path());

    QProcess cli;
    folder.Start(cli, arguments);
    // Waits up to 20 seconds, and gives up sooner if the unit ends. If the request does not come,
    // the test stops before any signal is sent.
    QVERIFY(unit.AwaitRequests(QRegularExpression(request), count));
    QCOMPARE(::kill(pid_t(cli.processId()), signal), 0);
    const CliRun run = CliFolder::Finished(cli);
    // Stopping the unit also collects the rest of its log, so this has to come before the requests
    // are counted below.
    const QByteArray memory = demo.Memory();
    if (held) {
        // Held: the write and its verify ran to their end, the result was
        // told, then the signal.
        QCOMPARE(run.Status, 0);
        QCOMPARE(QString::fromUtf8(run.Out), WrittenOver(file));
        QCOMPARE(QString::fromUtf8(run.Err),
                 QStringLiteral("mvq40-cli: %1 came during the write; the write and its verify were finished first\n")
                     .arg(QLatin1String(signal == SIGTERM  ? "SIGTERM"
                                        : signal == SIGHUP ? "SIGHUP"
                                                           : "SIGINT")));
        QCOMPARE(memory, demo.Changed);
        // The as-found read, and the verify.
        QCOMPARE(unit.Requests(QRegularExpression(QStringLiteral("^r"))), 2 * Wire::BlockCount);
    } else {
        // Ended at once by the signal itself: no more blocks asked, no file.
        QCOMPARE(run.Status, -2);
        QCOMPARE(run.Signal, signal);
        // One request more than awaited is allowed, because the command may send it between the
        // moment the log is read and the arrival of the signal.
        QVERIFY2(unit.Requests(QRegularExpression(request)) <= count + 1, unit.Log);
        QStringList expected = before + QStringList{QStringLiteral("memory.DHX")};
        expected.sort();
        // The dump is the one new file: no backup from the interrupted read and no temporary file
        // beside it.
        QCOMPARE(EntriesOf(folder.Temp.path()), expected);
        QCOMPARE(memory, DemoFile());
        // Even for a write stopped during its first read, not a single block was sent to be
        // written.
        QCOMPARE(unit.Requests(QRegularExpression(QStringLiteral("^w"))), 0);
    }
}

void TestCli::signalsIgnoredByTheStarter_data()
{
    QTest::addColumn<int>("signal");
    // nohup: the terminal that closes must not end the command.
    QTest::newRow("SIGHUP under nohup") << SIGHUP;
    // A job a script puts in the background without job control.
    QTest::newRow("SIGINT of a background job") << SIGINT;
}

void TestCli::signalsIgnoredByTheStarter()
{
    // A signal the starter ignores stays ignored: the read runs to its end
    // and saves its file.
    QFETCH(int, signal);
    CliFolder folder;
    DemoUnit demo(folder, {QStringLiteral("--verbose")});
    const QString backup = folder.Path(QStringLiteral("backup.DHX"));
    QProcess cli;
    folder.Start(cli, {"--ini", demo.Ini, "read", "-o", backup}, [signal] { std::signal(signal, SIG_IGN); });
    QVERIFY(demo.Unit.AwaitRequests(QRegularExpression(QStringLiteral("^r")), 3));
    QCOMPARE(::kill(pid_t(cli.processId()), signal), 0);
    const CliRun run = CliFolder::Finished(cli);
    QVERIFY2(run.Status == 0, run.Err);
    demo.Unit.Stop();
    QCOMPARE(demo.Unit.Requests(QRegularExpression(QStringLiteral("^r"))), Wire::BlockCount);
    QCOMPARE(folder.Read(QStringLiteral("backup.DHX")).isEmpty(), false);
}

void TestCli::failingOutputs_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("stderrFails"); // else standard output
    QTest::addColumn<bool>("full");        // a full disk's device node, else a pipe without reader
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // on standard error
    const QString pipe = QStringLiteral("mvq40-cli: Error writing the standard output: Broken pipe");
    const QString full = QStringLiteral("mvq40-cli: Error writing the standard output: No space left on device");
    QTest::newRow("show, closed pipe") << "show" << false << false << 1 << pipe;
    QTest::newRow("show, full") << "show" << false << true << 1 << full;
    QTest::newRow("show --json, full") << "show --json" << false << true << 1 << full;
    // The differences were found, but the user did not get them: the failed
    // output is what the status tells.
    QTest::newRow("diff, full, with differences") << "diff" << false << true << 1 << full;
    QTest::newRow("read, closed pipe") << "read" << false << false << 1 << pipe;
    QTest::newRow("verify, full") << "verify" << false << true << 1 << full;
    QTest::newRow("write, closed pipe") << "write" << false << false << 1 << pipe;
    QTest::newRow("write --json, full") << "write --json" << false << true << 1 << full;
    QTest::newRow("write, trace on a closed pipe") << "write --trace -" << true << false << 1 << QString();
    QTest::newRow("write, trace on a full standard error") << "write --trace -" << true << true << 1 << QString();
}

void TestCli::failingOutputs()
{
    // A real pipe whose reader is gone and a full disk, as standard output or
    // as the trace: the transfer runs to its end, the output's failure is
    // told when the command is done, and the status says it.
    QFETCH(QString, command);
    QFETCH(bool, stderrFails);
    QFETCH(bool, full);
    QFETCH(int, status);
    QFETCH(QString, message);
    CliFolder folder;
    DemoUnit unit(folder);
    const QString& file = unit.File;
    QStringList words = command.split(u' ');
    const QString name = words.takeFirst();
    QStringList arguments = QStringList{"--ini", unit.Ini} + words + QStringList{name};
    if (name == QLatin1String("show") || name == QLatin1String("write"))
        arguments << file;
    else if (name == QLatin1String("verify"))
        arguments << QStringLiteral(MVQ_DEMO_DEVICE);
    else if (name == QLatin1String("diff"))
        arguments << file << QStringLiteral(MVQ_DEMO_DEVICE);
    const int fd = stderrFails ? STDERR_FILENO : STDOUT_FILENO;
    const QString node = full ? MakeFullDevice(folder.Temp.path()) : QString();
    if (full && node.isEmpty())
        QSKIP("device nodes cannot be made here (mknod needs CAP_MKNOD)");
    const CliRun run = folder.RunWith(arguments, full ? FullDeviceOn(QFile::encodeName(node), fd) : ClosedPipeOn(fd));
    const QByteArray memory = unit.Memory();
    QCOMPARE(run.Status, status);
    if (!message.isEmpty()) {
        QVERIFY2(Lines(run.Err).contains(message), run.Err);
        // The device's outcome, where standard output could not take it.
        if (name == QLatin1String("write") && !words.contains(QStringLiteral("--json")))
            QVERIFY2(Lines(run.Err).contains(
                         QStringLiteral("mvq40-cli: %1 is written to the device and verified").arg(file)),
                     run.Err);
    }
    if (name == QLatin1String("write"))
        QCOMPARE(memory, unit.Changed);
}

// The rows mark the edge of what counts as blank: an erased word 0 or 19 makes the device blank,
// while an erased word 20 is read and saved like any other value.
void TestCli::blankDevice_data()
{
    QTest::addColumn<QByteArray>("device"); // empty: erased
    QTest::addColumn<bool>("blank");
    QTest::newRow("erased") << QByteArray() << true;
    QTest::newRow("word 0 erased") << ProjectFileContent(WithWordErased(0)) << true;
    QTest::newRow("word 19 erased") << ProjectFileContent(WithWordErased(19)) << true;
    QTest::newRow("word 20 erased, kept as read") << ProjectFileContent(WithWordErased(20)) << false;
}

void TestCli::blankDevice()
{
    // The command line calls a device blank exactly when the window does.
    QFETCH(QByteArray, device);
    QFETCH(bool, blank);
    CliFolder folder;
    QStringList unitOptions;
    if (!device.isEmpty())
        unitOptions << QStringLiteral("--load=") + folder.Write(QStringLiteral("device.DHX"), device);
    SimProcess unit(unitOptions);
    const QString ini = MappedIni(folder, unit.Device);
    const QString backup = folder.Path(QStringLiteral("backup.DHX"));
    const CliRun read = folder.Run({"--ini", ini, "read", "-o", backup});
    QCOMPARE(read.Status, blank ? 4 : 0);
    QCOMPARE(QFile::exists(backup), !blank);
    if (blank) {
        QCOMPARE(read.Out, QByteArray());
        QCOMPARE(QString::fromUtf8(read.Err), QStringLiteral("mvq40-cli: The Target setup data is blank\n"));
        const QString file = folder.Write(QStringLiteral("demo.DHX"), DemoFile());
        QCOMPARE(folder.Run({"--ini", ini, "verify", file}).Status, 4);
        QCOMPARE(folder.Run({"--ini", ini, "diff", file, "device"}).Status, 4);
        const QJsonObject json = Json(folder.Run({"--ini", ini, "--json", "read"}).Out);
        QCOMPARE(json.value(QStringLiteral("status")).toInt(), 4);
        QCOMPARE(json.value(QStringLiteral("error")).toString(),
                 QStringLiteral("The Target setup data is blank   \r\n"));
    }

    // The window's Read of the same device.
    TestFolder window;
    window.WriteIni("[Ports]\r\nCOM3=" + unit.Device.toUtf8() + "\r\n[Setup]\r\nCommPort=COM3\r\n");
    auto w = window.Open();
    window.Dialogs->Boxes.clear();
    WindowProbe::ButtonReadClick(*w);
    QCOMPARE(window.Dialogs->Texts().value(0) == QStringLiteral("The Target setup data is blank   \r\n"), blank);
}

void TestCli::controlBytes()
{
    // ESC, BEL, CR and LF in a description and in a file name: shown as the
    // trace writes them on a terminal, escaped as JSON does in JSON.
    CliFolder folder;
    ImageWords image = DemoImage();
    // The length is given explicitly and counts the control bytes: A, ESC, the four characters
    // "[31m", B, BEL, CR, C, LF and D make 12.
    SetDescription(image, std::string_view("A\x1b[31mB\x07\rC\nD", 12));
    const QByteArray content = ProjectFileContent(image);
    const QString plain = folder.Write(QStringLiteral("plain.DHX"), content);
    const CliRun show = folder.Run({"show", plain});
    QCOMPARE(show.Status, 0);
    // The line feed in the description comes out as \x0A, so the description stays on one line and
    // the first line holds all of it.
    QCOMPARE(Lines(show.Out).value(0), QStringLiteral("Master / Desciption: \"A\\x1B[31mB\\x07\\x0DC\\x0AD\""));
    // LF is not looked for here, because the output's own line ends contain it.
    QVERIFY(!show.Out.contains('\x1b') && !show.Out.contains('\x07') && !show.Out.contains('\r'));
    const QJsonObject json = Json(folder.Run({"--json", "show", plain}).Out);
    QCOMPARE(Named(json.value(QStringLiteral("settings")).toArray(), QStringLiteral("Master / Desciption"))
                 .value(QStringLiteral("value"))
                 .toString(),
             QStringLiteral("\"A\x1b[31mB\x07\rC\nD\""));

    // A file name with ESC, through a shell that hands over its bytes.
    const QString odd = folder.Path(QStringLiteral("x\x1b]0;t\x07.DHX"));
    folder.Write(QStringLiteral("x\x1b]0;t\x07.DHX"), DemoFile());
    const CliRun diff = folder.Run({"diff", odd, plain});
    // The two files differ in their description, so the status is 3 and the output names both
    // sources, which is where the odd file name appears.
    QCOMPARE(diff.Status, 3);
    QVERIFY(!diff.Out.contains('\x1b') && !diff.Out.contains('\x07'));
    QVERIFY2(diff.Out.contains("x\\x1B]0;t\\x07.DHX"), diff.Out);
    // A further ESC at the end makes this a file that does not exist, which brings the name into
    // the error message on standard error.
    const CliRun missing = folder.Run({"show", odd + QStringLiteral("\x1b")});
    QCOMPARE(missing.Status, 1);
    QVERIFY(!missing.Err.contains('\x1b') && !missing.Err.contains('\x07'));
}

void TestCli::namesKeepMessagesWhole_data()
{
    // %1: a name whose new lines would forge a line of the program's own.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("file"); // put under that name first, unless empty
    QTest::newRow("a missing project file") << QStringList{"show", "%1"} << QByteArray();
    QTest::newRow("a file that is no project") << QStringList{"show", "%1"} << QByteArray("not a project\n");
    QTest::newRow("diff of a missing file") << QStringList{"diff", "%1", "%1"} << QByteArray();
    QTest::newRow("a PDF into a missing folder")
        << QStringList{"print", QStringLiteral(MVQ_DEMO_DEVICE), "-o", "%1/page.pdf"} << QByteArray();
    QTest::newRow("a missing INI file") << QStringList{"--ini", "%1", "show", QStringLiteral(MVQ_DEMO_DEVICE)}
                                        << QByteArray();
    QTest::newRow("an unknown option") << QStringList{"--%1", "show"} << QByteArray();
}

void TestCli::namesKeepMessagesWhole()
{
    // Every message on standard error names the file with its control
    // bytes as \xNN, so the lines the user reads are the program's own.
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    CliFolder folder;
    const QString forged = QStringLiteral("mvq40-cli: 0007.DHX is written to the device and verified");
    const QString name = QStringLiteral("x\n") + forged + QStringLiteral("\n.DHX");
    if (!file.isEmpty())
        folder.Write(name, file);
    arguments.replaceInStrings(QStringLiteral("%1"), name);
    const CliRun run = folder.Run(arguments);
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.contains("x\\x0Amvq40-cli: 0007.DHX is written to the device and verified\\x0A.DHX"), run.Err);
    for (const QString& line : Lines(run.Err))
        QVERIFY2(!line.startsWith(forged), run.Err);
}

void TestCli::relativeDevices()
{
    // A device path with a folder in it, not from the root: --port from the
    // current folder, [Ports] from the INI file's folder, never under /dev.
    CliFolder folder;
    QVERIFY(QDir().mkpath(folder.Path(QStringLiteral("sub"))));
    QVERIFY(QDir().mkpath(folder.Path(QStringLiteral("settings/sub"))));
    // Two units hold the same settings behind the same relative name in different folders. The
    // path reported by identify then tells which folder the name was resolved from.
    SimProcess here({DemoDevice(), QStringLiteral("--link=") + folder.Path(QStringLiteral("sub/unit"))});
    SimProcess there({DemoDevice(), QStringLiteral("--link=") + folder.Path(QStringLiteral("settings/sub/unit"))});
    const QString ini = folder.Write(QStringLiteral("settings/mvq40-setup.INI"),
                                     "[Ports]\r\nCOM3=sub/unit\r\n[Setup]\r\nCommPort=COM3\r\n");
    // The commands run with the test's folder as their working directory, so "sub/unit" leads to
    // the first unit, although the INI file in settings/ has the same text for COM3.
    const CliRun byPort = folder.Run({"--ini", ini, "--port", "sub/unit", "identify"});
    QVERIFY2(byPort.Status == 0, byPort.Err);
    QCOMPARE(
        QString::fromUtf8(byPort.Out),
        QStringLiteral("ZQT52 software version 1 on sub/unit (%1)\n").arg(folder.Path(QStringLiteral("sub/unit"))));
    // The INI file is itself given by a relative path here. Its entry must be resolved from
    // settings/, where the file lies, and reach the second unit.
    const CliRun byIni = folder.Run({"--ini", QStringLiteral("settings/mvq40-setup.INI"), "identify"});
    QVERIFY2(byIni.Status == 0, byIni.Err);
    QCOMPARE(QString::fromUtf8(byIni.Out), QStringLiteral("ZQT52 software version 1 on COM3 (%1)\n")
                                               .arg(folder.Path(QStringLiteral("settings/sub/unit"))));
    // The port list names the same device.
    QVERIFY2(Lines(folder.Run({"--ini", ini, "ports"}).Out)
                 .contains(QStringLiteral("COM3  %1  ([Ports] of the INI file, present)  selected by CommPort")
                               .arg(folder.Path(QStringLiteral("settings/sub/unit")))),
             qPrintable(folder.Run({"--ini", ini, "ports"}).Out));

    // A device path that is missing: no [Ports] line offered for it.
    const CliRun missing = folder.Run({"--ini", ini, "--port", "sub/gone", "identify"});
    // A port that is not there counts as a failed link, status 2, and not as a wrong argument.
    QCOMPARE(missing.Status, 2);
    QVERIFY2(missing.Err.startsWith("mvq40-cli: Can't find sub/gone port\n"), missing.Err);
    // The hint for a missing COM name proposes a line in [Ports]. For a path such a line would
    // make no sense, so none of its wording may appear.
    QVERIFY2(!missing.Err.contains("sub/gone="), missing.Err);
    QVERIFY2(!missing.Err.contains("map sub/gone"), missing.Err);
    // It is the port itself, no COM name that stands for a default device.
    QVERIFY2(missing.Err.contains(("\nThe port is " + folder.Path(QStringLiteral("sub/gone")) + ".\n").toUtf8()),
             missing.Err);
    QVERIFY2(!missing.Err.contains("default device"), missing.Err);
}

void TestCli::deviceByteName()
{
    // --port "caf\xe9/unit", a link to the unit in a folder whose name is
    // not UTF-8, through a shell that hands over its bytes: the command
    // line opens that device as the window does.
    CliFolder folder;
    SimProcess unit({DemoDevice()});
    const QByteArray dir = QFile::encodeName(folder.Temp.path()) + "/caf\xe9";
    QCOMPARE(::mkdir(dir.constData(), 0700), 0);
    QCOMPARE(::symlink(unit.Device.toUtf8().constData(), (dir + "/unit").constData()), 0);
    const CliRun run =
        folder.RunProgram(QStringLiteral("/bin/sh"), {"-c", "exec \"$0\" --port \"$(printf 'caf\\351/unit')\" identify",
                                                      QStringLiteral(MVQ40_CLI)});
    ::unlink((dir + "/unit").constData());
    ::rmdir(dir.constData());
    QVERIFY2(run.Status == 0, run.Err);
    QVERIFY2(run.Out.startsWith("ZQT52 software version 1 on caf"), run.Out);
}

void TestCli::defaultPort()
{
    // Neither --port nor CommPort: COM2, as the window selects it.
    CliFolder folder;
    // The INI file has a [Setup] section without CommPort, so the default comes from the missing
    // entry and not from a missing section.
    const QString ini = folder.Write(QStringLiteral("mvq40-setup.INI"), "[Setup]\r\nDebug=0\r\n");
    const QJsonObject json = Json(folder.Run({"--ini", ini, "--json", "identify"}).Out);
    QCOMPARE(json.value(QStringLiteral("port")).toString(), QStringLiteral("COM2"));
    QCOMPARE(json.value(QStringLiteral("device")).toString(), QStringLiteral("/dev/ttyS1"));
    // The status counts on no unit answering at /dev/ttyS1 on the machine that runs the tests; the
    // port and the device are reported even though the command fails.
    QCOMPARE(json.value(QStringLiteral("status")).toInt(), 2);
    // This file has no [Setup] section, so COM2 is again the default, but [Ports] gives it another
    // device. The message must name the mapped path and not /dev/ttyS1.
    const QString mapped = folder.Write(QStringLiteral("mapped.INI"), "[Ports]\r\nCOM2=/dev/mvq40-com2\r\n");
    const CliRun run = folder.Run({"--ini", mapped, "identify"});
    QVERIFY2(run.Err.startsWith("mvq40-cli: Can't find COM2 port\nCOM2 stands for /dev/mvq40-com2"), run.Err);
}

// Makes the application object that the tests with a window need, and runs the slots. The
// generated moc file is included afterwards because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"

// The catalogue built at start-up from the program folder's project files.
#include <QProcess>
#include <QStringListModel>

#include <dirent.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core/project/ProjectNames.h"
#include "core/text/Cp1252.h"
#include "io/FilePaths.h"
#include "io/SafeFile.h"
#include "support/ProjectFixture.h"
#include "window/DescriptionComboBox.h"

namespace
{

QString NoDescription(const TestFolder& folder, const QString& name)
{
    return QStringLiteral("No Description found in file:\r\n") + folder.Dir() + name + QStringLiteral("\r\n");
}

// An image whose description field holds these bytes after the length byte.
QByteArray FileWithDescriptionBytes(int length, const QByteArray& bytes)
{
    ImageWords image = DefaultImage();
    SetDescriptionByte(image, 0, uint8_t(length));
    for (int k = 1; k < DescriptionBytes; ++k)
        SetDescriptionByte(image, k, k <= bytes.size() ? uint8_t(bytes[k - 1]) : 0xFF);
    return HexFile(image);
}

// The number the next new project gets, read from the file it is saved in.
QString NextFileName(TMVQ40Setup& w, const TestFolder& folder)
{
    const QStringList before = Entries(folder);
    WindowProbe::ButtonProjectNewClick(w);
    WindowProbe::Form(w)->CmbBoxDescription->setEditText(QStringLiteral("A new project nobody used"));
    WindowProbe::ButtonProjectSaveClick(w);
    QStringList added = Entries(folder);
    for (const QString& name : before)
        added.removeOne(name);
    return added.size() == 1 ? added[0] : added.join(QLatin1Char('|'));
}

// The first ".DHX" name in the order the file system lists the folder.
QString FirstListed(const QString& dir)
{
    QString first;
    DIR* listing = opendir(QFile::encodeName(dir).constData());
    while (dirent* entry = listing ? readdir(listing) : nullptr) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.endsWith(QLatin1String(".DHX"), Qt::CaseInsensitive)) {
            first = name;
            break;
        }
    }
    if (listing)
        closedir(listing);
    return first;
}

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

  private slots:
    void emptyFolder();
    void numbersAndOrder();
    void nextNumber_data();
    void nextNumber();
    void conflictInLetterCase();
    void rejectedFiles_data();
    void rejectedFiles();
    void unreadableFile_data();
    void unreadableFile();
    void namesThatAreNotUtf8();
    void namesWithControlBytes();
    void descriptionLengthsThatCount();
    void windows1252Description();
    void sortedByTheUsersLocale_data();
    void sortedByTheUsersLocale();
    void equalUnderCollationGoesBehind_data();
    void equalUnderCollationGoesBehind();
    void lookups();
    void largeFolderInListingOrder();
    void modelMatchesAsAnyModel();
    void fifoWriterStaysBlocked();
    void rowsFoundAfterInserts_data();
    void rowsFoundAfterInserts();
};

void CatalogueTest::emptyFolder()
{
    TestFolder folder;
    TestFolder::WriteFile(folder.Dir() + QStringLiteral("readme.txt"), "not a project");
    auto w = folder.Open();
    QCOMPARE(WindowProbe::ProjectCount(*w), 0);
    QCOMPARE(WindowProbe::Projects(*w).Highest, 0);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    QCOMPARE(NextFileName(*w, folder), QStringLiteral("0001.DHX"));
}

void CatalogueTest::numbersAndOrder()
{
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0010.DHX"), QStringLiteral("zeta substation"));
    WriteProject(folder, QStringLiteral("0003.DHX"), QStringLiteral("Alpha feeder"));
    WriteProject(folder, QStringLiteral("NOTES.DHX"), QStringLiteral("Mill"));
    WriteProject(folder, QStringLiteral("0001.dhx"), QStringLiteral("beta line"));
    TestFolder::WriteFile(folder.Dir() + QStringLiteral("0050.DHX.bak"), HexFile(ProjectWith("Backup")));
    auto w = folder.Open();
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    QCOMPARE(Descriptions(*w), (QStringList{"Alpha feeder", "beta line", "Mill", "zeta substation"}));
    QCOMPARE(WindowProbe::Projects(*w).Highest, 10);
    QCOMPARE(WindowProbe::ProjectFileOf(*w, WindowProbe::FindProject(*w, QStringLiteral("beta line"))),
             QStringLiteral("0001.dhx"));
    QCOMPARE(WindowProbe::ProjectFileOf(*w, WindowProbe::FindProject(*w, QStringLiteral("Mill"))),
             QStringLiteral("NOTES.DHX"));
    QCOMPARE(NextFileName(*w, folder), QStringLiteral("0011.DHX"));
}

void CatalogueTest::nextNumber_data()
{
    // Project files in the folder (each with its own description), and the
    // name the next new project is saved under.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("next");
    QTest::newRow("leading zeros count by value") << QStringList{"0000000012.DHX"} << "0013.DHX";
    QTest::newRow("value beside a shorter name") << QStringList{"0000000012.DHX", "0007.DHX"} << "0013.DHX";
    QTest::newRow("too large counts as 0") << QStringList{"2147483648.DHX", "0005.DHX"} << "0006.DHX";
    QTest::newRow("too large alone") << QStringList{"99999999999.DHX"} << "0001.DHX";
    QTest::newRow("the largest number") << QStringList{"2147483647.DHX"} << "2147483648.DHX";
}

void CatalogueTest::nextNumber()
{
    QFETCH(QStringList, files);
    QFETCH(QString, next);
    TestFolder folder;
    for (const QString& name : files)
        WriteProject(folder, name, QStringLiteral("Project ") + name);
    auto w = folder.Open();
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    QCOMPARE(WindowProbe::ProjectCount(*w), int(files.size()));
    QCOMPARE(NextFileName(*w, folder), next);
    // The project saved last is found again by the next start.
    w->close();
    w.reset();
    auto again = folder.Open();
    QCOMPARE(WindowProbe::ProjectCount(*again), int(files.size()) + 1);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
}

void CatalogueTest::conflictInLetterCase()
{
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0002.DHX"), QStringLiteral("Pump Station"));
    WriteProject(folder, QStringLiteral("0007.DHX"), QStringLiteral("PUMP station"));
    const QString first = FirstListed(folder.Dir());
    const bool twoFirst = first == QLatin1String("0002.DHX");
    const QString second = twoFirst ? QStringLiteral("0007.DHX") : QStringLiteral("0002.DHX");
    const QString kept = twoFirst ? QStringLiteral("Pump Station") : QStringLiteral("PUMP station");
    const QString rejected = twoFirst ? QStringLiteral("PUMP station") : QStringLiteral("Pump Station");

    auto w = folder.Open();
    QCOMPARE(Descriptions(*w), QStringList{kept});
    QCOMPARE(WindowProbe::ProjectFileOf(*w, 0), first);
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{QStringLiteral("Description \"") + rejected + QStringLiteral("\" conflict in files:\r\n") +
                         folder.Dir() + first + QStringLiteral("\r\n") + folder.Dir() + second +
                         QStringLiteral("\r\n")});
    // The rejected file's number counts as any file's: a new project never
    // takes a name that is there.
    QCOMPARE(WindowProbe::Projects(*w).Highest, 7);
    QCOMPARE(NextFileName(*w, folder), QStringLiteral("0008.DHX"));
}

void CatalogueTest::rejectedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("parseError");
    QTest::newRow("length byte 0") << FileWithDescriptionBytes(0, "Pump") << false;
    QTest::newRow("length byte 0xFF") << FileWithDescriptionBytes(0xFF, "Pump") << false;
    QTest::newRow("length byte 64") << FileWithDescriptionBytes(64, QByteArray(63, 'x')) << false;
    QTest::newRow("no description words") << QByteArray(":020000040000FA\r\n:00000001FF\r\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("unparsable") << QByteArray(":020000040000FA\r\n:02000A00CDAB7D\r\n") << true;
}

void CatalogueTest::rejectedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, parseError);
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("Good"));
    TestFolder::WriteFile(folder.Dir() + QStringLiteral("0020.DHX"), content);
    auto w = folder.Open();
    const QString path = folder.Dir() + QStringLiteral("0020.DHX");
    const QString message = parseError ? QStringLiteral("Error parsing data from:\r\n") + path + QStringLiteral("\r\n")
                                       : NoDescription(folder, QStringLiteral("0020.DHX"));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{message});
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
    QCOMPARE(Descriptions(*w), QStringList{QStringLiteral("Good")});
    QCOMPARE(WindowProbe::Projects(*w).Highest, 20);
    // The scan changes no file, and the next project is saved beside it.
    QCOMPARE(TestFolder::ReadFile(path), content);
    QCOMPARE(NextFileName(*w, folder), QStringLiteral("0021.DHX"));
    QCOMPARE(TestFolder::ReadFile(path), content);
}

void CatalogueTest::unreadableFile_data()
{
    QTest::addColumn<QString>("kind");
    // A folder named like a project file cannot be read by anyone; a file
    // without read rights only by users other than root. Pipes and devices
    // are never opened: the scan goes on at once.
    QTest::newRow("a folder named 0002.DHX") << "folder";
    QTest::newRow("a file without read rights") << "no rights";
    QTest::newRow("a pipe") << "fifo";
    // Made for the test: a node with the numbers of the device that reads
    // as endless zeros, and a pseudo-terminal as a serial port would be.
    QTest::newRow("a link to a device node") << "node";
    QTest::newRow("a link to a terminal") << "terminal";
    QTest::newRow("a file of 2 MB") << "huge";
}

void CatalogueTest::unreadableFile()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("no rights") && geteuid() == 0)
        QSKIP("root reads a file without read rights");
    TestFolder folder;
    int terminal = -1, terminalSlave = -1;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("Good"));
    const QString name = QStringLiteral("0002.DHX");
    const QString path = folder.Dir() + name;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(folder.Dir()).mkdir(name));
    } else if (kind == QLatin1String("no rights")) {
        WriteProject(folder, name, QStringLiteral("Locked"));
        QVERIFY(QFile(path).setPermissions({}));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("huge")) {
        TestFolder::WriteFile(path, HexFile(ProjectWith(QStringLiteral("Huge"))).repeated(11000));
    } else if (kind == QLatin1String("node")) {
        const QByteArray node = QFile::encodeName(folder.Dir()) + "zero";
        if (::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
            QSKIP("device nodes cannot be made here (mknod needs CAP_MKNOD)");
        QVERIFY(QFile::link(QStringLiteral("zero"), path));
    } else {
        QVERIFY(::openpty(&terminal, &terminalSlave, nullptr, nullptr, nullptr) == 0);
        QVERIFY(QFile::link(QString::fromLocal8Bit(::ttyname(terminalSlave)), path));
    }
    WriteProject(folder, QStringLiteral("0003.DHX"), QStringLiteral("After"));
    auto w = folder.Open();
    QCOMPARE(folder.Dialogs->Texts(),
             (QStringList{QStringLiteral("Error reading ") + path + QStringLiteral(" from disk\r\n"),
                          NoDescription(folder, name)}));
    QCOMPARE(Descriptions(*w), (QStringList{QStringLiteral("After"), QStringLiteral("Good")}));
    if (terminal >= 0) {
        ::close(terminalSlave);
        ::close(terminal);
    }
}

// Names as the file system has them: bytes that are not UTF-8 (a file
// copied from an old memory stick) name a project like any other.
void CatalogueTest::namesThatAreNotUtf8()
{
    TestFolder folder;
    const QByteArray dir = QFile::encodeName(folder.Dir());
    const auto write = [&dir](const QByteArray& name, const QString& description) {
        QVERIFY(WriteFileSafely(PathFromBytes(dir + name), HexFile(ProjectWith(description))));
    };
    write("Caf\xe9.DHX", QStringLiteral("Cafe"));
    write("0002\xff.DHX", QStringLiteral("Two"));
    write("0004.DHX", QStringLiteral("Four"));
    QVERIFY(::mkdir((dir + "Bad\xe9.DHX").constData(), 0700) == 0);
    auto w = folder.Open();
    // The message shows the name, its odd byte as a replacement character.
    const QString bad = folder.Dir() + QStringLiteral("Bad\uFFFD.DHX");
    QCOMPARE(folder.Dialogs->Texts(),
             (QStringList{QStringLiteral("Error reading ") + bad + QStringLiteral(" from disk\r\n"),
                          QStringLiteral("No Description found in file:\r\n") + bad + QStringLiteral("\r\n")}));
    QCOMPARE(Descriptions(*w), (QStringList{"Cafe", "Four", "Two"}));
    QCOMPARE(PathToBytes(WindowProbe::ProjectFileOf(*w, WindowProbe::FindProject(*w, QStringLiteral("Cafe")))),
             QByteArray("Caf\xe9.DHX"));
    // Not all digits: counts as 0.
    QCOMPARE(WindowProbe::Projects(*w).Highest, 4);
    QCOMPARE(NextFileName(*w, folder), QStringLiteral("0005.DHX"));
    folder.Dialogs->Boxes.clear();
    WindowProbe::Form(*w)->CmbBoxDescription->setCurrentIndex(WindowProbe::FindProject(*w, QStringLiteral("Two")));
    WindowProbe::CmbBoxDescriptionChange(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    QCOMPARE(DescriptionText(WindowProbe::SetupImage(*w)), QStringLiteral("Two"));
    QCOMPARE(PathToBytes(WindowProbe::CurrentProjectFile(*w)), QByteArray("0002\xff.DHX"));
    // Saved again under the same bytes.
    WindowProbe::ButtonProjectEditClick(*w);
    WindowProbe::Form(*w)->CmbBoxDescription->setEditText(QStringLiteral("Two, edited"));
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    QCOMPARE(ReadRegularFile(PathFromBytes(dir + "0002\xff.DHX"), 4096).Bytes, HexFile(WindowProbe::SetupImage(*w)));
    QCOMPARE(DescriptionText(WindowProbe::SetupImage(*w)), QStringLiteral("Two, edited"));
    QVERIFY(::rmdir((dir + "Bad\xe9.DHX").constData()) == 0);
    QVERIFY(::unlink((dir + "Caf\xe9.DHX").constData()) == 0);
    QVERIFY(::unlink((dir + "0002\xff.DHX").constData()) == 0);
}

// A name's control bytes are shown as the command line shows them, \xNN:
// a new line in a file name never breaks the box's lines.
void CatalogueTest::namesWithControlBytes()
{
    TestFolder folder;
    const QString name = QStringLiteral("0005\nAll data is written to disk.\x1b[2K.DHX");
    TestFolder::WriteFile(folder.Dir() + name, FileWithDescriptionBytes(0, "Pump"));
    auto w = folder.Open();
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{QStringLiteral("No Description found in file:\r\n") + folder.Dir() +
                         QStringLiteral("0005\\x0AAll data is written to disk.\\x1B[2K.DHX\r\n")});
}

void CatalogueTest::descriptionLengthsThatCount()
{
    // Every description that Save accepts, up to 63 characters, is found.
    TestFolder folder;
    const QString longest(63, QLatin1Char('L'));
    const QString shortest = QStringLiteral("S");
    WriteProject(folder, QStringLiteral("0001.DHX"), longest);
    WriteProject(folder, QStringLiteral("0002.DHX"), QString(62, QLatin1Char('M')));
    WriteProject(folder, QStringLiteral("0003.DHX"), shortest);
    auto w = folder.Open();
    QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    QCOMPARE(Descriptions(*w), (QStringList{longest, QString(62, QLatin1Char('M')), shortest}));
}

void CatalogueTest::windows1252Description()
{
    TestFolder folder;
    // "Größe 5 €" as the device holds it.
    TestFolder::WriteFile(folder.Dir() + QStringLiteral("0001.DHX"),
                          FileWithDescriptionBytes(9, QByteArray("Gr\xF6\xDF"
                                                                 "e 5 \x80")));
    auto w = folder.Open();
    QCOMPARE(Descriptions(*w), QStringList{QString::fromUtf8("Größe 5 €")});
}

void CatalogueTest::sortedByTheUsersLocale_data()
{
    // The environment of a start-up, and the list it shows. Letter case is
    // ignored; accented letters sort as the user's language has it. The C
    // locale names no language: the Unicode default order then.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("list");
    const QStringList german{"Äpfel", "apple", "oberhausen", "Olpe", "Ölwerk", "Strand", "Straße", "Zeta"};
    const QStringList swedish{"apple", "oberhausen", "Olpe", "Strand", "Straße", "Zeta", "Äpfel", "Ölwerk"};
    QTest::newRow("German") << QStringList{"LC_ALL=de_DE.UTF-8"} << german;
    QTest::newRow("English") << QStringList{"LANG=en_US.UTF-8"} << german;
    QTest::newRow("Swedish: Ä and Ö after Z") << QStringList{"LC_ALL=sv_SE.UTF-8"} << swedish;
    QTest::newRow("collation alone Swedish") << QStringList{"LANG=en_GB.UTF-8", "LC_COLLATE=sv_SE.UTF-8"} << swedish;
    QTest::newRow("LC_ALL before LC_COLLATE") << QStringList{"LC_ALL=de_DE.UTF-8", "LC_COLLATE=sv_SE.UTF-8"} << german;
    QTest::newRow("C") << QStringList{"LC_ALL=C"} << german;
    QTest::newRow("C.UTF-8") << QStringList{"LANG=C.UTF-8"} << german;
}

void CatalogueTest::sortedByTheUsersLocale()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, list);
    TestFolder folder;
    // Given out in an order that is none of the expected ones.
    const QStringList descriptions{"Olpe", "Zeta", "apple", "Straße", "Ölwerk", "oberhausen", "Strand", "Äpfel"};
    for (int i = 0; i < descriptions.size(); ++i)
        WriteProject(folder, QString::fromStdU16String(ProjectNames::FileNameOf(i + 1)), descriptions[i]);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_COLLATE", "LANG", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    for (const QString& setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    const ChildRun run = RunProjectChild({QStringLiteral("list"), folder.Temp.path()}, env);
    QCOMPARE(run.Exit, 0);
    QCOMPARE(run.Lines, list);
}

// Descriptions that are distinct (only a to z fold) but equal to the
// collation: a new one goes behind its equals, so the list keeps the order
// in which they came, through a rebuild too.
void CatalogueTest::equalUnderCollationGoesBehind_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::newRow("capital first") << QStringList{"Alpha", "Ölwerk", "ölwerk"};
    QTest::newRow("small first") << QStringList{"ölwerk", "Alpha", "Ölwerk"};
}

void CatalogueTest::equalUnderCollationGoesBehind()
{
    QFETCH(QStringList, added);
    TestFolder folder;
    auto w = folder.Open();
    for (int i = 0; i < added.size(); ++i)
        WindowProbe::AddProject(*w, added[i], QStringLiteral("%1.DHX").arg(i));
    QStringList expected = added;
    expected.removeOne(QStringLiteral("Alpha"));
    expected.prepend(QStringLiteral("Alpha"));
    QCOMPARE(Descriptions(*w), expected);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(WindowProbe::ProjectFileOf(*w, i), QStringLiteral("%1.DHX").arg(added.indexOf(expected[i])));
    WindowProbe::Form(*w)->CmbBoxDescription->setMode(DescriptionComboBox::ListMode);
    WindowProbe::Form(*w)->CmbBoxDescription->setMode(DescriptionComboBox::EntryMode);
    QCOMPARE(Descriptions(*w), expected);
    WindowProbe::Form(*w)->CmbBoxDescription->setMode(DescriptionComboBox::ListMode);
    QCOMPARE(Descriptions(*w), expected);
}

// Hundreds of files, read ahead of the window on threads: the user is told
// of each bad one in the order the file system lists them, as a read of
// one file after the other tells it, and every good one is listed.
void CatalogueTest::largeFolderInListingOrder()
{
    TestFolder folder;
    constexpr int Files = 400;
    const QByteArray unparsable(":020000040000FA\r\n:02000A00CDAB7D\r\n");
    // Each file's description (empty: none), or what it is instead.
    QMap<QString, QString> kinds;
    for (int n = 1; n <= Files; ++n) {
        const QString name = QStringLiteral("%1.DHX").arg(n, 4, 10, QLatin1Char('0'));
        if (n % 41 == 0) {
            TestFolder::WriteFile(folder.Dir() + name, unparsable);
            kinds[name] = QStringLiteral("unparsable");
        } else if (n % 43 == 0) {
            TestFolder::WriteFile(folder.Dir() + name, FileWithDescriptionBytes(0, "Pump"));
            kinds[name] = QString();
        } else {
            // Every 47th holds the first one's description in other letters.
            kinds[name] = n % 47 == 0 ? QStringLiteral("FEEDER 1") : QStringLiteral("Feeder %1").arg(n);
            WriteProject(folder, name, kinds[name]);
        }
    }
    QVERIFY(QDir(folder.Dir()).mkdir(QStringLiteral("0500.DHX")));
    QVERIFY(::mkfifo(QFile::encodeName(folder.Dir() + QStringLiteral("0501.DHX")).constData(), 0600) == 0);

    QStringList expected;
    QMap<QString, QString> holders;
    int listed = 0;
    DIR* listing = opendir(QFile::encodeName(folder.Dir()).constData());
    while (dirent* entry = listing ? readdir(listing) : nullptr) {
        const QString name = QFile::decodeName(entry->d_name);
        const QString path = folder.Dir() + name;
        if (!name.endsWith(QLatin1String(".DHX")))
            continue;
        if (!kinds.contains(name)) {
            expected << QStringLiteral("Error reading ") + path + QStringLiteral(" from disk\r\n")
                     << NoDescription(folder, name);
        } else if (kinds[name] == QLatin1String("unparsable")) {
            expected << QStringLiteral("Error parsing data from:\r\n") + path + QStringLiteral("\r\n");
        } else if (kinds[name].isEmpty()) {
            expected << NoDescription(folder, name);
        } else if (holders.contains(kinds[name].toUpper())) {
            expected << QStringLiteral("Description \"") + kinds[name] + QStringLiteral("\" conflict in files:\r\n") +
                            folder.Dir() + holders[kinds[name].toUpper()] + QStringLiteral("\r\n") + path +
                            QStringLiteral("\r\n");
        } else {
            holders[kinds[name].toUpper()] = name;
            ++listed;
        }
    }
    closedir(listing);

    auto w = folder.Open();
    QCOMPARE(folder.Dialogs->Texts(), expected);
    QCOMPARE(WindowProbe::ProjectCount(*w), listed);
    // The folder and the pipe count as any ".DHX" name does.
    QCOMPARE(WindowProbe::Projects(*w).Highest, 501);
    QCOMPARE(NextFileName(*w, folder), QStringLiteral("0502.DHX"));
}

// The box looks for typed text in its list's model (at the end of each
// edit): the list's own search finds what a model's search finds.
void CatalogueTest::modelMatchesAsAnyModel()
{
    TestFolder folder;
    const QStringList texts{QStringLiteral("Pump [north]"),   QString::fromUtf8("Größe"),
                            QStringLiteral("pump [NORTH] 2"), QString::fromUtf8("\u01C5 dz"),
                            QStringLiteral("Mill"),           QStringLiteral("mill")};
    for (int i = 0; i < texts.size(); ++i)
        WriteProject(folder, QStringLiteral("%1.DHX").arg(i + 1, 4, 10, QLatin1Char('0')), texts[i]);
    auto w = folder.Open();
    QAbstractItemModel* model = WindowProbe::Form(*w)->CmbBoxDescription->model();
    QStringListModel reference(Descriptions(*w));
    const QStringList wanted{
        QStringLiteral("Pump [north]"), QStringLiteral("PUMP [NORTH]"), QString::fromUtf8("GRÖSSE"),
        QString::fromUtf8("GRÖßE"),     QString::fromUtf8("\u01C4 DZ"), QStringLiteral("MILL"),
        QStringLiteral("mill"),         QStringLiteral("Mil"),          QString()};
    const QList<Qt::MatchFlags> flagSets{Qt::MatchFixedString, Qt::MatchFixedString | Qt::MatchCaseSensitive,
                                         Qt::MatchExactly, Qt::MatchFixedString | Qt::MatchWrap,
                                         Qt::MatchStartsWith | Qt::MatchWrap};
    for (const QString& text : wanted)
        for (Qt::MatchFlags flags : flagSets)
            for (int start : {0, 3})
                for (int hits : {1, -1}) {
                    const QModelIndexList found =
                        model->match(model->index(start, 0), Qt::DisplayRole, text, hits, flags);
                    const QModelIndexList expected =
                        reference.match(reference.index(start, 0), Qt::DisplayRole, text, hits, flags);
                    QList<int> foundRows, expectedRows;
                    for (const QModelIndex& index : found)
                        foundRows << index.row();
                    for (const QModelIndex& index : expected)
                        expectedRows << index.row();
                    QCOMPARE(foundRows, expectedRows);
                }
}

void CatalogueTest::lookups()
{
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0001.DHX"), QStringLiteral("Pump [north]"));
    WriteProject(folder, QStringLiteral("0002.DHX"), QString::fromUtf8("Größe"));
    auto w = folder.Open();
    QCOMPARE(WindowProbe::FindProject(*w, QStringLiteral("pump [NORTH]")),
             WindowProbe::FindProject(*w, QStringLiteral("Pump [north]")));
    QVERIFY(WindowProbe::FindProject(*w, QStringLiteral("Pump [north]")) >= 0);
    QCOMPARE(WindowProbe::FindProject(*w, QStringLiteral("Pump {north}")), -1); // only a to z fold
    QCOMPARE(WindowProbe::FindProject(*w, QString::fromUtf8("GRÖSSE")), -1);
    QCOMPARE(WindowProbe::FindProject(*w, QString::fromUtf8("GRößE")),
             WindowProbe::FindProject(*w, QString::fromUtf8("Größe")));
    QCOMPARE(WindowProbe::FindProject(*w, QStringLiteral("Pump")), -1);
    QCOMPARE(WindowProbe::ProjectFileOf(*w, -1), QString());
    QCOMPARE(WindowProbe::ProjectFileOf(*w, 2), QString());
    // A new entry takes its sorted place and keeps its file position.
    WindowProbe::AddProject(*w, QStringLiteral("Mill"), QStringLiteral("0009.DHX"));
    QCOMPARE(Descriptions(*w), (QStringList{QString::fromUtf8("Größe"), "Mill", "Pump [north]"}));
    QCOMPARE(WindowProbe::ProjectFileOf(*w, 1), QStringLiteral("0009.DHX"));
    QCOMPARE(WindowProbe::Projects(*w).Files.last(), QStringLiteral("0009.DHX"));
    // A renamed entry stays where it stands until the list is rebuilt.
    WindowProbe::RenameProject(*w, 0, QStringLiteral("Zoo"));
    QCOMPARE(Descriptions(*w), (QStringList{"Zoo", "Mill", "Pump [north]"}));
    QCOMPARE(WindowProbe::ProjectFileOf(*w, 0), QStringLiteral("0002.DHX"));
}

// A program waiting to write into a pipe named like a project file waits
// on: the scan never opens it, so the writer's open does not return.
void CatalogueTest::fifoWriterStaysBlocked()
{
    TestFolder folder;
    WriteProject(folder, QStringLiteral("0002.DHX"), QStringLiteral("Good"));
    const QString fifo = folder.Dir() + QStringLiteral("0001.DHX");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QProcess writer;
    writer.start(QStringLiteral("/bin/sh"), {"-c", "echo opened > \"$1\"; echo done", "sh", fifo});
    QVERIFY(writer.waitForStarted());
    auto w = folder.Open();
    QCOMPARE(Descriptions(*w), QStringList{QStringLiteral("Good")});
    // A writer whose open returned would have written and ended by now.
    QVERIFY(!writer.waitForFinished(300));
    QCOMPARE(writer.state(), QProcess::Running);
    // Released by a reader of the test's own.
    QFile reader(fifo);
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QVERIFY(writer.waitForFinished(10000));
    QCOMPARE(reader.readAll(), QByteArray("opened\n"));
    QCOMPARE(writer.readAllStandardOutput(), QByteArray("done\n"));
}

void CatalogueTest::rowsFoundAfterInserts_data()
{
    QTest::addColumn<QStringList>("inserted"); // into B, D, F, H, in this order, with no look-up between
    QTest::newRow("at the top, then near the end") << QStringList{"A", "G"};
    QTest::newRow("near the end, then at the top") << QStringList{"G", "A"};
    QTest::newRow("in the middle, then at the end") << QStringList{"E", "J"};
    QTest::newRow("three, each before the last") << QStringList{"G", "E", "C"};
}

// Each description is found at the row where it stands after inserts at
// other places: a row moved by an earlier insert is not forgotten by a
// later one.
void CatalogueTest::rowsFoundAfterInserts()
{
    QFETCH(QStringList, inserted);
    DescriptionComboBox box;
    int position = 0;
    for (const char* text : {"B", "D", "F", "H"})
        box.addSorted(QString::fromLatin1(text), position++);
    QCOMPARE(box.findDescription(QStringLiteral("H")), 3);
    for (const QString& text : inserted)
        box.addSorted(text, position++);
    QCOMPARE(box.count(), 4 + int(inserted.size()));
    QStringList shown;
    for (int row = 0; row < box.count(); ++row) {
        shown << box.itemText(row);
        QCOMPARE(box.findDescription(box.itemText(row)), row);
        QCOMPARE(box.filePositionOf(box.itemText(row)), box.filePositionAt(row));
    }
    QStringList sorted = shown;
    sorted.sort();
    QCOMPARE(shown, sorted);
}

QTEST_MAIN(CatalogueTest)
#include "tst_projectcatalogue.moc"

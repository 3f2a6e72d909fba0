// Reading a project file: one reader for the window, the command line and
// Save's look at a shared folder. Each kind of file (a project, a damaged
// one, one too large, what is no regular file, nothing at all) comes to the
// same outcome for all three, with the message each of them shows.
#include <QDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "cli/ProjectIo.h"
#include "io/ProjectFile.h"
#include "io/ProjectScan.h"
#include "support/ProjectFixture.h"
#include "window/projects/ProjectFiles.h"
#include "window/projects/SharedFolder.h"

namespace
{

const QString Name = QStringLiteral("0003.DHX");
const QString Description = QStringLiteral("Pump");

// A data record of the project with one digit changed: its checksum no
// longer matches.
QByteArray Damaged(const QByteArray& file)
{
    QByteArray damaged = file;
    const qsizetype data = damaged.indexOf(":10");
    damaged[data + 12] = damaged[data + 12] == '0' ? '1' : '0';
    return damaged;
}

} // namespace

class ProjectReadTest : public QObject
{
    Q_OBJECT

  private slots:
    void outcome_data();
    void outcome();
    void scanInListingOrder();
};

namespace
{

// The next outcome of a scan, waited for (a thread may still be at it).
std::optional<ScannedProject> TakeNext(ProjectScan& scan)
{
    std::optional<ScannedProject> scanned;
    for (int wait = 0; !scanned && wait < 3000; ++wait)
        scanned = scan.Take(10'000'000);
    return scanned;
}

} // namespace

void ProjectReadTest::outcome_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("why"); // the reason of a read that failed, as a line ends

    using S = ProjectReadStatus;
    const QString notRegular = QStringLiteral("it is not a regular file but a folder, a pipe or a device");
    QTest::newRow("a project") << "project" << int(S::Read) << "";
    QTest::newRow("a project padded to the limit") << "at the limit" << int(S::Read) << "";
    QTest::newRow("damaged") << "damaged" << int(S::Unparsable) << "";
    QTest::newRow("one byte too large") << "too large" << int(S::Unreadable)
                                        << "it holds 1048577 bytes, larger than the 1048576 that are read";
    QTest::newRow("a folder") << "folder" << int(S::Unreadable) << notRegular;
    QTest::newRow("a pipe") << "fifo" << int(S::Unreadable) << notRegular;
    QTest::newRow("a device node") << "device" << int(S::Unreadable) << notRegular;
    QTest::newRow("missing") << "missing" << int(S::Unreadable) << "there is no such file";
}

void ProjectReadTest::outcome()
{
    QFETCH(QString, kind);
    QFETCH(int, status);
    QFETCH(QString, why);

    TestFolder folder;
    auto w = folder.Open();
    folder.Dialogs->Boxes.clear();
    const QString path = folder.Dir() + Name;
    const QByteArray bytes = PathToBytes(path);
    const ImageWords project = ProjectWith(Description, 5);
    const QByteArray file = HexFile(project);
    if (kind == QLatin1String("project")) {
        TestFolder::WriteFile(path, file);
    } else if (kind == QLatin1String("at the limit")) {
        // What follows the end-of-file character is read, and ignored.
        TestFolder::WriteFile(path, file + '\x1a' + QByteArray(MaxProjectFileSize - file.size() - 1, 'x'));
    } else if (kind == QLatin1String("damaged")) {
        TestFolder::WriteFile(path, Damaged(file));
    } else if (kind == QLatin1String("too large")) {
        TestFolder::WriteFile(path, file + QByteArray(MaxProjectFileSize + 1 - file.size(), '\n'));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(folder.Dir()).mkdir(Name));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(bytes.constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        // The numbers of /dev/null: nothing waits, but it is no file.
        if (::mknod(bytes.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here (not root)");
    } else if (kind == QLatin1String("missing")) {
        // Listed, then gone before the scan reads it.
        TestFolder::WriteFile(path, file);
    }
    FolderListing listing;
    QVERIFY(listing.List(folder.Dir()));
    listing.KeepOnly([](QByteArrayView name) { return name == "0003.DHX"; });
    QCOMPARE(listing.size(), size_t(1));
    if (kind == QLatin1String("missing"))
        QCOMPARE(::unlink(bytes.constData()), 0);
    const bool read = status == int(ProjectReadStatus::Read);

    // The reader itself.
    const ProjectReadOutcome outcome = ReadProjectImage(path, DefaultImage());
    QCOMPARE(int(outcome.Status), status);
    QCOMPARE(outcome.Image, read ? project : DefaultImage());
    QCOMPARE(outcome.Description, read ? Description : QString());

    // The start-up's scan, by the taker itself and on threads of its own:
    // the same outcome, and the state a look at the folder compares with.
    const KnownProjectFile known = KnownFileOf(path, ReadProjectBytes(path));
    for (unsigned threads : {0u, 2u}) {
        ProjectScan scan(folder.Dir(), listing, DefaultImage(), threads);
        const std::optional<ScannedProject> scanned = TakeNext(scan);
        QVERIFY(scanned);
        QCOMPARE(int(scanned->Read.Status), status);
        QCOMPARE(scanned->Read.Image, outcome.Image);
        QCOMPARE(scanned->Read.Description, outcome.Description);
        QCOMPARE(int(scanned->Read.File.Status), int(outcome.File.Status));
        QCOMPARE(scanned->Read.File.Reason, outcome.File.Reason);
        QVERIFY(SameFileState(scanned->State, known.Info));
        QCOMPARE(scanned->State.Exists, kind != QLatin1String("missing"));
        QCOMPARE(scanned->ContentHash, known.Hash);
        QVERIFY(!scan.Take(0));
    }

    // The command line: the image, or the one-line message.
    const QString line = status == int(ProjectReadStatus::Unparsable)
                             ? QStringLiteral("Error parsing data from: ") + path
                             : QStringLiteral("Error reading ") + path + QStringLiteral(" from disk: ") + why;
    const ProjectLoadOutcome cli = LoadProjectFile(path, BuiltInCatalogue());
    QCOMPARE(cli.Status == ProjectLoadStatus::Loaded, read);
    QCOMPARE(cli.Reason, read ? QString() : line);
    if (read)
        QCOMPARE(cli.Image, project);

    // The window: the result and its box, the reason as the box's details.
    using R = ProjectReadStatus;
    const R result = WindowProbe::ReadProjectFile(*w, path);
    QCOMPARE(int(result), int(read                                           ? R::Read
                              : status == int(ProjectReadStatus::Unparsable) ? R::Unparsable
                                                                             : R::Unreadable));
    QList<RecordedBox> expected;
    if (status == int(ProjectReadStatus::Unparsable))
        expected.append({IDialogs::Kind::Error,
                         QStringLiteral("Error parsing data from:\r\n") + path + QStringLiteral("\r\n"), QString()});
    if (status == int(ProjectReadStatus::Unreadable))
        expected.append({IDialogs::Kind::Error,
                         QStringLiteral("Error reading ") + path + QStringLiteral(" from disk\r\n"),
                         why.front().toUpper() + why.mid(1) + QLatin1Char('.')});
    QCOMPARE(folder.Dialogs->Boxes.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(int(folder.Dialogs->Boxes[i].Kind), int(expected[i].Kind));
        QCOMPARE(folder.Dialogs->Boxes[i].Text, expected[i].Text);
        QCOMPARE(folder.Dialogs->Boxes[i].Details, expected[i].Details);
    }

    // Save's look at the folder: a project saved meanwhile under the
    // description is found only in a file that reads whole...
    const FolderChange meanwhile =
        CheckFolderBeforeSave(folder.Dir(), ProjectState{}, BuiltInCatalogue(), Description, QString());
    QCOMPARE(int(meanwhile.Status), int(read ? FolderChangeStatus::SavedMeanwhile : FolderChangeStatus::None));
    QCOMPARE(meanwhile.Description, read ? Description : QString());
    // ...and the file saved over, changed since it was loaded, names the
    // description it holds only when it reads whole.
    ProjectState loaded;
    loaded.Known.insert(KnownKey(path), KnownProjectFile{InfoOf(folder.Dir()), 1});
    const FolderChange changed = CheckFolderBeforeSave(folder.Dir(), loaded, BuiltInCatalogue(), Description, Name);
    QCOMPARE(int(changed.Status), int(FolderChangeStatus::FileChanged));
    QCOMPARE(changed.Path, path);
    QCOMPARE(changed.Description, read ? Description : QString());
}

// A folder of hundreds of files, damaged ones among them, read on threads:
// each outcome comes in the listing's order and is the file's own; a scan
// left before its end stops at once.
void ProjectReadTest::scanInListingOrder()
{
    TestFolder folder;
    constexpr int Files = 300;
    for (int n = 1; n <= Files; ++n) {
        const QByteArray file = HexFile(ProjectWith(QStringLiteral("Feeder %1").arg(n), n % 7));
        TestFolder::WriteFile(folder.Dir() + QStringLiteral("%1.DHX").arg(n, 4, 10, QLatin1Char('0')),
                              n % 29 == 0 ? Damaged(file) : file);
    }
    FolderListing listing;
    QVERIFY(listing.List(folder.Dir()));
    listing.KeepOnly([](QByteArrayView name) { return IsProjectFileName(name); });
    QCOMPARE(listing.size(), size_t(Files));
    {
        ProjectScan scan(folder.Dir(), listing, DefaultImage(), 3);
        for (size_t i = 0; i < listing.size(); ++i) {
            const QString path = folder.Dir() + PathFromBytes(listing.NameAt(i));
            const std::optional<ScannedProject> scanned = TakeNext(scan);
            QVERIFY(scanned);
            const ProjectReadOutcome alone = ReadProjectImage(path, DefaultImage());
            QCOMPARE(int(scanned->Read.Status), int(alone.Status));
            QCOMPARE(scanned->Read.Description, alone.Description);
            QCOMPARE(scanned->Read.Image, alone.Image);
        }
        QVERIFY(!scan.Take(0));
    }
    ProjectScan left(folder.Dir(), listing, DefaultImage(), 3);
    QVERIFY(TakeNext(left));
}

QTEST_MAIN(ProjectReadTest)
#include "tst_projectread.moc"

// Writing and reading project files from the window: messages, the title,
// full disks and failed writes.
#include <QDirIterator>
#include <QFileInfo>

#include <csignal>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>

#include "ProjectFixture.h"

namespace
{

const QString Written = QStringLiteral("All data is written to disk.\r\n");
const QString WriteError = QStringLiteral("Error writing to disk\r\n");

// The number is put in as it is, so the wording is the same for 0 words as for 128.
QString DiskFull(int words)
{
    return QStringLiteral("The disk is full.\r\n\r\nThe first %1 words is written to disk.\r\n").arg(words);
}

// Bytes in the folder's files, counting files this process holds open
// there that have no name yet (a temporary file made with O_TMPFILE).
qint64 UsedBytes(const QString& dir)
{
    // Keyed by device and inode, so a file found both by name and through an open descriptor is
    // counted once.
    std::map<std::pair<dev_t, ino_t>, qint64> files;
    const auto note = [&files](const QString& path) {
        struct stat info {
        };
        // stat follows the descriptor's link to the open file itself, which works even when that
        // file has no name in the folder.
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
            files[{info.st_dev, info.st_ino}] = info.st_size;
    };
    QDirIterator names(dir, QDir::Files | QDir::Hidden | QDir::System);
    while (names.hasNext())
        note(names.next());
    // Link targets under /proc are resolved paths, so the folder has to be resolved too. The
    // closing slash keeps out a neighbouring folder whose name merely begins the same.
    const QString folder = QDir(dir).canonicalPath() + QLatin1Char('/');
    // The System filter is needed to list links whose target path does not exist, as with a file
    // that has no name.
    QDirIterator open(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (open.hasNext()) {
        const QString fd = open.next();
        if (QFile::symLinkTarget(fd).startsWith(folder) || QFileInfo(fd).symLinkTarget().startsWith(folder))
            note(fd);
    }
    qint64 used = 0;
    for (const auto& [file, size] : files)
        used += size;
    return used;
}

// A disk of the given room that fills as files in the folder grow; it
// notes the folders it is asked about.
struct FillingDisk {
    QString Dir;
    // Bytes free at the moment Baseline is taken. With Room 65, a file that has grown by 17 bytes
    // leaves 48.
    qint64 Room = 0;
    // Bytes already in the folder when the count starts; they do not use up Room.
    qint64 Baseline = 0;
    QStringList Asked;
};

// Replaces the free space query of the test environment. The callback shares ownership of the
// disk, so it stays valid as long as the window may call it, and a test can still change Room
// after the window is open.
Environment WithDisk(const TestFolder& folder, const std::shared_ptr<FillingDisk>& disk)
{
    Environment env = folder.Env();
    env.FreeSpace = [disk](const QString& dir) -> int64_t {
        disk->Asked << dir;
        return disk->Room - (UsedBytes(disk->Dir) - disk->Baseline);
    };
    return env;
}

// Files larger than the limit cannot be written while it holds, whoever
// the user is.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // that the program can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Saved);
        rlimit limit = Saved;
        // Only the soft limit is lowered, because a process without privileges could not raise the
        // hard limit again.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &Saved); }

  private:
    rlimit Saved{};
};

// Builds the text expected in a file cut short: the address record if framing is set, then the
// first count data records, then the end record if end is set. The caller must not ask for more
// records than there are.
QByteArray Lines(const std::vector<IntelHex::DataRecord>& records, int count, bool framing, bool end)
{
    QByteArray out;
    if (framing)
        out += ":020000040000FA\r\n";
    for (int r = 0; r < count; ++r)
        out += QByteArray::fromStdString(records[size_t(r)].Line) + "\r\n";
    if (end)
        out += ":00000001FF\r\n";
    return out;
}

} // namespace

// Drives WriteProjectFile and ReadProjectFile directly on a window and compares the messages, the
// title, the current file name and the bytes on disk. Full disks are simulated through the
// FreeSpace callback, while failed writes are real ones, caused by a file size limit or a missing
// folder. The message list is cleared before the step under test, so the boxes checked afterwards
// come from that step.
class ProjectFileTest : public QObject
{
    Q_OBJECT

  private slots:
    void writeReportsAndNamesTheProject();
    void diskFull_data();
    void diskFull();
    void failedWriteKeepsExistingProject();
    void failedWriteOfNewProjectLeavesNoFile();
    void folderThatCannotBeWritten();
    void read_data();
    void read();
    void longPathsAndNamesAreUsedWhole();
};

void ProjectFileTest::writeReportsAndNamesTheProject()
{
    TestFolder folder;
    auto w = folder.Open();
    QCOMPARE(w->SetupImage, DefaultImage());
    SetDescriptionText(w->SetupImage, QStringLiteral("Pump"));
    folder.Dialogs->Boxes.clear();

    const QString path = folder.Dir() + QStringLiteral("0007.DHX");
    // Older content must be gone afterwards, neither kept nor added to.
    TestFolder::WriteFile(path, "an older file that is replaced\r\n");
    w->WriteProjectFile(path);
    QCOMPARE(TestFolder::ReadFile(path), HexFile(w->SetupImage));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Information);
    QCOMPARE(w->CurrentProjectFile, QStringLiteral("0007.DHX"));
    QCOMPARE(w->windowTitle(), QStringLiteral("0007.DHX - MVQ40 Setup - 1.20"));
    // Listing the whole folder also shows that no temporary file stays behind.
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("0007.DHX")});
}

void ProjectFileTest::diskFull_data()
{
    // The default image has six records: words 0-7, 8-15, 16-19, 31, 80, 96.
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("framing");
    QTest::addColumn<bool>("end");
    // The same limits are tried with and without a file in place. The message is the same; what is
    // left on disk differs.
    for (bool existing : {false, true}) {
        const char* kind = existing ? "over a project: " : "new file: ";
        // The address record takes 17 bytes, yet with 20 free it is not written and the file stays
        // empty.
        QTest::addRow("%s20 bytes free", kind) << existing << 20 << 0 << 0 << false << false;
        // 65 less 17 for the address record leaves 48. The data record of 45 bytes is refused at
        // 48, but the end record of 13 still goes in.
        QTest::addRow("%sfirst data record", kind) << existing << 65 << 0 << 0 << true << true;
        // One byte more leaves 49, and the first data record is written. Only 4 bytes then remain,
        // too few for the end record.
        QTest::addRow("%ssecond data record", kind) << existing << 66 << 8 << 1 << true << false;
        // 139 - 17 - 45 - 45 leaves 32, where the third record of 29 bytes is refused and the end
        // record is written.
        QTest::addRow("%sthird data record", kind) << existing << 139 << 16 << 2 << true << true;
        // The address and data records take 187 bytes, and the 20 left are not enough for the end
        // record. The message says 128 although the six records hold just 23 words, so it does not
        // count the words in the records.
        QTest::addRow("%send record", kind) << existing << 207 << 128 << 6 << true << false;
    }
}

void ProjectFileTest::diskFull()
{
    QFETCH(bool, existing);
    QFETCH(int, room);
    QFETCH(int, words);
    QFETCH(int, records);
    QFETCH(bool, framing);
    QFETCH(bool, end);
    TestFolder folder;
    auto disk = std::make_shared<FillingDisk>();
    disk->Dir = folder.Dir();
    // Plenty of room while the window starts; the tight limit is set just before the write.
    disk->Room = 1 << 20;
    auto w = folder.Open(WithDisk(folder, disk));
    const QString path = folder.Dir() + QStringLiteral("0004.DHX");
    const QByteArray before = HexFile(ProjectWith(QStringLiteral("Saved before"), 10));
    // Written after the window has opened, so that start-up does not load it as a project.
    if (existing)
        TestFolder::WriteFile(path, before);
    w->CurrentProjectFile = QStringLiteral("0004.DHX");
    w->RefreshTitle();
    w->SetupImage = DefaultImage();
    folder.Dialogs->Boxes.clear();
    // Taken after the old file is in place, so its bytes do not count against the room of this
    // row.
    disk->Baseline = UsedBytes(folder.Dir());
    disk->Room = room;
    disk->Asked.clear();

    w->WriteProjectFile(path);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{DiskFull(words)});
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
    QCOMPARE(w->CurrentProjectFile, QStringLiteral("0004.DHX"));
    QCOMPARE(w->windowTitle(), QStringLiteral("0004.DHX - MVQ40 Setup - 1.20"));
    // Without this check the loop below would pass even if free space was never asked for.
    QVERIFY(!disk->Asked.isEmpty());
    // Comparing as QDir ignores differences such as a closing slash.
    for (const QString& asked : std::as_const(disk->Asked))
        QCOMPARE(QDir(asked), QDir(folder.Dir()));
    // Nothing is left beside the file.
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("0004.DHX")});
    if (existing) {
        // A project saved before is never replaced by a file cut short.
        QCOMPARE(TestFolder::ReadFile(path), before);
        return;
    }
    // A new project keeps what reached the disk; it reads as the image
    // with the missing words at their defaults.
    QCOMPARE(TestFolder::ReadFile(path), Lines(IntelHex::DataRecords(DefaultImage()), records, framing, end));
    folder.Dialogs->Boxes.clear();
    // A file without its end record still loads, and so does the empty one from the first row.
    QCOMPARE(w->ReadProjectFile(path), TMVQ40Setup::ReadResult::Loaded);
    // The words that were written are defaults too, so the result is the default image in each
    // row.
    QCOMPARE(w->ProjectImage, DefaultImage());
    QVERIFY(folder.Dialogs->Boxes.isEmpty());
}

void ProjectFileTest::failedWriteKeepsExistingProject()
{
    TestFolder folder;
    auto w = folder.Open();
    const QString path = folder.Dir() + QStringLiteral("0002.DHX");
    const QByteArray before = HexFile(ProjectWith(QStringLiteral("Keep me"), 5));
    TestFolder::WriteFile(path, before);
    w->CurrentProjectFile = QStringLiteral("0002.DHX");
    // Every word written: a file of about 2 kB, more than the limit allows.
    w->SetupImage.fill(0x1234);
    folder.Dialogs->Boxes.clear();
    {
        // The limit covers all files the process writes, a redirected test log included, so it is
        // held for this one call only.
        FileSizeLimit limit(600);
        w->WriteProjectFile(path);
    }
    QCOMPARE(folder.Dialogs->Texts(), QStringList{WriteError});
    // The old project survives byte for byte, so a write may not touch it before the new content
    // is complete.
    QCOMPARE(TestFolder::ReadFile(path), before);
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("0002.DHX")});
    QCOMPARE(w->CurrentProjectFile, QStringLiteral("0002.DHX"));
}

void ProjectFileTest::failedWriteOfNewProjectLeavesNoFile()
{
    TestFolder folder;
    auto w = folder.Open();
    w->SetupImage.fill(0x1234);
    folder.Dialogs->Boxes.clear();
    {
        FileSizeLimit limit(600);
        w->WriteProjectFile(folder.Dir() + QStringLiteral("0001.DHX"));
    }
    QCOMPARE(folder.Dialogs->Texts(), QStringList{WriteError});
    // Unlike on a full disk, where a new project keeps its first part, a failed write leaves
    // nothing behind.
    QCOMPARE(Entries(folder), QStringList{});
    // The window must not take the name of a file that was never made.
    QCOMPARE(w->CurrentProjectFile, QString());
}

void ProjectFileTest::folderThatCannotBeWritten()
{
    TestFolder folder;
    auto w = folder.Open();
    folder.Dialogs->Boxes.clear();
    // The missing folder is not created for the caller; the write fails and the title stays
    // without a file name.
    w->WriteProjectFile(folder.Dir() + QStringLiteral("gone/0001.DHX"));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{WriteError});
    QCOMPARE(w->windowTitle(), QStringLiteral("MVQ40 Setup - 1.20"));
}

void ProjectFileTest::read_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message"); // %1: the path
    QTest::addColumn<QString>("current"); // CurrentProjectFile afterwards
    using R = TMVQ40Setup::ReadResult;
    QTest::newRow("loaded") << "project" << int(R::Loaded) << ""
                            << "0003.DHX";
    QTest::newRow("cut short") << "cut short" << int(R::Loaded) << ""
                               << "0003.DHX";
    // A file that cannot be read leaves the current project name alone.
    QTest::newRow("missing") << "missing" << int(R::Unreadable) << "Error reading %1 from disk\r\n"
                             << "BEFORE.DHX";
    QTest::newRow("a folder") << "folder" << int(R::Unreadable) << "Error reading %1 from disk\r\n"
                              << "BEFORE.DHX";
    // Once a file has been read but not understood, the current name is cleared.
    QTest::newRow("unparsable") << "bad line" << int(R::Unparsable) << "Error parsing data from:\r\n%1\r\n"
                                << "";
    QTest::newRow("many bad lines, one message")
        << "bad lines" << int(R::Unparsable) << "Error parsing data from:\r\n%1\r\n"
        << "";
}

void ProjectFileTest::read()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QString, current);
    TestFolder folder;
    auto w = folder.Open();
    const QString path = folder.Dir() + QStringLiteral("0003.DHX");
    const ImageWords project = ProjectWith(QStringLiteral("Pump"), 5);
    // The default image is expected after any failure, and it also supplies the words that a short
    // file lacks.
    ImageWords expected = DefaultImage();
    if (kind == QLatin1String("project")) {
        TestFolder::WriteFile(path, HexFile(project));
        expected = project;
    } else if (kind == QLatin1String("cut short")) {
        // 62 bytes are the address record of 17 and one data record of 45.
        TestFolder::WriteFile(path, HexFile(project).left(62)); // address record and words 0 to 7
        std::copy(project.begin(), project.begin() + 8, expected.begin());
    } else if (kind == QLatin1String("folder")) {
        // A folder takes the place of the file, so the path exists but cannot be read as a
        // project.
        QVERIFY(QDir(folder.Dir()).mkdir(QStringLiteral("0003.DHX")));
    } else if (kind == QLatin1String("bad line")) {
        // The space puts the hex digits out of place in the address record and in any other record
        // that starts with :0200.
        TestFolder::WriteFile(path, HexFile(project).replace(":0200", ": 0200"));
    } else if (kind == QLatin1String("bad lines")) {
        // Without their colons all the lines are bad, yet a single message is expected.
        TestFolder::WriteFile(path, HexFile(project).toLower().replace(":", ";"));
    }
    w->CurrentProjectFile = QStringLiteral("BEFORE.DHX");
    // A value found in no expected image, so the comparison fails if a read leaves the old image
    // in place, even when the file is missing.
    w->ProjectImage.fill(0x4444);
    folder.Dialogs->Boxes.clear();

    QCOMPARE(int(w->ReadProjectFile(path)), result);
    QCOMPARE(w->ProjectImage, expected);
    QCOMPARE(w->CurrentProjectFile, current);
    if (message.isEmpty()) {
        QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    } else {
        QCOMPARE(folder.Dialogs->Texts(), QStringList{message.arg(path)});
        QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
    }
}

void ProjectFileTest::longPathsAndNamesAreUsedWhole()
{
    TestFolder folder;
    const QString deep = folder.Dir() + QString(40, QLatin1Char('a')) + QLatin1Char('/') +
                         QString(40, QLatin1Char('b')) + QLatin1Char('/');
    // Both levels have to exist beforehand, as writing a project does not create folders.
    QVERIFY(QDir().mkpath(deep));
    const QString name = QStringLiteral("Substation north, feeder 12, relay panel B.DHX");
    const QString path = deep + name;
    // Guards the test itself: if the folder or name were shortened, it would no longer show that
    // long ones are kept whole.
    QVERIFY(path.size() > 79 && name.size() > 30);
    auto w = folder.Open();
    SetDescriptionText(w->SetupImage, QStringLiteral("Feeder 12"));
    w->WriteProjectFile(path);
    QCOMPARE(w->CurrentProjectFile, name);
    QCOMPARE(TestFolder::ReadFile(path), HexFile(w->SetupImage));
    QCOMPARE(QDir(deep).entryList(QDir::Files), QStringList{name});

    // Cleared so that the name checked below must come from the read and not from the write before
    // it.
    w->CurrentProjectFile.clear();
    QCOMPARE(w->ReadProjectFile(path), TMVQ40Setup::ReadResult::Loaded);
    QCOMPARE(w->CurrentProjectFile, name);
    QCOMPARE(DescriptionText(w->ProjectImage), QStringLiteral("Feeder 12"));
}

QTEST_MAIN(ProjectFileTest)
#include "tst_projectfile.moc"

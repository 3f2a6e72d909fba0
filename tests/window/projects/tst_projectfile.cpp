// Writing and reading project files from the window: messages, the title,
// full disks and failed writes.
#include <QDirIterator>

#include <map>
#include <sys/stat.h>

#include "io/FilePaths.h"
#include "support/FileSystems.h"
#include "support/ProjectFixture.h"

namespace
{

// Bytes in the folder's files, counting files this process holds open
// there that have no name (one made with O_TMPFILE, or one removed).
qint64 UsedBytes(const QString& dir)
{
    std::map<std::pair<dev_t, ino_t>, qint64> files;
    const auto note = [&files](const QString& path) {
        struct stat info {
        };
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode))
            files[{info.st_dev, info.st_ino}] = info.st_size;
    };
    QDirIterator names(dir, QDir::Files | QDir::Hidden | QDir::System);
    while (names.hasNext())
        note(names.next());
    const QString folder = QDir(dir).canonicalPath() + QLatin1Char('/');
    QDirIterator open(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (open.hasNext()) {
        const QString fd = open.next();
        if (QFile::symLinkTarget(fd).startsWith(folder))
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
    qint64 Room = 0;
    qint64 Baseline = 0;
    QStringList Asked;
};

Environment WithDisk(const TestFolder& folder, const std::shared_ptr<FillingDisk>& disk)
{
    Environment env = folder.Env();
    env.FreeSpace = [disk](const QString& dir) -> int64_t {
        disk->Asked << dir;
        return disk->Room - (UsedBytes(disk->Dir) - disk->Baseline);
    };
    return env;
}

} // namespace

class ProjectFileTest : public QObject
{
    Q_OBJECT

  private slots:
    void writeReportsAndNamesTheProject();
    void diskFull_data();
    void diskFull();
    void unknownFreeSpace();
    void failedWrites_data();
    void failedWrites();
    void read_data();
    void read();
    void longPathsAndNamesAreUsedWhole();
};

void ProjectFileTest::writeReportsAndNamesTheProject()
{
    TestFolder folder;
    auto w = folder.Open();
    QCOMPARE(WindowProbe::SetupImage(*w), DefaultImage());
    SetDescriptionText(WindowProbe::SetupImage(*w), QStringLiteral("Pump"));
    folder.Dialogs->Boxes.clear();

    const QString path = folder.Dir() + QStringLiteral("0007.DHX");
    TestFolder::WriteFile(path, "an older file that is replaced\r\n");
    WindowProbe::WriteProjectFile(*w, path);
    QCOMPARE(TestFolder::ReadFile(path), HexFile(WindowProbe::SetupImage(*w)));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Information);
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0007.DHX"));
    QCOMPARE(w->windowTitle(), QStringLiteral("0007.DHX - MVQ40 Setup - 1.20"));
    QCOMPARE(Entries(folder), QStringList{QStringLiteral("0007.DHX")});
}

void ProjectFileTest::diskFull_data()
{
    // The default image's file holds 200 bytes. Before each line the free
    // space is asked, counting the lines before it as written: more than 20
    // bytes must stay for the end-of-file record after the last data record,
    // so the file is written only with more than 207 bytes free.
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("full");
    for (bool existing : {false, true}) {
        const char* kind = existing ? "over a project: " : "new file: ";
        QTest::addRow("%snothing free", kind) << existing << 0 << true;
        QTest::addRow("%s20 bytes free", kind) << existing << 20 << true;
        QTest::addRow("%sroom for the first data record only", kind) << existing << 66 << true;
        QTest::addRow("%sno room left for the end record", kind) << existing << 207 << true;
        QTest::addRow("%sjust enough", kind) << existing << 208 << false;
    }
}

void ProjectFileTest::diskFull()
{
    QFETCH(bool, existing);
    QFETCH(int, room);
    QFETCH(bool, full);
    TestFolder folder;
    auto disk = std::make_shared<FillingDisk>();
    disk->Dir = folder.Dir();
    disk->Room = 1 << 20;
    auto w = folder.Open(WithDisk(folder, disk));
    const QString path = folder.Dir() + QStringLiteral("0004.DHX");
    const QByteArray before = HexFile(ProjectWith(QStringLiteral("Saved before"), 10));
    if (existing)
        TestFolder::WriteFile(path, before);
    WindowProbe::CurrentProjectFile(*w) = QStringLiteral("0004.DHX");
    WindowProbe::RefreshTitle(*w);
    WindowProbe::SetupImage(*w) = DefaultImage();
    QCOMPARE(HexFile(WindowProbe::SetupImage(*w)).size(), 200);
    folder.Dialogs->Boxes.clear();
    disk->Baseline = UsedBytes(folder.Dir());
    disk->Room = room;
    disk->Asked.clear();

    const ProjectWriteStatus result = WindowProbe::WriteProjectFile(*w, path, !existing);
    QVERIFY(!disk->Asked.isEmpty());
    for (const QString& asked : std::as_const(disk->Asked))
        QCOMPARE(QDir(asked), QDir(folder.Dir()));
    QCOMPARE(Entries(folder), existing || !full ? QStringList{QStringLiteral("0004.DHX")} : QStringList{});
    if (!full) {
        QCOMPARE(result, ProjectWriteStatus::Written);
        QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
        QCOMPARE(TestFolder::ReadFile(path), HexFile(DefaultImage()));
        return;
    }
    QCOMPARE(result, ProjectWriteStatus::NotWritten);
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{FailedSave(DiskFullHead, path, QStringLiteral("Only %1 bytes are free there.").arg(room),
                                    existing ? OldKept : NotSaved)});
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QStringLiteral("0004.DHX"));
    QCOMPARE(w->windowTitle(), QStringLiteral("0004.DHX - MVQ40 Setup - 1.20"));
    // A project saved before is never replaced by a file cut short, and no
    // file holding part of the settings is left under a project's name.
    if (existing)
        QCOMPARE(TestFolder::ReadFile(path), before);
}

// Free space that cannot be known is no full disk: the file is written.
void ProjectFileTest::unknownFreeSpace()
{
    TestFolder folder;
    Environment env = folder.Env();
    env.FreeSpace = [](const QString&) -> int64_t { return -1; };
    auto w = folder.Open(env);
    SetDescriptionText(WindowProbe::SetupImage(*w), QStringLiteral("Pump"));
    folder.Dialogs->Boxes.clear();
    const QString path = folder.Dir() + QStringLiteral("0001.DHX");
    QCOMPARE(WindowProbe::WriteProjectFile(*w, path, true), ProjectWriteStatus::Written);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{Written});
    QCOMPARE(TestFolder::ReadFile(path), HexFile(WindowProbe::SetupImage(*w)));
}

void ProjectFileTest::failedWrites_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::newRow("over a project, file size limit") << true << "0002.DHX" << EFBIG;
    QTest::newRow("new project, file size limit") << false << "0002.DHX" << EFBIG;
    QTest::newRow("folder gone") << false << "gone/0001.DHX" << ENOENT;
}

void ProjectFileTest::failedWrites()
{
    QFETCH(bool, existing);
    QFETCH(QString, name);
    QFETCH(int, error);
    TestFolder folder;
    auto w = folder.Open();
    const QString path = folder.Dir() + name;
    const QByteArray before = HexFile(ProjectWith(QStringLiteral("Keep me"), 5));
    if (existing)
        TestFolder::WriteFile(path, before);
    // Every word written: a file of about 2 kB, more than the limit allows.
    WindowProbe::SetupImage(*w).fill(0x1234);
    folder.Dialogs->Boxes.clear();
    ProjectWriteStatus result;
    {
        FileSizeLimit limit(600);
        result = WindowProbe::WriteProjectFile(*w, path, !existing);
    }
    QCOMPARE(result, ProjectWriteStatus::NotWritten);
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{FailedSave(WriteError, path, SystemText(error), existing ? OldKept : NotSaved)});
    QCOMPARE(Entries(folder), existing ? QStringList{name} : QStringList{});
    if (existing)
        QCOMPARE(TestFolder::ReadFile(path), before);
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), QString());
    QCOMPARE(w->windowTitle(), QStringLiteral("MVQ40 Setup - 1.20"));
}

void ProjectFileTest::read_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message"); // %1: the path
    QTest::addColumn<QString>("current"); // CurrentProjectFile afterwards
    using R = ProjectReadStatus;
    QTest::newRow("loaded") << "project" << int(R::Read) << ""
                            << "0003.DHX";
    QTest::newRow("cut short") << "cut short" << int(R::Read) << ""
                               << "0003.DHX";
    QTest::newRow("missing") << "missing" << int(R::Unreadable) << "Error reading %1 from disk\r\n"
                             << "BEFORE.DHX";
    QTest::newRow("a folder") << "folder" << int(R::Unreadable) << "Error reading %1 from disk\r\n"
                              << "BEFORE.DHX";
    // Never opened: opening a pipe waits for a writer, a link to /dev/zero
    // reads forever, a serial device may block or change its lines.
    QTest::newRow("a pipe") << "fifo" << int(R::Unreadable) << "Error reading %1 from disk\r\n"
                            << "BEFORE.DHX";
    QTest::newRow("a link to /dev/zero") << "/dev/zero" << int(R::Unreadable) << "Error reading %1 from disk\r\n"
                                         << "BEFORE.DHX";
    if (InfoOf(QStringLiteral("/dev/ttyS0")).Exists)
        QTest::newRow("a link to /dev/ttyS0") << "/dev/ttyS0" << int(R::Unreadable) << "Error reading %1 from disk\r\n"
                                              << "BEFORE.DHX";
    QTest::newRow("far larger than a project file")
        << "too large" << int(R::Unreadable) << "Error reading %1 from disk\r\n"
        << "BEFORE.DHX";
    QTest::newRow("generous blank lines") << "blank lines" << int(R::Read) << ""
                                          << "0003.DHX";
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
    ImageWords expected = DefaultImage();
    if (kind == QLatin1String("project")) {
        TestFolder::WriteFile(path, HexFile(project));
        expected = project;
    } else if (kind == QLatin1String("cut short")) {
        TestFolder::WriteFile(path, HexFile(project).left(62)); // address record and words 0 to 7
        std::copy(project.begin(), project.begin() + 8, expected.begin());
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(folder.Dir()).mkdir(QStringLiteral("0003.DHX")));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (kind.startsWith(QLatin1Char('/'))) {
        QVERIFY(QFile::link(kind, path));
    } else if (kind == QLatin1String("too large")) {
        // A sound project behind a megabyte of blank lines.
        TestFolder::WriteFile(path, QByteArray(1 << 20, '\r') + HexFile(project));
    } else if (kind == QLatin1String("blank lines")) {
        // Far more than anyone types, well within the bound.
        QByteArray spaced;
        for (const QByteArray& line : HexFile(project).trimmed().split('\n'))
            spaced += line.trimmed() + QByteArray("\r\n").repeated(20000);
        TestFolder::WriteFile(path, spaced);
        QVERIFY(spaced.size() > 250000);
        expected = project;
    } else if (kind == QLatin1String("bad line")) {
        TestFolder::WriteFile(path, HexFile(project).replace(":0200", ": 0200"));
    } else if (kind == QLatin1String("bad lines")) {
        TestFolder::WriteFile(path, HexFile(project).toLower().replace(":", ";"));
    }
    WindowProbe::CurrentProjectFile(*w) = QStringLiteral("BEFORE.DHX");
    WindowProbe::ProjectImage(*w).fill(0x4444);
    folder.Dialogs->Boxes.clear();

    QCOMPARE(int(WindowProbe::ReadProjectFile(*w, path)), result);
    QCOMPARE(WindowProbe::ProjectImage(*w), expected);
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), current);
    if (message.isEmpty()) {
        QCOMPARE(folder.Dialogs->Texts(), QStringList{});
    } else {
        QCOMPARE(folder.Dialogs->Texts(), QStringList{message.arg(path)});
        QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
        // Why, on request.
        if (result == int(ProjectReadStatus::Unreadable))
            QVERIFY(!folder.Dialogs->Boxes[0].Details.isEmpty());
    }
}

void ProjectFileTest::longPathsAndNamesAreUsedWhole()
{
    TestFolder folder;
    const QString deep = folder.Dir() + QString(40, QLatin1Char('a')) + QLatin1Char('/') +
                         QString(40, QLatin1Char('b')) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(deep));
    const QString name = QStringLiteral("Substation north, feeder 12, relay panel B.DHX");
    const QString path = deep + name;
    QVERIFY(path.size() > 79 && name.size() > 30);
    auto w = folder.Open();
    SetDescriptionText(WindowProbe::SetupImage(*w), QStringLiteral("Feeder 12"));
    WindowProbe::WriteProjectFile(*w, path);
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), name);
    QCOMPARE(TestFolder::ReadFile(path), HexFile(WindowProbe::SetupImage(*w)));
    QCOMPARE(QDir(deep).entryList(QDir::Files), QStringList{name});

    WindowProbe::CurrentProjectFile(*w).clear();
    QCOMPARE(WindowProbe::ReadProjectFile(*w, path), ProjectReadStatus::Read);
    QCOMPARE(WindowProbe::CurrentProjectFile(*w), name);
    QCOMPARE(DescriptionText(WindowProbe::ProjectImage(*w)), QStringLiteral("Feeder 12"));
}

QTEST_MAIN(ProjectFileTest)
#include "tst_projectfile.moc"

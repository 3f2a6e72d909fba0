// Where the program keeps its INI file and projects: beside a portable
// copy, else in the user's data folder; folder names that are not UTF-8.
#include <QCoreApplication>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "support/FileSystems.h"

namespace
{

QByteArray Bytes(const QString& path)
{
    return PathToBytes(path);
}

int ModeOf(const QString& path)
{
    struct stat info {
    };
    if (::stat(Bytes(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

bool IsFolder(const QString& path)
{
    return InfoOf(path).Folder;
}

} // namespace

class ProgramFolderTest : public QObject
{
    Q_OBJECT

  private slots:
    void paths_data();
    void paths();
    void userDataFolder_data();
    void userDataFolder();
    void agreesWithQStandardPaths();
    void choice_data();
    void choice();
    void unknownExecutable();
    void makeFolder();
    void makeFolderFails_data();
    void makeFolderFails();
    void entriesOfALargeFolder();
    void cleanupTestCase();

  private:
    QTemporaryDir Temp;
    QString At(const QByteArray& bytes) const { return PathFromBytes(QFile::encodeName(Temp.path()) + '/' + bytes); }
};

void ProgramFolderTest::paths_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("ini");
    QTest::newRow("extension replaced") << "/opt/tools/SETUP.EXE"
                                        << "/opt/tools/"
                                        << "/opt/tools/SETUP.INI";
    QTest::newRow("no extension") << "/usr/local/bin/mvq40-setup"
                                  << "/usr/local/bin/"
                                  << "/usr/local/bin/mvq40-setup.INI";
    QTest::newRow("dot in a folder name only") << "/home/a.b/setup"
                                               << "/home/a.b/"
                                               << "/home/a.b/setup.INI";
    QTest::newRow("last dot counts") << "/x/my.setup.bin"
                                     << "/x/"
                                     << "/x/my.setup.INI";
}

void ProgramFolderTest::paths()
{
    QFETCH(QString, executable);
    QFETCH(QString, directory);
    QFETCH(QString, ini);
    QCOMPARE(ProgramDirectoryOf(executable), directory);
    QCOMPARE(IniPathOf(executable), ini);
}

void ProgramFolderTest::userDataFolder_data()
{
    QTest::addColumn<QByteArray>("xdg");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("passwd");
    QTest::addColumn<QByteArray>("folder"); // bytes; empty: none
    QTest::newRow("HOME") << QByteArray() << QByteArray("/home/anna") << QByteArray("/srv/x")
                          << QByteArray("/home/anna/.local/share/mvq40-setup/");
    QTest::newRow("HOME with a slash") << QByteArray() << QByteArray("/home/anna/") << QByteArray()
                                       << QByteArray("/home/anna/.local/share/mvq40-setup/");
    QTest::newRow("XDG_DATA_HOME first") << QByteArray("/data/anna") << QByteArray("/home/anna") << QByteArray()
                                         << QByteArray("/data/anna/mvq40-setup/");
    QTest::newRow("relative XDG_DATA_HOME ignored") << QByteArray("data") << QByteArray("/home/anna") << QByteArray()
                                                    << QByteArray("/home/anna/.local/share/mvq40-setup/");
    QTest::newRow("no HOME: the user database") << QByteArray() << QByteArray() << QByteArray("/var/lib/anna")
                                                << QByteArray("/var/lib/anna/.local/share/mvq40-setup/");
    QTest::newRow("relative HOME ignored") << QByteArray() << QByteArray("anna") << QByteArray("/home/anna")
                                           << QByteArray("/home/anna/.local/share/mvq40-setup/");
    QTest::newRow("a home that is not UTF-8") << QByteArray() << QByteArray("/home/Ren\xe9") << QByteArray()
                                              << QByteArray("/home/Ren\xe9/.local/share/mvq40-setup/");
    QTest::newRow("nothing to go by") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
}

void ProgramFolderTest::userDataFolder()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, passwd);
    QFETCH(QByteArray, folder);
    QCOMPARE(Bytes(UserDataFolderOf(xdg, home, passwd)), folder);
}

// The folder is the one Qt names for the program's data, where Qt can name
// it (its names are UTF-8 only).
void ProgramFolderTest::agreesWithQStandardPaths()
{
    QCOMPARE(QCoreApplication::applicationName(), QLatin1String(UserFolderName));
    for (const QByteArray& xdg : {QByteArray(), QByteArray("/tmp/xdg data")}) {
        qputenv("XDG_DATA_HOME", xdg);
        QCOMPARE(UserDataFolder(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/');
    }
}

void ProgramFolderTest::choice_data()
{
    QTest::addColumn<QByteArray>("folder");     // below the temporary folder
    QTest::addColumn<QByteArray>("executable"); // its name in there
    QTest::addColumn<QByteArray>("beside");     // what stands there: "" nothing, "file", "folder", "link"
    QTest::addColumn<QByteArray>("ini");        // the INI file's name
    QTest::newRow("installed: no INI file beside")
        << QByteArray("bin") << QByteArray("mvq40-setup") << QByteArray() << QByteArray("mvq40-setup.INI");
    QTest::newRow("portable") << QByteArray("stick") << QByteArray("mvq40-setup") << QByteArray("file")
                              << QByteArray("mvq40-setup.INI");
    QTest::newRow("portable, a folder not UTF-8")
        << QByteArray("caf\xe9") << QByteArray("mvq40-setup") << QByteArray("file") << QByteArray("mvq40-setup.INI");
    QTest::newRow("portable, renamed with an extension")
        << QByteArray("tools") << QByteArray("SETUP.EXE") << QByteArray("file") << QByteArray("SETUP.INI");
    // What the user put there is heard of at start-up, not passed over.
    QTest::newRow("an INI folder beside it")
        << QByteArray("odd") << QByteArray("mvq40-setup") << QByteArray("folder") << QByteArray("mvq40-setup.INI");
    QTest::newRow("a dangling INI link beside it")
        << QByteArray("link") << QByteArray("mvq40-setup") << QByteArray("link") << QByteArray("mvq40-setup.INI");
    QTest::newRow("another program's INI file only")
        << QByteArray("other") << QByteArray("mvq40-setup") << QByteArray("other") << QByteArray("mvq40-setup.INI");
}

void ProgramFolderTest::choice()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, executable);
    QFETCH(QByteArray, beside);
    QFETCH(QByteArray, ini);
    const QString own = At(folder) + u'/';
    QVERIFY(::mkdir(Bytes(own).constData(), 0755) == 0);
    const QByteArray iniPath = Bytes(own) + ini;
    if (beside == "file")
        QVERIFY(::close(::creat(iniPath.constData(), 0644)) == 0);
    else if (beside == "folder")
        QVERIFY(::mkdir(iniPath.constData(), 0755) == 0);
    else if (beside == "link")
        QVERIFY(::symlink("nowhere", iniPath.constData()) == 0);
    else if (beside == "other")
        QVERIFY(::close(::creat((Bytes(own) + "other.INI").constData(), 0644)) == 0);
    const bool portable = beside == "file" || beside == "folder" || beside == "link";

    const QString user = At("home/.local/share/mvq40-setup/");
    const ProgramFolder chosen = ChooseProgramFolder(own + PathFromBytes(executable), user);
    QCOMPARE(chosen.Problem, QString());
    QCOMPARE(chosen.Portable, portable);
    QCOMPARE(Bytes(chosen.Directory), Bytes(portable ? own : user));
    QCOMPARE(Bytes(chosen.IniPath), Bytes(portable ? own : user) + ini);
    // Choosing makes nothing.
    QVERIFY(!InfoOf(At("home")).Exists);
}

void ProgramFolderTest::unknownExecutable()
{
    const ProgramFolder chosen = ChooseProgramFolder(QString(), At("home/"));
    QCOMPARE(chosen.Problem, QStringLiteral("Unable to find the program folder\r\n"));
    QVERIFY(chosen.ProblemDetails.contains(QLatin1String("/proc/self/exe")));
    QCOMPARE(chosen.Directory, QString());
    QCOMPARE(chosen.IniPath, QString());

    // Nowhere for the user's files either.
    const QString own = At("nohome") + u'/';
    QVERIFY(::mkdir(Bytes(own).constData(), 0755) == 0);
    const ProgramFolder none = ChooseProgramFolder(own + QStringLiteral("mvq40-setup"), QString());
    QCOMPARE(none.Problem, QStringLiteral("Unable to find the program folder\r\n"));
    QVERIFY2(none.ProblemDetails.contains(own + QStringLiteral("mvq40-setup.INI")), qPrintable(none.ProblemDetails));
    QCOMPARE(none.Directory, QString());
}

void ProgramFolderTest::makeFolder()
{
    const QString folder = At("fresh/caf\xe9/.local/share/mvq40-setup/");
    FolderMakeOutcome made = MakeFolder(folder);
    QCOMPARE(made.Status, FolderMakeStatus::Made);
    QCOMPARE(made.Reason, QString());
    QVERIFY(IsFolder(folder));
    // Made for the user alone, each folder that was missing.
    QCOMPARE(ModeOf(folder), 0700);
    QCOMPARE(ModeOf(At("fresh/caf\xe9/.local")), 0700);
    // There already: nothing to do, nothing changed.
    QVERIFY(::chmod(Bytes(folder).constData(), 0750) == 0);
    QCOMPARE(MakeFolder(folder).Status, FolderMakeStatus::Made);
    QCOMPARE(ModeOf(folder), 0750);
    // A link to a folder is a folder.
    QVERIFY(::symlink(Bytes(folder).constData(), Bytes(At("linked")).constData()) == 0);
    made = MakeFolder(At("linked/"));
    QCOMPARE(made.Status, FolderMakeStatus::Made);
}

void ProgramFolderTest::makeFolderFails_data()
{
    QTest::addColumn<QByteArray>("inTheWay"); // "file" at the folder itself, "parent" a file as its parent
    QTest::addColumn<FolderMakeStatus>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file of that name") << QByteArray("file") << FolderMakeStatus::NotFolder
                                         << QString::fromLocal8Bit(strerror(ENOTDIR));
    QTest::newRow("a link of that name to a file")
        << QByteArray("link") << FolderMakeStatus::NotFolder << QString::fromLocal8Bit(strerror(ENOTDIR));
    QTest::newRow("a file as its parent")
        << QByteArray("parent") << FolderMakeStatus::Failed << QString::fromLocal8Bit(strerror(ENOTDIR));
    QTest::newRow("a parent the user may not write")
        << QByteArray("readonly") << FolderMakeStatus::Failed << QString::fromLocal8Bit(strerror(EACCES));
}

void ProgramFolderTest::makeFolderFails()
{
    QFETCH(QByteArray, inTheWay);
    QFETCH(FolderMakeStatus, status);
    QFETCH(QString, reason);
    const QString base = At("fails-" + inTheWay);
    QVERIFY(::mkdir(Bytes(base).constData(), 0755) == 0);
    QString folder = base + QStringLiteral("/share/mvq40-setup/");
    if (inTheWay == "file" || inTheWay == "link")
        folder = base + QStringLiteral("/mvq40-setup/");
    if (inTheWay == "file") {
        QVERIFY(::close(::creat(Bytes(base + QStringLiteral("/mvq40-setup")).constData(), 0644)) == 0);
    } else if (inTheWay == "link") {
        QVERIFY(::close(::creat(Bytes(base + QStringLiteral("/target")).constData(), 0644)) == 0);
        QVERIFY(::symlink("target", Bytes(base + QStringLiteral("/mvq40-setup")).constData()) == 0);
    } else if (inTheWay == "parent") {
        QVERIFY(::close(::creat(Bytes(base + QStringLiteral("/share")).constData(), 0644)) == 0);
    }
    FolderMakeOutcome made;
    if (inTheWay == "readonly") {
        // Root may write anywhere: another user may not write here.
        QVERIFY(::chmod(Bytes(base).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(Temp.path()).constData(), 0755) == 0);
        const OtherUser user;
        QVERIFY(user.Active);
        made = MakeFolder(folder);
    } else {
        made = MakeFolder(folder);
    }
    QCOMPARE(made.Status, status);
    QCOMPARE(made.Reason, reason);
}

// A folder of thousands of entries, whose looks several threads share:
// every entry visited once, in the listing's order, with its own state
// (links followed, a link to nothing without one), and a visit that stops.
void ProgramFolderTest::entriesOfALargeFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    constexpr int Files = 9000;
    for (int i = 0; i < Files; ++i) {
        const QByteArray path = Bytes(root + QStringLiteral("%1.DHX").arg(i, 4, 10, QLatin1Char('0')));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        // Each file's size tells it from its neighbours.
        QVERIFY(::ftruncate(fd, i) == 0);
        ::close(fd);
    }
    QVERIFY(::mkdir(Bytes(root + QStringLiteral("sub")).constData(), 0755) == 0);
    QVERIFY(::symlink("0042.DHX", Bytes(root + QStringLiteral("link.DHX")).constData()) == 0);
    QVERIFY(::symlink("nowhere", Bytes(root + QStringLiteral("dangling.DHX")).constData()) == 0);

    QList<QByteArray> listed;
    QVERIFY(VisitFolderNames(root, [&](QByteArrayView name) { listed.append(name.toByteArray()); }));
    QCOMPARE(int(listed.size()), Files + 3);
    QList<QByteArray> visited;
    QHash<QByteArray, PathInfo> states;
    int wrong = 0;
    QVERIFY(VisitFolderEntries(root, [&](const QByteArray& name, const PathInfo& info) {
        // The name is valid during the call only: kept as a copy.
        const QByteArray kept(name.constData(), name.size());
        visited.append(kept);
        states.insert(kept, info);
        const PathInfo expected = InfoOf(root + QString::fromUtf8(name));
        if (info.Exists != expected.Exists || info.Regular != expected.Regular || info.Folder != expected.Folder ||
            (expected.Exists && !SameFileState(info, expected)))
            ++wrong;
        return true;
    }));
    QCOMPARE(visited, listed);
    QCOMPARE(wrong, 0);
    // The states of a few by name, as they were made.
    QCOMPARE(states.value("8999.DHX").Size, 8999);
    QCOMPARE(states.value("0001.DHX").Size, 1);
    QVERIFY(states.value("sub").Folder);
    QCOMPARE(states.value("link.DHX").Size, 42);
    QVERIFY(!states.value("dangling.DHX").Exists);

    // A visit that returns false is the last.
    int seen = 0;
    QVERIFY(VisitFolderEntries(root, [&](const QByteArray&, const PathInfo&) { return ++seen < 100; }));
    QCOMPARE(seen, 100);
    QVERIFY(
        !VisitFolderEntries(root + QStringLiteral("missing"), [](const QByteArray&, const PathInfo&) { return true; }));
}

// QTemporaryDir cannot remove what it cannot name.
void ProgramFolderTest::cleanupTestCase()
{
    const auto remove = [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); };
    QCOMPARE(::nftw(QFile::encodeName(Temp.path()).constData(), remove, 16, FTW_DEPTH | FTW_PHYS), 0);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(UserFolderName));
    ProgramFolderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_programfolder.moc"

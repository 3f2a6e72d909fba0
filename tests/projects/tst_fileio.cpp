// Files of the program folder: names kept byte for byte, only regular
// files read, never more than the limit, never blocking on what is not a
// file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "projects/FilePaths.h"
#include "projects/SafeFile.h"

// Checks how paths pass between raw bytes and QString, and how folder listing, file queries and
// bounded reads behave on real file system objects. The data functions build tables that their
// test functions run row by row, and entries_data also makes the files, links and pipe that
// entries then reads. The temporary folder belongs to the test object, so what one test writes is
// still there for the next and names must not clash. Reads use a limit of 64 bytes, and the file
// sizes are chosen around it.
class TestFileIo : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    QString At(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    void Write(const char* name, const QByteArray& bytes) const
    {
        // QVERIFY returns from this helper alone, so after a failed open the caller still runs on
        // with the test marked as failed. The bytes are flushed when file goes out of scope.
        QFile file(At(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void pathBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("/home/user/0001.DHX") << QStringLiteral("/home/user/0001.DHX");
        QTest::newRow("utf-8") << QByteArray("\xc3\x96lwerk") << QStringLiteral("\u00d6lwerk");
        // Valid UTF-8 is decoded normally: these four bytes are U+1F50C, stored as the pair D83D
        // DD0C.
        QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x94\x8c") << QString::fromUtf8("\xf0\x9f\x94\x8c");
        // A byte that is not valid UTF-8 becomes the lone surrogate 0xDC00 plus the byte, here
        // 0xDC00 + 0xE9 = 0xDCE9, which no valid UTF-8 text decodes to.
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9/") << (QStringLiteral("caf") + QChar(0xDCE9) + u'/');
        QTest::newRow("0xff") << QByteArray("0002\xff.DHX") << (QStringLiteral("0002") + QChar(0xDCFF) + QStringLiteral(".DHX"));
        // 0xC3 opens a two-byte sequence, but the name ends there, so the byte is escaped by
        // itself.
        QTest::newRow("cut sequence") << QByteArray("a\xc3") << (QStringLiteral("a") + QChar(0xDCC3));
        // C0 80 is an overlong form of the zero byte. Decoding it would put a NUL into the path
        // and lose the original bytes, so each byte is escaped.
        QTest::newRow("overlong") << QByteArray("\xc0\x80") << (QString(QChar(0xDCC0)) + QChar(0xDC80));
        // These bytes would decode to the surrogate U+D800. Escaping them singly keeps the way
        // back to bytes unambiguous.
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80")
                                           << (QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80));
    }
    void pathBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(PathFromBytes(bytes), text);
        QCOMPARE(PathToBytes(text), bytes);
        // The escape is for file access; text meant for display must not carry it. Only the
        // latin-1 row holds 0xDCE9.
        QVERIFY(!DisplayPath(text).contains(QChar(0xDCE9)));
    }

    // Any bytes at all come back as they were.
    void pathBytesRoundTrip()
    {
        QByteArray every;
        // Zero is left out because it ends a path in the system calls. In rising order no lead
        // byte is followed by a continuation byte, so everything from 0x80 up takes the escape
        // route.
        for (int b = 1; b < 256; ++b)
            every.append(char(b));
        QCOMPARE(PathToBytes(PathFromBytes(every)), every);
        // The fixed seed gives the same 2000 names on each run, so a failure can be repeated.
        // Lengths are 1 to 12 and bytes 1 to 255.
        QRandomGenerator random(7);
        for (int i = 0; i < 2000; ++i) {
            QByteArray bytes(1 + int(random.bounded(12)), '\0');
            for (char& c : bytes)
                c = char(1 + random.bounded(255));
            QCOMPARE(PathToBytes(PathFromBytes(bytes)), bytes);
        }
    }

    // A folder and a file whose names are not UTF-8 are listed, looked at
    // and read like any other.
    void folderNotUtf8()
    {
        // The name is put together as bytes and created with system calls, so that PathFromBytes
        // is not needed to set up its own test.
        const QByteArray folder = QFile::encodeName(Dir.path()) + "/caf\xe9";
        QVERIFY(::mkdir(folder.constData(), 0700) == 0);
        const QByteArray file = folder + "/Caf\xe9.DHX";
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "hex\r\n", 5), ssize_t(5));
        ::close(fd);

        const QString folderPath = PathFromBytes(folder);
        const std::optional<QStringList> names = FolderEntries(folderPath);
        QVERIFY(names);
        QCOMPARE(names->size(), 1);
        QCOMPARE(PathToBytes(names->first()), QByteArray("Caf\xe9.DHX"));
        const QString path = folderPath + u'/' + names->first();
        const PathInfo info = InfoOf(path);
        QVERIFY(info.Exists && info.Regular && !info.Folder);
        QCOMPARE(info.Size, int64_t(5));
        QVERIFY(InfoOf(folderPath).Folder);
        const FileReadOutcome read = ReadRegularFile(path, 64);
        QCOMPARE(int(read.Status), int(FileReadStatus::Read));
        QCOMPARE(read.Bytes, QByteArray("hex\r\n"));
        // A folder that does not exist gives no list at all, which callers can tell from a list
        // without names.
        QVERIFY(!FolderEntries(folderPath + QStringLiteral("/missing")));
        // QTemporaryDir could not remove what it cannot name.
        QVERIFY(::unlink(file.constData()) == 0 && ::rmdir(folder.constData()) == 0);
    }

    void executable()
    {
        QCOMPARE(ExecutablePath(), QCoreApplication::applicationFilePath());
    }

    void entries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        QVERIFY(Dir.isValid());
        Write("small", ":00000001FF\r\n");
        // 64 bytes is exactly the limit entries passes and 65 is the first size beyond it.
        Write("limit", QByteArray(64, 'x'));
        Write("over", QByteArray(65, 'x'));
        Write("empty", {});
        // A plain blocking open for reading would hang here until a writer appears.
        QVERIFY(mkfifo(QFile::encodeName(At("fifo")).constData(), 0600) == 0);
        // Reading this would never reach an end, so the kind of the link's target has to be
        // checked, not just its size.
        QVERIFY(symlink("/dev/zero", QFile::encodeName(At("zero")).constData()) == 0);
        // A relative target is resolved from the link's own folder, so this leads to the file
        // written above.
        QVERIFY(symlink("small", QFile::encodeName(At("link")).constData()) == 0);
        QVERIFY(symlink("nowhere", QFile::encodeName(At("dangling")).constData()) == 0);
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("folder")));
        const auto row = [](const char* name, const QString& path, FileReadStatus status, const QByteArray& bytes) {
            QTest::newRow(name) << path << int(status) << bytes;
        };
        row("regular", At("small"), FileReadStatus::Read, ":00000001FF\r\n");
        row("link to a regular file", At("link"), FileReadStatus::Read, ":00000001FF\r\n");
        row("empty", At("empty"), FileReadStatus::Read, {});
        row("exactly the limit", At("limit"), FileReadStatus::Read, QByteArray(64, 'x'));
        // Too large means no bytes at all, not the first 64.
        row("one byte over", At("over"), FileReadStatus::TooLarge, {});
        row("missing", At("missing"), FileReadStatus::Missing, {});
        row("dangling link", At("dangling"), FileReadStatus::Missing, {});
        row("pipe without a writer", At("fifo"), FileReadStatus::NotRegular, {});
        row("link to /dev/zero", At("zero"), FileReadStatus::NotRegular, {});
        row("folder", At("folder"), FileReadStatus::NotRegular, {});
        // The row exists only on machines that have this device node.
        if (QFile::exists(QStringLiteral("/dev/ttyS0")))
            row("serial device", QStringLiteral("/dev/ttyS0"), FileReadStatus::NotRegular, {});
    }
    void entries()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, bytes);
        const FileReadOutcome outcome = ReadRegularFile(path, 64);
        QCOMPARE(int(outcome.Status), status);
        QCOMPARE(outcome.Bytes, bytes);
    }

    // Root may read anything; the refusal is checked as another user.
    void unreadable()
    {
        Write("secret", "x");
        QVERIFY(::chmod(QFile::encodeName(At("secret")).constData(), 0) == 0);
        const bool root = geteuid() == 0;
        if (root && seteuid(65534) != 0)
            QSKIP("cannot act as another user");
        const FileReadOutcome outcome = ReadRegularFile(At("secret"), 64);
        // The user is restored before any comparison, since a failing QCOMPARE returns at once and
        // would leave the remaining tests running as the other user.
        if (root)
            QVERIFY(seteuid(0) == 0);
        QCOMPARE(int(outcome.Status), int(FileReadStatus::Unreadable));
        QVERIFY(!outcome.Reason.isEmpty());
    }
};

// No window is needed, but the application object is: applicationFilePath relies on it.
QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_fileio.moc"

// Files of the program folder: names kept byte for byte, only regular
// files read, never more than the limit, never blocking on what is not a
// file.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "cli/OddEntries.h"
#include "io/FilePaths.h"
#include "io/SafeFile.h"
#include "support/FileSystems.h"

namespace
{

QStringList SortedEntries(const QString& folder)
{
    QStringList names = FolderEntries(folder).value_or(QStringList{QStringLiteral("<unreadable>")});
    names.sort();
    return names;
}

QByteArray Content(const QString& path)
{
    const FileReadOutcome read = ReadRegularFile(path, 1 << 20);
    return read.Status == FileReadStatus::Read ? read.Bytes : QByteArray("<not read>");
}

mode_t ModeOf(const QString& path)
{
    struct stat info {
    };
    ::stat(PathToBytes(path).constData(), &info);
    return info.st_mode & 07777;
}

mode_t Umask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The content written through a FileWriter in pieces of `piece` bytes (the
// last one shorter), then committed.
FileWriteOutcome WriteInPieces(const QString& path, const QByteArray& content, qsizetype piece,
                               WriteMode mode = WriteMode::Replace)
{
    FileWriter file(path, mode);
    for (qsizetype at = 0; at < content.size(); at += piece)
        file.Write(QByteArrayView(content).sliced(at, std::min(piece, content.size() - at)));
    return file.Commit();
}

} // namespace

class TestFileIo : public QObject
{
    Q_OBJECT

    QTemporaryDir Dir;
    int Terminal = -1, TerminalSlave = -1; // open for the test's life
    QString At(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    void Write(const char* name, const QByteArray& bytes) const
    {
        QFile file(At(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

  private slots:
    void pathBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // each byte that is not UTF-8 as U+FFFD
        const QChar odd = QChar::ReplacementCharacter;
        const QString plug = QString::fromUtf8("\xf0\x9f\x94\x8c");
        QTest::newRow("ascii") << QByteArray("/home/user/0001.DHX") << QStringLiteral("/home/user/0001.DHX")
                               << QStringLiteral("/home/user/0001.DHX");
        QTest::newRow("utf-8") << QByteArray("\xc3\x96lwerk") << QStringLiteral("\u00d6lwerk")
                               << QStringLiteral("\u00d6lwerk");
        QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x94\x8c") << plug << plug;
        QTest::newRow("latin-1 byte") << QByteArray("caf\xe9/") << (QStringLiteral("caf") + QChar(0xDCE9) + u'/')
                                      << (QStringLiteral("caf") + odd + u'/');
        QTest::newRow("0xff") << QByteArray("0002\xff.DHX")
                              << (QStringLiteral("0002") + QChar(0xDCFF) + QStringLiteral(".DHX"))
                              << (QStringLiteral("0002") + odd + QStringLiteral(".DHX"));
        QTest::newRow("cut sequence") << QByteArray("a\xc3") << (QStringLiteral("a") + QChar(0xDCC3))
                                      << (QStringLiteral("a") + odd);
        QTest::newRow("overlong") << QByteArray("\xc0\x80") << (QString(QChar(0xDCC0)) + QChar(0xDC80))
                                  << QString(2, odd);
        // Control bytes are a name's own, but never reach the user raw: a
        // new line would start a line of its own in a message.
        QTest::newRow("new lines") << QByteArray("x\nmvq40-cli: verified\n.DHX")
                                   << QStringLiteral("x\nmvq40-cli: verified\n.DHX")
                                   << QStringLiteral("x\\x0Amvq40-cli: verified\\x0A.DHX");
        QTest::newRow("escape, carriage return, delete")
            << QByteArray("a\x1b]0;t\x07\r\x7f") << QStringLiteral("a\x1b]0;t\x07\r\x7f")
            << QStringLiteral("a\\x1B]0;t\\x07\\x0D\\x7F");
        QTest::newRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << (QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80))
            << QString(3, odd);
    }
    void pathBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(PathFromBytes(bytes), text);
        QCOMPARE(PathToBytes(text), bytes);
        QCOMPARE(DisplayPath(text), shown);
    }

    // Any bytes at all come back as they were.
    void pathBytesRoundTrip()
    {
        QByteArray every;
        for (int b = 1; b < 256; ++b)
            every.append(char(b));
        QCOMPARE(PathToBytes(PathFromBytes(every)), every);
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
        QVERIFY(!FolderEntries(folderPath + QStringLiteral("/missing")));
        // Written under exactly those bytes, replaced and made new alike.
        QVERIFY(WriteFileSafely(path, "new\r\n"));
        const QByteArray other = folder + "/0002\xff.DHX";
        QCOMPARE(int(WriteWholeFile(PathFromBytes(other), "other\r\n", WriteMode::CreateNew).Status),
                 int(FileWriteStatus::Written));
        QCOMPARE(ReadRegularFile(PathFromBytes(file), 64).Bytes, QByteArray("new\r\n"));
        QCOMPARE(ReadRegularFile(PathFromBytes(other), 64).Bytes, QByteArray("other\r\n"));
        QCOMPARE(FolderEntries(folderPath)->size(), 2);
        QVERIFY(FreeBytes(folderPath) > 0);
        // QTemporaryDir could not remove what it cannot name.
        QVERIFY(::unlink(file.constData()) == 0 && ::unlink(other.constData()) == 0 &&
                ::rmdir(folder.constData()) == 0);
    }

    // Writing: the content arrives whole under the name, nothing is left
    // beside it, an old file's mode is kept.
    void writes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("createNew");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("piece"); // 0: WriteWholeFile, else a FileWriter's pieces
        // Each case whole, in pieces of three bytes, and in pieces that
        // wait in memory and go out past its 64 KiB.
        const auto row = [](const char* name, const char* setup, bool createNew, const QByteArray& content) {
            QTest::newRow(name) << setup << createNew << content << 0;
            QTest::addRow("%s, in pieces", name) << setup << createNew << content << 3;
            QTest::addRow("%s, 200 KiB in pieces", name)
                << setup << createNew << content.repeated(200 * 1024 / std::max<qsizetype>(1, content.size())) << 1000;
        };
        row("new file", "none", false, ":00000001FF\r\n");
        row("new file, only if new", "none", true, ":00000001FF\r\n");
        row("replacing", "old", false, "a longer content than before\r\n");
        row("replacing with less", "old", false, "x");
        QTest::newRow("empty content") << "old" << false << QByteArray() << 0;
        QTest::newRow("empty content, no piece") << "old" << false << QByteArray() << 3;
        row("through a link", "link", false, "through\r\n");
    }
    void writes()
    {
        QFETCH(QString, setup);
        QFETCH(bool, createNew);
        QFETCH(QByteArray, content);
        QFETCH(int, piece);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("0001.DHX"));
        const QString real = dir.filePath(QStringLiteral("elsewhere.DHX"));
        QStringList expected{QStringLiteral("0001.DHX")};
        if (setup == QLatin1String("old")) {
            QVERIFY(WriteFileSafely(path, "the old content\r\n"));
            QVERIFY(::chmod(PathToBytes(path).constData(), 0640) == 0);
        } else if (setup == QLatin1String("link")) {
            QVERIFY(WriteFileSafely(real, "the old content\r\n"));
            QVERIFY(::chmod(PathToBytes(real).constData(), 0604) == 0);
            QVERIFY(::symlink("elsewhere.DHX", PathToBytes(path).constData()) == 0);
            expected << QStringLiteral("elsewhere.DHX");
        }
        const WriteMode mode = createNew ? WriteMode::CreateNew : WriteMode::Replace;
        const FileWriteOutcome outcome =
            piece == 0 ? WriteWholeFile(path, content, mode) : WriteInPieces(path, content, piece, mode);
        QCOMPARE(int(outcome.Status), int(FileWriteStatus::Written));
        QVERIFY(!outcome.InPlace);
        QCOMPARE(Content(path), content);
        QCOMPARE(SortedEntries(dir.path()), expected);
        QVERIFY(SameFileState(outcome.Info, InfoOf(path)));
        if (setup == QLatin1String("none"))
            QCOMPARE(ModeOf(path), mode_t(0666 & ~Umask()));
        if (setup == QLatin1String("old"))
            QCOMPARE(ModeOf(path), mode_t(0640));
        if (setup == QLatin1String("link")) {
            QCOMPARE(QFileInfo(path).symLinkTarget(), real);
            QCOMPARE(ModeOf(real), mode_t(0604));
        }
    }

    // A new file never takes a name that is there, not even a dangling link.
    void createNewNeverReplaces_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a file") << "file";
        QTest::newRow("a dangling link") << "dangling";
        QTest::newRow("a folder") << "folder";
    }
    void createNewNeverReplaces()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("0002.DHX"));
        const QByteArray name = PathToBytes(path);
        if (what == QLatin1String("file"))
            QVERIFY(WriteFileSafely(path, "theirs\r\n"));
        else if (what == QLatin1String("dangling"))
            QVERIFY(::symlink("nowhere", name.constData()) == 0);
        else
            QVERIFY(::mkdir(name.constData(), 0700) == 0);
        const QStringList before = SortedEntries(dir.path());
        const FileWriteOutcome outcome = WriteWholeFile(path, "mine\r\n", WriteMode::CreateNew);
        QCOMPARE(int(outcome.Status), int(FileWriteStatus::Exists));
        QCOMPARE(SortedEntries(dir.path()), before);
        if (what == QLatin1String("file"))
            QCOMPARE(Content(path), QByteArray("theirs\r\n"));
    }

    // A name that stands for anything but a regular file, directly or
    // through a link, is never written nor replaced: a rename over a device
    // node would take it away, over a pipe would cut off its reader.
    void notRegularTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("pieces");
        const QStringList reasons = {"it is a pipe (FIFO)", "it is a pipe (FIFO)", "it is a device", "it is a socket",
                                     "it is a folder"};
        for (qsizetype k = 0; k < OddKinds().size(); ++k)
            for (const bool link : {false, true})
                for (const bool pieces : {false, true})
                    QTest::newRow(qPrintable(OddKinds()[k] + (link ? QStringLiteral(", through a link") : QString()) +
                                             (pieces ? QStringLiteral(", in pieces") : QString())))
                        << OddKinds()[k] << link << reasons[k] + QStringLiteral(", not a regular file") << pieces;
    }
    void notRegularTargets()
    {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        QFETCH(QString, reason);
        QFETCH(bool, pieces);
        QTemporaryDir dir;
        const OddEntry target(kind, PathToBytes(dir.filePath(QStringLiteral("0001.DHX"))));
        QVERIFY(target.Made);
        QString path = dir.filePath(QStringLiteral("0001.DHX"));
        if (throughLink) {
            path = dir.filePath(QStringLiteral("link.DHX"));
            QVERIFY(::symlink("0001.DHX", PathToBytes(path).constData()) == 0);
        }
        const QStringList before = SortedEntries(dir.path());
        const FileWriteOutcome outcome =
            pieces ? WriteInPieces(path, ":00000001FF\r\n", 4) : WriteWholeFile(path, ":00000001FF\r\n");
        QCOMPARE(int(outcome.Status), int(FileWriteStatus::Failed));
        QVERIFY(outcome.NotRegular);
        QVERIFY(outcome.OldKept);
        QVERIFY2(outcome.Reason.startsWith(reason), qPrintable(outcome.Reason));
        QVERIFY(target.Unchanged());
        QCOMPARE(SortedEntries(dir.path()), before);
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
    }

    // A link that leads nowhere is refused and stays; nothing is made where
    // it points or beside it.
    void danglingLinkKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("0001.DHX"));
        QVERIFY(::symlink("gone/backup.DHX", PathToBytes(path).constData()) == 0);
        const QStringList before = SortedEntries(dir.path());
        const FileWriteOutcome outcome = WriteWholeFile(path, ":00000001FF\r\n");
        QCOMPARE(int(outcome.Status), int(FileWriteStatus::Failed));
        QVERIFY(outcome.NotRegular);
        QVERIFY(outcome.OldKept);
        QVERIFY2(outcome.Reason.startsWith(QStringLiteral("it is a link to gone/backup.DHX, which is not there")),
                 qPrintable(outcome.Reason));
        QCOMPARE(SortedEntries(dir.path()), before);
        QCOMPARE(QFileInfo(path).symLinkTarget(), dir.filePath(QStringLiteral("gone/backup.DHX")));
    }

    // Why a read found nothing, in the one wording the window's boxes and
    // the command line's messages share, for real entries of each kind.
    void readFailureTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        for (const QString& kind : OddKinds())
            QTest::newRow(qPrintable(kind)) << kind << "it is not a regular file but a folder, a pipe or a device";
        QTest::newRow("missing") << "missing"
                                 << "there is no such file";
        QTest::newRow("too large") << "large"
                                   << "it holds 11 bytes, larger than the 10 that are read";
    }
    void readFailureTexts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("0001.DHX"));
        std::optional<OddEntry> odd;
        if (kind == "large") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("0123456789\n") == 11);
        } else if (kind != "missing") {
            odd.emplace(kind, PathToBytes(path));
            QVERIFY(odd->Made);
        }
        const FileReadOutcome read = ReadRegularFile(path, 10);
        QVERIFY(read.Status != FileReadStatus::Read);
        QCOMPARE(ReadFailureText(read, 10), text);
        QCOMPARE(ReadFailureSentence(read, 10), text.front().toUpper() + text.mid(1) + u'.');
    }

    // A name of the file system's limit can be written, new and replaced:
    // the temporary file's name fits under the limit too, and goes on after
    // the extension, so that it never reads as a project file.
    void longestName_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("255 bytes") << 255;
        QTest::newRow("249 bytes") << 249;
        QTest::newRow("254 bytes of two-byte letters") << 254; // its temporary name cuts one in two
    }
    void longestName()
    {
        QFETCH(int, length);
        QTemporaryDir dir;
        const QString name = length == 254 ? QString(125, QChar(0xE9)) + QStringLiteral(".DHX")
                                           : QString(length - 4, u'n') + QStringLiteral(".DHX");
        QCOMPARE(int(name.toUtf8().size()), length);
        const QString path = dir.filePath(name);
        for (const QByteArray& content : {QByteArray("first\r\n"), QByteArray("second\r\n")}) {
            const FileWriteOutcome outcome = WriteWholeFile(path, content);
            QVERIFY2(outcome.Status == FileWriteStatus::Written, qPrintable(outcome.Reason));
            QVERIFY(!outcome.InPlace);
            QCOMPARE(Content(path), content);
            QCOMPARE(SortedEntries(dir.path()), QStringList{name});
        }
    }

    // A failure leaves the old file, or no file, and nothing beside it.
    void failures_data()
    {
        QTest::addColumn<bool>("old");
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("piece"); // 0: WriteWholeFile, else a FileWriter's pieces
        for (const int piece : {0, 10, 70000}) {
            const QByteArray how = piece == 0 ? "" : ", in pieces of " + QByteArray::number(piece);
            QTest::newRow("folder missing" + how) << false << "gone/0001.DHX" << ENOENT << piece;
            QTest::newRow("file size limit, new file" + how) << false << "0001.DHX" << EFBIG << piece;
            QTest::newRow("file size limit, replacing" + how) << true << "0001.DHX" << EFBIG << piece;
        }
    }
    void failures()
    {
        QFETCH(bool, old);
        QFETCH(QString, where);
        QFETCH(int, error);
        QFETCH(int, piece);
        QTemporaryDir dir;
        const QString path = dir.filePath(where);
        if (old)
            QVERIFY(WriteFileSafely(path, "the old content\r\n"));
        const QStringList before = SortedEntries(dir.path());
        FileWriteOutcome outcome;
        {
            FileSizeLimit limit(piece == 70000 ? 100000 : 100);
            const QByteArray content(piece == 70000 ? 200000 : 1000, 'x');
            outcome = piece == 0 ? WriteWholeFile(path, content) : WriteInPieces(path, content, piece);
        }
        QCOMPARE(int(outcome.Status), int(FileWriteStatus::Failed));
        QCOMPARE(outcome.Error, error);
        QCOMPARE(outcome.Reason, QString::fromLocal8Bit(std::strerror(error)));
        QVERIFY(outcome.OldKept);
        QVERIFY(!IsDiskFull(outcome));
        QCOMPARE(SortedEntries(dir.path()), before);
        if (old)
            QCOMPARE(Content(path), QByteArray("the old content\r\n"));
    }

    // A folder the user may not write to: no temporary file can be made, so
    // a file the user may write is written in place; when that fails too,
    // the old content stays.
    void readOnlyFolder_data()
    {
        QTest::addColumn<bool>("fileWritable");
        QTest::addColumn<int>("newSize");
        QTest::addColumn<int>("sizeLimit"); // 0: none
        QTest::addColumn<int>("error");     // 0: written
        QTest::addColumn<bool>("pieces");
        for (const bool pieces : {false, true}) {
            const QByteArray how = pieces ? ", in pieces" : "";
            QTest::newRow("longer content" + how) << true << 900 << 0 << 0 << pieces;
            QTest::newRow("shorter content" + how) << true << 40 << 0 << 0 << pieces;
            QTest::newRow("file not writable" + how) << false << 900 << 0 << EACCES << pieces;
            QTest::newRow("longer than the size limit allows" + how) << true << 900 << 600 << EFBIG << pieces;
        }
    }
    void readOnlyFolder()
    {
        QFETCH(bool, fileWritable);
        QFETCH(int, newSize);
        QFETCH(int, sizeLimit);
        QFETCH(int, error);
        QFETCH(bool, pieces);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("0001.DHX"));
        const QByteArray old = QByteArray("old line\r\n").repeated(30);
        QVERIFY(WriteFileSafely(path, old));
        QVERIFY(::chmod(PathToBytes(path).constData(), fileWritable ? 0666 : 0444) == 0);
        QVERIFY(::chmod(PathToBytes(dir.path()).constData(), 0555) == 0);
        const QByteArray content(newSize, 'n');
        FileWriteOutcome outcome, newFile;
        {
            OtherUser user;
            if (!user.Active)
                QSKIP("cannot act as a user other than root");
            std::optional<FileSizeLimit> limit;
            if (sizeLimit)
                limit.emplace(rlim_t(sizeLimit));
            const QString other = dir.filePath(QStringLiteral("0002.DHX"));
            outcome = pieces ? WriteInPieces(path, content, 7) : WriteWholeFile(path, content);
            newFile = pieces ? WriteInPieces(other, content, 7) : WriteWholeFile(other, content);
        }
        QVERIFY(::chmod(PathToBytes(dir.path()).constData(), 0700) == 0);
        QCOMPARE(SortedEntries(dir.path()), QStringList{QStringLiteral("0001.DHX")});
        QCOMPARE(int(newFile.Status), int(FileWriteStatus::Failed));
        QCOMPARE(newFile.Error, EACCES);
        if (error == 0) {
            QCOMPARE(int(outcome.Status), int(FileWriteStatus::Written));
            QVERIFY(outcome.InPlace);
            QCOMPARE(Content(path), content);
            QVERIFY(SameFileState(outcome.Info, InfoOf(path)));
            return;
        }
        QCOMPARE(int(outcome.Status), int(FileWriteStatus::Failed));
        QCOMPARE(outcome.Error, error);
        QVERIFY(outcome.OldKept);
        QCOMPARE(Content(path), old);
    }

    // A real file system that fills up: its free space is told by the
    // folder itself; a write that does not fit keeps the old file.
    void fullFileSystem()
    {
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), 16);
        if (!disk.Mounted)
            QSKIP(qPrintable(disk.Reason));
        QCOMPARE(FreeBytes(dir.path()), int64_t(16384));
        const QString path = dir.filePath(QStringLiteral("0001.DHX"));
        QVERIFY(WriteFileSafely(path, "the old content\r\n"));
        QCOMPARE(FreeBytes(dir.path() + QStringLiteral("/")), int64_t(12288));
        disk.Fill();
        QCOMPARE(FreeBytes(dir.path()), int64_t(0));
        const FileWriteOutcome outcome = WriteWholeFile(path, QByteArray(5000, 'x'));
        QCOMPARE(int(outcome.Status), int(FileWriteStatus::Failed));
        QVERIFY(IsDiskFull(outcome));
        QVERIFY(outcome.OldKept);
        QCOMPARE(Content(path), QByteArray("the old content\r\n"));
        QCOMPARE(SortedEntries(dir.path()), (QStringList{".filler", "0001.DHX"}));
        disk.Free();
        QVERIFY(WriteFileSafely(path, QByteArray(5000, 'x')));
        QCOMPARE(Content(path).size(), 5000);
    }

    // A file written in pieces: until it is committed the old file is
    // there as it was, beside one temporary file; a writer abandoned or
    // destroyed leaves the old file and nothing beside it.
    void writerKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("committed") << "commit";
        QTest::newRow("abandoned") << "abandon";
        QTest::newRow("destroyed") << "destroy";
        QTest::newRow("abandoned, then committed") << "abandon, commit";
    }
    void writerKeepsTheOldFile()
    {
        QFETCH(QString, end);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.csv"));
        QVERIFY(WriteFileSafely(path, "the old table\r\n"));
        const QByteArray row = "0001.DHX,Feeder one,5 %\r\n";
        FileWriteOutcome outcome;
        {
            FileWriter file(path);
            for (int i = 0; i < 10000; ++i)
                QVERIFY(file.Write(row));
            QCOMPARE(Content(path), QByteArray("the old table\r\n"));
            const QStringList entries = SortedEntries(dir.path());
            QCOMPARE(entries.size(), 2);
            QVERIFY2(entries[0] == QStringLiteral("table.csv") && entries[1].startsWith(QStringLiteral("table.csv.")),
                     qPrintable(entries.join(u' ')));
            if (end.startsWith(QLatin1String("abandon"))) {
                file.Abandon();
                QVERIFY(!file.IsOpen());
                QVERIFY(!file.Write(row));
            }
            if (end.endsWith(QLatin1String("commit")))
                outcome = file.Commit();
        }
        QCOMPARE(SortedEntries(dir.path()), QStringList{QStringLiteral("table.csv")});
        if (end == QLatin1String("commit")) {
            QCOMPARE(int(outcome.Status), int(FileWriteStatus::Written));
            QCOMPARE(Content(path), row.repeated(10000));
            return;
        }
        if (end.endsWith(QLatin1String("commit")))
            QCOMPARE(int(outcome.Status), int(FileWriteStatus::Failed));
        QCOMPARE(Content(path), QByteArray("the old table\r\n"));
    }

    // A disk that fills up while a file is written in pieces: the piece
    // that does not fit is refused, and the old file stays, alone.
    void writerOnAFullDisk()
    {
        QTemporaryDir dir;
        SmallDisk disk(dir.path(), 16);
        if (!disk.Mounted)
            QSKIP(qPrintable(disk.Reason));
        const QString path = dir.filePath(QStringLiteral("table.csv"));
        QVERIFY(WriteFileSafely(path, "the old table\r\n"));
        FileWriter file(path);
        int pieces = 0;
        while (pieces < 1000 && file.Write(QByteArray(1000, 'r')))
            ++pieces;
        QVERIFY(pieces < 1000);
        QVERIFY(!file.IsOpen());
        // Told at once, not at the end: the temporary file is gone already.
        QCOMPARE(SortedEntries(dir.path()), QStringList{QStringLiteral("table.csv")});
        const FileWriteOutcome outcome = file.Commit();
        QCOMPARE(int(outcome.Status), int(FileWriteStatus::Failed));
        QVERIFY(IsDiskFull(outcome));
        QVERIFY(outcome.OldKept);
        QCOMPARE(Content(path), QByteArray("the old table\r\n"));
        QCOMPARE(SortedEntries(dir.path()), QStringList{QStringLiteral("table.csv")});
    }

    // What has the name is looked at again before the new file takes it:
    // a pipe, a device or a folder put there while the pieces were written
    // is not replaced.
    void writerTargetReplacedMeanwhile_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : OddKinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void writerTargetReplacedMeanwhile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.csv"));
        QVERIFY(WriteFileSafely(path, "the old table\r\n"));
        FileWriter file(path);
        QVERIFY(file.Write("a new table\r\n"));
        QVERIFY(::unlink(PathToBytes(path).constData()) == 0);
        const OddEntry odd(kind, PathToBytes(path));
        QVERIFY(odd.Made);
        const FileWriteOutcome outcome = file.Commit();
        QCOMPARE(int(outcome.Status), int(FileWriteStatus::Failed));
        QVERIFY(outcome.NotRegular);
        QVERIFY2(outcome.Reason.contains(QStringLiteral(", not a regular file")), qPrintable(outcome.Reason));
        QVERIFY(odd.Unchanged());
        QCOMPARE(SortedEntries(dir.path()), QStringList{QStringLiteral("table.csv")});
    }

    // Free space that cannot be known is said so, never taken for none.
    void freeSpaceUnknown()
    {
        QCOMPARE(FreeBytes(Dir.filePath(QStringLiteral("missing"))), int64_t(-1));
        // A file system of no size: the kernel's own view of processes.
        QCOMPARE(FreeBytes(QStringLiteral("/proc")), int64_t(-1));
        QVERIFY(FreeBytes(Dir.path()) > 0);
    }

    void executable() { QCOMPARE(ExecutablePath(), QCoreApplication::applicationFilePath()); }

    void entries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("bytes");
        QVERIFY(Dir.isValid());
        Write("small", ":00000001FF\r\n");
        Write("limit", QByteArray(64, 'x'));
        Write("over", QByteArray(65, 'x'));
        Write("empty", {});
        QVERIFY(mkfifo(QFile::encodeName(At("fifo")).constData(), 0600) == 0);
        // Devices made for the test: a node with the numbers of the one
        // that reads as endless zeros (where nodes can be made), and a
        // pseudo-terminal as a serial port would be.
        const bool node = mknod(QFile::encodeName(At("zero-node")).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
        QVERIFY(symlink("zero-node", QFile::encodeName(At("zero")).constData()) == 0);
        QVERIFY(openpty(&Terminal, &TerminalSlave, nullptr, nullptr, nullptr) == 0);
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
        row("one byte over", At("over"), FileReadStatus::TooLarge, {});
        row("missing", At("missing"), FileReadStatus::Missing, {});
        row("dangling link", At("dangling"), FileReadStatus::Missing, {});
        row("pipe without a writer", At("fifo"), FileReadStatus::NotRegular, {});
        if (node)
            row("link to a device node", At("zero"), FileReadStatus::NotRegular, {});
        row("folder", At("folder"), FileReadStatus::NotRegular, {});
        row("terminal", QString::fromLocal8Bit(ttyname(TerminalSlave)), FileReadStatus::NotRegular, {});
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
        FileReadOutcome outcome;
        {
            OtherUser user;
            if (!user.Active)
                QSKIP("cannot act as a user other than root");
            outcome = ReadRegularFile(At("secret"), 64);
        }
        QCOMPARE(int(outcome.Status), int(FileReadStatus::Unreadable));
        QVERIFY(!outcome.Reason.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFileIo)
#include "tst_fileio.moc"

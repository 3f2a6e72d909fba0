// Reading files of the program folder: only regular files, never more than
// the limit, never blocking on what is not a file.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "projects/SafeFile.h"

class TestSafeFile : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    QString At(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }
    void Write(const char* name, const QByteArray& bytes) const
    {
        QFile file(At(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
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
        QVERIFY(symlink("/dev/zero", QFile::encodeName(At("zero")).constData()) == 0);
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
        row("link to /dev/zero", At("zero"), FileReadStatus::NotRegular, {});
        row("folder", At("folder"), FileReadStatus::NotRegular, {});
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
        if (root)
            QVERIFY(seteuid(0) == 0);
        QCOMPARE(int(outcome.Status), int(FileReadStatus::Unreadable));
        QVERIFY(!outcome.Reason.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"

// mvq40-cli history and history all as processes, on logs written as the
// program writes them and damaged as a killed program leaves them: the
// newest records read from the log's end, every record streamed, the
// lines skipped told, a log that is no regular file refused without
// waiting, and a reader of the listing that goes away.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "CliProcess.h"
#include "core/model/SetupImage.h"
#include "history/History.h"

namespace
{

QStringList Lines(const QByteArray& out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

QByteArray NumberedLine(int number)
{
    History::Record record;
    record.Number = number;
    record.Local = QStringLiteral("2026-12-25T18:00:00+01:00");
    record.Port = QStringLiteral("COM3");
    record.Device = QStringLiteral("/dev/ttyUSB0");
    record.Operation = QStringLiteral("read");
    record.Outcome = QStringLiteral("read");
    record.Description = QStringLiteral("Feeder %1").arg(number);
    return History::RecordLine(record) + '\n';
}

// A program folder whose history holds records 1 to `count`, the line of
// a killed append before record 4, and a last line without its new line.
struct HistoryFolder {
    explicit HistoryFolder(int count)
    {
        Folder.Write(QStringLiteral("mvq40-setup.INI"), "");
        QDir().mkpath(Folder.Path(QStringLiteral("history")));
        QByteArray log;
        for (int number = 1; number <= count; ++number) {
            if (number == 4)
                log += NumberedLine(4).left(40);
            log += NumberedLine(number);
        }
        log += NumberedLine(count + 1).chopped(1);
        Log = Folder.Write(QStringLiteral("history/history.jsonl"), log);
    }
    CliRun Run(QStringList arguments) const
    {
        arguments.prepend(Folder.Path(QStringLiteral("mvq40-setup.INI")));
        arguments.prepend(QStringLiteral("--ini"));
        return Folder.Run(arguments);
    }
    CliFolder Folder;
    QString Log;
};

} // namespace

class TestCliHistoryList : public QObject
{
    Q_OBJECT

  private slots:
    void newestFromTheEnd();
    void everyRecordNewestFirst();
    void logThatIsNoFile_data();
    void logThatIsNoFile();
    void readerGoneAway();
    void oldestPartDamaged();
};

void TestCliHistoryList::newestFromTheEnd()
{
    const HistoryFolder history(25);
    const CliRun listed = history.Run({QStringLiteral("history")});
    QCOMPARE(listed.Status, 0);
    const QStringList lines = Lines(listed.Out);
    QCOMPARE(lines.size(), 20);
    QCOMPARE(lines.first(),
             QStringLiteral("25  2026-12-25T18:00:00+01:00  read  COM3 (/dev/ttyUSB0)  read  \"Feeder 25\""));
    QVERIFY2(lines.last().startsWith(QStringLiteral("6  ")), qPrintable(lines.last()));
    // Of what was read, only the last line, still being written, is no record.
    QCOMPARE(QString::fromUtf8(listed.Err),
             QStringLiteral("mvq40-cli: 1 line(s) of %1 that are not whole records were skipped\n").arg(history.Log));

    const CliRun json = history.Run({QStringLiteral("--json"), QStringLiteral("history")});
    QCOMPARE(json.Status, 0);
    const QJsonObject document = QJsonDocument::fromJson(json.Out).object();
    QCOMPARE(document.value(QStringLiteral("count")).toInt(), 25);
    QCOMPARE(document.value(QStringLiteral("skipped")).toInt(), 1);
    const QJsonArray records = document.value(QStringLiteral("records")).toArray();
    QCOMPARE(records.size(), 20);
    QCOMPARE(records[0].toObject().value(QStringLiteral("number")).toInt(), 25);
    QCOMPARE(records[0].toObject().value(QStringLiteral("description")).toString(), QStringLiteral("Feeder 25"));
    QCOMPARE(records[19].toObject().value(QStringLiteral("number")).toInt(), 6);
}

void TestCliHistoryList::everyRecordNewestFirst()
{
    const HistoryFolder history(25);
    const CliRun listed = history.Run({QStringLiteral("history"), QStringLiteral("all")});
    QCOMPARE(listed.Status, 0);
    const QStringList lines = Lines(listed.Out);
    QCOMPARE(lines.size(), 25);
    for (int at = 0; at < 25; ++at)
        QVERIFY2(lines[at].startsWith(QStringLiteral("%1  ").arg(25 - at)), qPrintable(lines[at]));
    QCOMPARE(QString::fromUtf8(listed.Err),
             QStringLiteral("mvq40-cli: 2 line(s) of %1 that are not whole records were skipped\n").arg(history.Log));
    // Written out as the records are read, the document is byte for byte
    // the one a whole document gives: every record, newest first.
    const CliRun json = history.Run({QStringLiteral("--json"), QStringLiteral("history"), QStringLiteral("all")});
    QCOMPARE(json.Status, 0);
    const QJsonObject document = QJsonDocument::fromJson(json.Out).object();
    QCOMPARE(QString::fromUtf8(json.Out), QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
    const QJsonArray records = document.value(QStringLiteral("records")).toArray();
    QCOMPARE(records.size(), 25);
    for (int at = 0; at < 25; ++at)
        QCOMPARE(records[at].toObject().value(QStringLiteral("number")).toInt(), 25 - at);
    QCOMPARE(document.value(QStringLiteral("count")).toInt(), 25);
    QCOMPARE(document.value(QStringLiteral("skipped")).toInt(), 2);
    // The record after the killed append is found by its number.
    const CliRun one = history.Run({QStringLiteral("history"), QStringLiteral("4")});
    QCOMPARE(one.Status, 0);
    QVERIFY(Lines(one.Out).contains(QStringLiteral("description: Feeder 4")));
}

void TestCliHistoryList::logThatIsNoFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void TestCliHistoryList::logThatIsNoFile()
{
    QFETCH(QString, what);
    CliFolder folder;
    folder.Write(QStringLiteral("mvq40-setup.INI"), "");
    QVERIFY(QDir().mkpath(folder.Path(QStringLiteral("history"))));
    const QString log = folder.Path(QStringLiteral("history/history.jsonl"));
    if (what == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(log).constData(), 0600) == 0);
    else
        QVERIFY(QDir().mkpath(log));
    for (const QString& which : {QString(), QStringLiteral("all"), QStringLiteral("1")}) {
        QStringList arguments{QStringLiteral("--ini"), folder.Path(QStringLiteral("mvq40-setup.INI")),
                              QStringLiteral("history")};
        if (!which.isEmpty())
            arguments << which;
        const CliRun run = folder.Run(arguments);
        QCOMPARE(run.Status, 1);
        QCOMPARE(QString::fromUtf8(run.Err),
                 QStringLiteral("mvq40-cli: Error reading %1 from disk: it is not a regular file but a folder, a pipe "
                                "or a device\n")
                     .arg(log));
        QVERIFY(run.Out.isEmpty());
    }
}

void TestCliHistoryList::readerGoneAway()
{
    // A listing nobody reads any more ends as a failed output.
    const HistoryFolder history(3000);
    const CliRun run =
        history.Folder.RunWith({QStringLiteral("--ini"), history.Folder.Path(QStringLiteral("mvq40-setup.INI")),
                                QStringLiteral("history"), QStringLiteral("all")},
                               [] {
                                   int ends[2];
                                   if (::pipe(ends) != 0)
                                       ::_exit(120);
                                   ::close(ends[0]);
                                   ::dup2(ends[1], STDOUT_FILENO);
                               });
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.endsWith("mvq40-cli: Error writing the standard output: Broken pipe\n"), run.Err.constData());
}

void TestCliHistoryList::oldestPartDamaged()
{
    // A read of another device, the as-found read, a write's started
    // record and its outcome, appended as the programs append them; then a
    // line at the log's start whose number no record after it can follow.
    // Read from the start, the log would hold that one record only.
    CliFolder folder;
    folder.Write(QStringLiteral("mvq40-setup.INI"), "");
    const QString historyFolder = folder.Path(QStringLiteral("history/"));
    History::Log log(historyFolder);
    const auto append = [&log](const char* device, const char* operation, const char* outcome, const char* id,
                               const char* asFound) {
        History::Transfer transfer;
        transfer.Program = QStringLiteral("mvq40-cli");
        transfer.Port = QStringLiteral("COM3");
        transfer.Device = QLatin1String(device);
        transfer.UnitVersion = 1;
        transfer.Operation = QLatin1String(operation);
        transfer.Outcome = QLatin1String(outcome);
        transfer.Image = DefaultImage();
        transfer.Id = QLatin1String(id);
        transfer.AsFound = QLatin1String(asFound);
        if (transfer.Outcome == QLatin1String(History::VerifiedOutcome))
            transfer.ReadBack = transfer.Image;
        return log.Append(transfer).Status == History::AppendStatus::Appended;
    };
    QVERIFY(append("/dev/ttyUSB1", "read", "read", "r1", ""));
    QVERIFY(append("/dev/ttyUSB0", "read", "read", "r2", ""));
    QVERIFY(append("/dev/ttyUSB0", "write", "started", "w1", "r2"));
    QVERIFY(append("/dev/ttyUSB0", "write", "written and verified", "w1", "r2"));
    QFile file(historyFolder + QLatin1String(History::LogFileName));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray records = file.readAll();
    file.close();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(NumberedLine(20) + records);
    file.close();
    const auto run = [&folder](QStringList arguments) {
        return folder.Run(QStringList{QStringLiteral("--ini"), folder.Path(QStringLiteral("mvq40-setup.INI")),
                                      QStringLiteral("--json")} +
                          arguments);
    };

    const CliRun record = run({QStringLiteral("record"), QStringLiteral("-o"), folder.Path(QStringLiteral("r.pdf"))});
    QVERIFY2(record.Status == 0, record.Err.constData());
    const QJsonObject chosen = QJsonDocument::fromJson(record.Out).object();
    QCOMPARE(chosen.value(QStringLiteral("asLeft")).toInt(), 4);
    QCOMPARE(chosen.value(QStringLiteral("asFound")).toInt(), 2);

    // The started record, its outcome found after it; the outcome, the
    // device's record before it.
    const CliRun started = run({QStringLiteral("history"), QStringLiteral("3")});
    QVERIFY2(started.Status == 0, started.Err.constData());
    QCOMPARE(QJsonDocument::fromJson(started.Out)
                 .object()
                 .value(QStringLiteral("record"))
                 .toObject()
                 .value(QStringLiteral("outcome")),
             QStringLiteral("started; its outcome is record 4"));
    const CliRun outcome = run({QStringLiteral("history"), QStringLiteral("4")});
    QVERIFY2(outcome.Status == 0, outcome.Err.constData());
    QCOMPARE(QJsonDocument::fromJson(outcome.Out).object().value(QStringLiteral("previous")).toInt(), 2);
    // The damaged line is no record of the log.
    const CliRun damaged = run({QStringLiteral("history"), QStringLiteral("20")});
    QCOMPARE(damaged.Status, 1);
    QVERIFY2(damaged.Err.contains("the records are numbered 1 to 4"), damaged.Err.constData());
}

QTEST_GUILESS_MAIN(TestCliHistoryList)
#include "tst_clihistorylist.moc"

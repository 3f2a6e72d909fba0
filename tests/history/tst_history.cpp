// The transfer history: the record line and its reader, the image kept
// beside it, the stable device name, what a program killed while it
// appends leaves, and the places where no record can be kept.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "history/History.h"
#include "support/FileSystems.h"

using namespace History;

namespace
{

ImageWords SampleImage()
{
    ImageWords image{};
    image[0] = 0x1234;
    return image;
}

Transfer SampleTransfer()
{
    Transfer transfer;
    transfer.Program = QStringLiteral("mvq40-cli");
    transfer.Version = QStringLiteral("1.20");
    transfer.Port = QStringLiteral("COM3");
    transfer.Device = QStringLiteral("/dev/ttyUSB0");
    transfer.UnitVersion = 1;
    transfer.Operation = QStringLiteral("read");
    transfer.ProjectFile = QStringLiteral("0007.DHX");
    transfer.Description = QStringLiteral("Feeder \"2\"\nline two \u00e9");
    transfer.Outcome = QStringLiteral("read");
    transfer.Image = SampleImage();
    return transfer;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

  private slots:
    void RecordLineHasEveryFieldInOrderOnOneLine();
    void AppendKeepsImageThenRecord();
    void ReaderSkipsBrokenLinesAndAppendStartsLineOfItsOwn();
    void StableDeviceName();
    void KilledWhileAppendingLeavesWholeRecords();
    void NoRecordWhereNoneCanBeKept_data();
    void NoRecordWhereNoneCanBeKept();
    void FullDisk();
    void FolderBesideIni();
};

void TestHistory::RecordLineHasEveryFieldInOrderOnOneLine()
{
    Record record;
    record.Local = QStringLiteral("2026-12-25T18:00:00+01:00");
    record.Description = QStringLiteral("a \"quoted\"\nline\r\u00e9");
    record.UnitVersion = 1;
    const QByteArray line = RecordLine(record);
    QVERIFY(!line.contains('\n'));
    QVERIFY(!line.contains('\r'));
    const QList<QByteArray> keys = {"local",       "utc",     "user",   "host",        "program",   "version",
                                    "port",        "device",  "byId",   "unitVersion", "operation", "projectFile",
                                    "description", "outcome", "sha256", "image"};
    qsizetype at = 0;
    for (const QByteArray& key : keys) {
        const qsizetype next = line.indexOf("\"" + key + "\":", at);
        QVERIFY2(next >= at, key.constData());
        at = next;
    }
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    QCOMPARE(object.value(QStringLiteral("description")).toString(), record.Description);
    QCOMPARE(object.value(QStringLiteral("unitVersion")).toInt(), 1);
    // UTF-8, not escaped.
    QVERIFY(line.contains("\xc3\xa9"));
}

void TestHistory::AppendKeepsImageThenRecord()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    Log log(folder);
    const AppendOutcome first = log.Append(SampleTransfer());
    QCOMPARE(first.Status, AppendStatus::Appended);
    Transfer failed = SampleTransfer();
    failed.Image.reset();
    failed.Description.clear();
    failed.Outcome =
        FailedOutcome(QStringLiteral("No responce from target\r\nOr the target button was not pressed   "));
    QCOMPARE(log.Append(failed).Status, AppendStatus::Appended);

    QFileInfo info(folder);
    QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const ReadOutcome read = ReadRecords(folder);
    QVERIFY(read.Read);
    QCOMPARE(read.Skipped, 0);
    QCOMPARE(int(read.All.size()), 2);
    const Record& record = read.All[0];
    QCOMPARE(record.Number, 1);
    QCOMPARE(record.Program, QStringLiteral("mvq40-cli"));
    QCOMPARE(record.Port, QStringLiteral("COM3"));
    QCOMPARE(record.Device, QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(record.UnitVersion, 1);
    QCOMPARE(record.Description, SampleTransfer().Description);
    QVERIFY(!record.User.isEmpty());
    QVERIFY(!record.Host.isEmpty());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"))
                .match(record.Local)
                .hasMatch());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                .match(record.Utc)
                .hasMatch());
    // The image bytes: word 0 low byte first (34 12), then 254 zero bytes.
    QCOMPARE(record.Sha256, QStringLiteral("6c94bc0494ac9b217f78ae19754a10d3cb390e0cda23edab11f05432bd284600"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}T\\d{6}Z-%1-1\\.DHX$").arg(::getpid()))
                .match(record.Image)
                .hasMatch());
    QCOMPARE(first.ImagePath, folder + record.Image);
    ImageWords image{};
    QString error;
    QVERIFY2(LoadImage(folder, record, image, &error), qPrintable(error));
    QVERIFY(image == SampleImage());
    QVERIFY(RecordNote(first).contains(first.ImagePath));

    const Record& second = read.All[1];
    QCOMPARE(second.Outcome, QStringLiteral("failed: No responce from target Or the target button was not pressed"));
    QVERIFY(second.Image.isEmpty());
    QVERIFY(second.Sha256.isEmpty());
    QVERIFY(!LoadImage(folder, second, image, &error));

    // An image that is not the one the record names is not taken for it.
    QFile::remove(first.ImagePath);
    QFile::copy(QFINDTESTDATA("CMakeLists.txt"), first.ImagePath);
    QVERIFY(!LoadImage(folder, record, image, &error));
}

void TestHistory::ReaderSkipsBrokenLinesAndAppendStartsLineOfItsOwn()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    Log log(folder);
    QCOMPARE(log.Append(SampleTransfer()).Status, AppendStatus::Appended);
    {
        QFile file(folder + QLatin1String(LogFileName));
        QVERIFY(file.open(QIODevice::Append));
        file.write("not json\n[1,2]\n{\"local\":\"cut");
    }
    ReadOutcome read = ReadRecords(folder);
    QCOMPARE(int(read.All.size()), 1);
    QCOMPARE(read.Skipped, 3);
    QCOMPARE(log.Append(SampleTransfer()).Status, AppendStatus::Appended);
    read = ReadRecords(folder);
    QCOMPARE(int(read.All.size()), 2);
    QCOMPARE(read.All[1].Number, 2);
    QVERIFY(read.All[1].Image.endsWith(QStringLiteral("-2.DHX")));
    QVERIFY(FileBytes(folder + QLatin1String(LogFileName)).endsWith("}\n"));
}

void TestHistory::StableDeviceName()
{
    QTemporaryDir dir;
    const QString device = dir.path() + QStringLiteral("/ttyUSB0");
    const QString byId = dir.path() + QStringLiteral("/by-id");
    QVERIFY(QDir().mkpath(byId));
    QFile(device).open(QIODevice::WriteOnly);
    QVERIFY(QFile::link(QStringLiteral("../ttyUSB0"), byId + QStringLiteral("/usb-Maker_Adapter_A1-if00-port0")));
    QVERIFY(QFile::link(QStringLiteral("../other"), byId + QStringLiteral("/usb-Maker_Adapter_B2-if00-port0")));
    QCOMPARE(ByIdNameOf(device, byId), byId + QStringLiteral("/usb-Maker_Adapter_A1-if00-port0"));
    QCOMPARE(ByIdNameOf(byId + QStringLiteral("/usb-Maker_Adapter_B2-if00-port0"), byId),
             byId + QStringLiteral("/usb-Maker_Adapter_B2-if00-port0"));
    QCOMPARE(ByIdNameOf(dir.path() + QStringLiteral("/ttyS0"), byId), QString());

    Log log(dir.path() + QStringLiteral("/history/"), byId);
    Transfer transfer = SampleTransfer();
    transfer.Device = device;
    const Record plain = log.Append(transfer).Written;
    QCOMPARE(plain.ById, byId + QStringLiteral("/usb-Maker_Adapter_A1-if00-port0"));
    // Looked up before the transfer, the record names the same; a record
    // of another device names its own.
    log.Prepare(device);
    const Record prepared = log.Append(transfer).Written;
    QCOMPARE(prepared.ById, plain.ById);
    QCOMPARE(prepared.User, plain.User);
    QCOMPARE(prepared.Host, plain.Host);
    transfer.Device = byId + QStringLiteral("/usb-Maker_Adapter_B2-if00-port0");
    QCOMPARE(log.Append(transfer).Written.ById, transfer.Device);
}

void TestHistory::KilledWhileAppendingLeavesWholeRecords()
{
    bool ok = false;
    const int seed = qEnvironmentVariableIntValue("MVQ_KILL_SEED", &ok);
    QRandomGenerator random(ok ? quint32(seed) : 1u);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    int kills = 0;
    for (int run = 0; run < 20; ++run) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(HISTORY_CHILD), {folder});
        QVERIFY(child.waitForStarted(10000));
        QByteArray said;
        while (!said.contains("appending\n")) {
            QVERIFY(child.waitForReadyRead(30000));
            said += child.readAllStandardOutput();
        }
        // The moment of the kill is what the test draws.
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(200, 40000)));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        kills += child.exitStatus() == QProcess::CrashExit;

        const QByteArray bytes = FileBytes(folder + QLatin1String(LogFileName));
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast(); // after the last "\n": empty, or the line being written
        int cut = 0;
        for (const QByteArray& line : lines) {
            // A line is a whole record, or the start of one cut by a kill
            // (ended by the next append's own new line).
            if (QJsonDocument::fromJson(line).isObject())
                continue;
            QVERIFY2(line.startsWith("{\"local\":"), line.constData());
            ++cut;
        }
        QVERIFY(cut <= run + 1);
        const ReadOutcome read = ReadRecords(folder);
        QVERIFY(read.Read);
        for (const Record& record : read.All) {
            ImageWords image{};
            QString error;
            QVERIFY2(LoadImage(folder, record, image, &error), qPrintable(error));
        }
    }
    QVERIFY(kills > 0);
    // Every record appended before a kill is read back whole: as many
    // records as lines that end with "}" and a new line.
    const QByteArray bytes = FileBytes(folder + QLatin1String(LogFileName));
    const ReadOutcome read = ReadRecords(folder);
    QCOMPARE(qsizetype(read.All.size()), bytes.count("}\n"));
    QVERIFY(read.All.size() > 0);
}

void TestHistory::NoRecordWhereNoneCanBeKept_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("history is a file") << QStringLiteral("file");
    QTest::newRow("history is a FIFO") << QStringLiteral("fifo");
    QTest::newRow("history is a link out") << QStringLiteral("link");
    QTest::newRow("log is a FIFO") << QStringLiteral("log-fifo");
    QTest::newRow("read-only folder") << QStringLiteral("read-only");
}

void TestHistory::NoRecordWhereNoneCanBeKept()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString history = dir.path() + QStringLiteral("/history");
    const QString outside = dir.path() + QStringLiteral("/outside");
    QVERIFY(QDir().mkpath(outside));
    if (what == QLatin1String("file"))
        QFile(history).open(QIODevice::WriteOnly);
    else if (what == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(history).constData(), 0600) == 0);
    else if (what == QLatin1String("link"))
        QVERIFY(QFile::link(outside, history));
    else if (what == QLatin1String("log-fifo")) {
        QVERIFY(QDir().mkpath(history));
        QVERIFY(::mkfifo(QFile::encodeName(history + QStringLiteral("/history.jsonl")).constData(), 0600) == 0);
    } else {
        QVERIFY(QDir().mkpath(history));
        QVERIFY(::chmod(QFile::encodeName(history).constData(), 0555) == 0);
    }
    AppendOutcome first, second;
    {
        const OtherUser user;
        if (!user.Active)
            QSKIP("cannot act as another user");
        Log log(history + u'/');
        first = log.Append(SampleTransfer());
        second = log.Append(SampleTransfer());
    }
    QCOMPARE(first.Status, AppendStatus::Failed);
    QVERIFY(!first.Reason.isEmpty());
    QVERIFY(RecordNote(first).startsWith(QStringLiteral("No record of this read was kept: ")));
    // Told once a run.
    QVERIFY(first.FirstFailure);
    QCOMPARE(second.Status, AppendStatus::Failed);
    QVERIFY(!second.FirstFailure);
    // Nothing reached outside, nothing half left inside.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    if (what == QLatin1String("read-only") || what == QLatin1String("log-fifo"))
        QCOMPARE(QDir(history).entryList({QStringLiteral("*.DHX")}, QDir::Files), QStringList());
    ::chmod(QFile::encodeName(history).constData(), 0755);
}

void TestHistory::FullDisk()
{
    QTemporaryDir dir;
    const QString mount = dir.path() + QStringLiteral("/disk");
    QVERIFY(QDir().mkpath(mount));
    SmallDisk disk(mount, 64);
    if (!disk.Mounted)
        QSKIP(qPrintable(disk.Reason));
    Log log(mount + QStringLiteral("/history/"));
    QCOMPARE(log.Append(SampleTransfer()).Status, AppendStatus::Appended);
    disk.Fill();
    const AppendOutcome full = log.Append(SampleTransfer());
    QCOMPARE(full.Status, AppendStatus::Failed);
    QVERIFY2(full.Reason.contains(QStringLiteral("No space left on device")), qPrintable(full.Reason));
    QVERIFY(full.FirstFailure);
    QVERIFY(!log.Append(SampleTransfer()).FirstFailure);
    disk.Free();
    // What was there is whole, and appending goes on once there is room.
    QCOMPARE(log.Append(SampleTransfer()).Status, AppendStatus::Appended);
    const ReadOutcome read = ReadRecords(mount + QStringLiteral("/history/"));
    QCOMPARE(int(read.All.size()), 2);
    QCOMPARE(read.Skipped, 0);
    QCOMPARE(QDir(mount + QStringLiteral("/history/")).entryList({QStringLiteral("*.DHX")}).size(), 2);
}

void TestHistory::FolderBesideIni()
{
    QCOMPARE(FolderForIni(QStringLiteral("/home/u/.local/share/mvq40-setup/mvq40-setup.INI")),
             QStringLiteral("/home/u/.local/share/mvq40-setup/history/"));
    QCOMPARE(FolderForIni(QStringLiteral("/media/stick/mvq40-setup.INI")), QStringLiteral("/media/stick/history/"));
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"

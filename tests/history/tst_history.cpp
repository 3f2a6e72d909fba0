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

#include <QTimeZone>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/project/IntelHex.h"
#include "history/History.h"
#include "history/LogFile.h"
#include "history/LogReader.h"
#include "io/SafeFile.h"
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

bool WriteBytes(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

// The entries of a folder that are temporary files of a write (a name
// that goes on after ".DHX").
QStringList Temporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.DHX.*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// The record line of record `number` described as `description`, with
// its "\n".
QByteArray NumberedLine(int number, const QString& description)
{
    Record record;
    record.Number = number;
    record.Local = QStringLiteral("2026-12-25T18:00:00+01:00");
    record.Operation = QStringLiteral("read");
    record.Description = description;
    return RecordLine(record) + '\n';
}

// The numbers and descriptions a reader gives, in the order given.
struct Listing {
    QList<int> Numbers;
    QStringList Descriptions;
};

Listing Backward(LogReader& log)
{
    Listing listing;
    log.Backward([&listing](const Record& record) {
        listing.Numbers << record.Number;
        listing.Descriptions << record.Description;
        return true;
    });
    return listing;
}

// Runs history_child with the arguments, in the environment given.
bool RunChild(const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(HISTORY_CHILD), arguments);
    return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// While it lives, the disk-sync call named fails with EIO.
class FailingSync
{
  public:
    explicit FailingSync(bool data) : Saved(DiskSync())
    {
        (data ? DiskSync().Fdatasync : DiskSync().Fsync) = [](int) {
            errno = EIO;
            return -1;
        };
    }
    ~FailingSync() { DiskSync() = Saved; }
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;

  private:
    DiskSyncCalls Saved;
};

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
    void LogOpenTellsWhatHasItsName_data();
    void LogOpenTellsWhatHasItsName();
    void NoRecordWhereNoneCanBeKept();
    void FullDisk();
    void FolderBesideIni();

    void ConcurrentAppendsAreAllWhole();
    void LogHeldByAnotherIsTold();
    void ShortAppendIsCutBack();
    void FailedSyncKeepsNoRecord_data();
    void FailedSyncKeepsNoRecord();
    void TakenImageNameIsPassedOver_data();
    void TakenImageNameIsPassedOver();
    void RefusedRenameIsNoWrite();
    void TwoProcessesCreatingOneName();
    void LocalTimeOffset_data();
    void LocalTimeOffset();
    void ImageNameWithSlashRefused_data();
    void ImageNameWithSlashRefused();
    void StaleTemporariesRemoved();
    void ReaderTakesWholeRecordsOnly_data();
    void ReaderTakesWholeRecordsOnly();
    void ReaderOfLongLog();
    void ReaderPastOneGiB();
    void LineReadAsJsonReadsIt_data();
    void LineReadAsJsonReadsIt();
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
    ImageLoadOutcome loaded = LoadImage(folder, record);
    QVERIFY2(loaded.Status == ImageLoadStatus::Loaded, qPrintable(loaded.Reason));
    QVERIFY(loaded.Image == SampleImage());
    QVERIFY(RecordNote(first).contains(first.ImagePath));

    const Record& second = read.All[1];
    QCOMPARE(second.Outcome, QStringLiteral("failed: No responce from target Or the target button was not pressed"));
    QVERIFY(second.Image.isEmpty());
    QVERIFY(second.Sha256.isEmpty());
    loaded = LoadImage(folder, second);
    QCOMPARE(loaded.Status, ImageLoadStatus::NoImage);
    QCOMPARE(loaded.Reason, QStringLiteral("record 2 keeps no image"));

    // A project file of other settings is not taken for the image the
    // record names, nor is a file that is no project file at all.
    ImageWords other = SampleImage();
    other[13] ^= 1;
    QVERIFY(QFile::remove(first.ImagePath));
    IntelHex::MemorySink sink;
    IntelHex::WriteImage(other, sink);
    QCOMPARE(WriteWholeFile(first.ImagePath, QByteArray::fromStdString(sink.Text)).Status, FileWriteStatus::Written);
    loaded = LoadImage(folder, record);
    QCOMPARE(loaded.Status, ImageLoadStatus::Differs);
    QVERIFY2(loaded.Reason.endsWith(QStringLiteral(" is not the image of record 1: its SHA-256 differs")),
             qPrintable(loaded.Reason));
    QVERIFY(loaded.Image == ImageWords{});
    QVERIFY(QFile::remove(first.ImagePath));
    QVERIFY(QFile::copy(QFINDTESTDATA("CMakeLists.txt"), first.ImagePath));
    loaded = LoadImage(folder, record);
    QCOMPARE(loaded.Status, ImageLoadStatus::Unreadable);
    QVERIFY2(loaded.Reason.contains(first.ImagePath), qPrintable(loaded.Reason));
    QVERIFY(QFile::remove(first.ImagePath));
    QCOMPARE(LoadImage(folder, record).Status, ImageLoadStatus::Unreadable);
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
            // (ended by the next append's own new line). Records are
            // numbered: a cut one starts with its number too.
            if (QJsonDocument::fromJson(line).isObject())
                continue;
            QVERIFY2(line.startsWith("{\"number\":"), line.constData());
            ++cut;
        }
        QVERIFY(cut <= run + 1);
        const ReadOutcome read = ReadRecords(folder);
        QVERIFY(read.Read);
        for (const Record& record : read.All) {
            const ImageLoadOutcome loaded = LoadImage(folder, record);
            QVERIFY2(loaded.Status == ImageLoadStatus::Loaded, qPrintable(loaded.Reason));
        }
    }
    QVERIFY(kills > 0);
    // Every record appended before a kill is read back whole: as many
    // records as lines that end with "}" and a new line.
    const QByteArray bytes = FileBytes(folder + QLatin1String(LogFileName));
    const ReadOutcome read = ReadRecords(folder);
    QCOMPARE(qsizetype(read.All.size()), bytes.count("}\n"));
    QVERIFY(read.All.size() > 0);
    // The next program's append takes away what the killed writes left.
    Log log(folder);
    QCOMPARE(log.Append(SampleTransfer()).Status, AppendStatus::Appended);
    QCOMPARE(Temporaries(folder), QStringList());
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

void TestHistory::LogOpenTellsWhatHasItsName_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<LogOpenStatus>("status");
    QTest::addColumn<QString>("reason"); // what the reason says after the path; empty: no reason
    QTest::newRow("missing: made") << QStringLiteral("missing") << LogOpenStatus::Opened << QString();
    QTest::newRow("a regular file") << QStringLiteral("file") << LogOpenStatus::Opened << QString();
    QTest::newRow("a link to a file") << QStringLiteral("link") << LogOpenStatus::NotRegular
                                      << QString::fromLocal8Bit(strerror(ELOOP));
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << LogOpenStatus::NotRegular << QStringLiteral("FIFO");
    QTest::newRow("a folder") << QStringLiteral("folder") << LogOpenStatus::NotRegular
                              << QString::fromLocal8Bit(strerror(EISDIR));
    QTest::newRow("a file the user may not write")
        << QStringLiteral("read-only") << LogOpenStatus::Failed << QString::fromLocal8Bit(strerror(EACCES));
}

void TestHistory::LogOpenTellsWhatHasItsName()
{
    QFETCH(QString, what);
    QFETCH(LogOpenStatus, status);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString logPath = dir.path() + QStringLiteral("/history.jsonl");
    const QByteArray log = QFile::encodeName(logPath);
    const QByteArray target = QFile::encodeName(dir.path() + QStringLiteral("/target"));
    if (what == QLatin1String("file") || what == QLatin1String("read-only"))
        QCOMPARE(WriteWholeFile(logPath, "{}\n").Status, FileWriteStatus::Written);
    if (what == QLatin1String("read-only"))
        QVERIFY(::chmod(log.constData(), 0644) == 0);
    if (what == QLatin1String("link")) {
        QCOMPARE(WriteWholeFile(QFile::decodeName(target), "").Status, FileWriteStatus::Written);
        QVERIFY(::symlink(target.constData(), log.constData()) == 0);
    }
    if (what == QLatin1String("fifo"))
        QVERIFY(::mkfifo(log.constData(), 0600) == 0);
    if (what == QLatin1String("folder"))
        QVERIFY(::mkdir(log.constData(), 0700) == 0);
    const FolderOpenOutcome folder = OpenFolder(dir.path());
    QCOMPARE(folder.Status, FolderOpenStatus::Opened);
    LogOpenOutcome opened;
    if (what == QLatin1String("read-only")) {
        const OtherUser user;
        if (!user.Active)
            QSKIP("cannot act as another user");
        opened = OpenLogToAppend(folder.Folder, logPath);
    } else {
        opened = OpenLogToAppend(folder.Folder, logPath);
    }
    CloseFolder(folder.Folder);
    QCOMPARE(opened.Status, status);
    if (status == LogOpenStatus::Opened) {
        QVERIFY(opened.Log != NoFile);
        QCOMPARE(opened.Reason, QString());
        const LogCloseOutcome closed = CloseLog(opened.Log);
        QVERIFY2(closed.Status == LogCloseStatus::Closed, qPrintable(closed.Reason));
        QVERIFY(QFileInfo(logPath).isFile());
        return;
    }
    QCOMPARE(opened.Log, NoFile);
    QVERIFY2(opened.Reason.contains(logPath) && opened.Reason.contains(reason), qPrintable(opened.Reason));
    // Nothing is written through the name.
    QCOMPARE(QFileInfo(QFile::decodeName(target)).size(), 0);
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

void TestHistory::ConcurrentAppendsAreAllWhole()
{
    // Eight programs appending 25 records each to one history at once.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    QVERIFY(QDir().mkpath(folder));
    std::vector<std::unique_ptr<QProcess>> children;
    for (int n = 0; n < 8; ++n) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        children.back()->start(QStringLiteral(HISTORY_CHILD), {QStringLiteral("append"), folder, QStringLiteral("25")});
    }
    for (const auto& child : children) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
    }
    const QByteArray bytes = FileBytes(folder + QLatin1String(LogFileName));
    QVERIFY(bytes.endsWith('\n'));
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    QCOMPARE(lines.size(), 200);
    // Every line a whole record, numbered 1 to 200 in the order of the file.
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QJsonObject object = QJsonDocument::fromJson(lines[at]).object();
        QVERIFY2(!object.isEmpty(), lines[at].constData());
        QCOMPARE(object.value(QStringLiteral("number")).toInt(), int(at + 1));
    }
    const ReadOutcome read = ReadRecords(folder);
    QCOMPARE(int(read.All.size()), 200);
    QCOMPARE(read.Skipped, 0);
    for (const Record& record : read.All) {
        const ImageLoadOutcome loaded = LoadImage(folder, record);
        QVERIFY2(loaded.Status == ImageLoadStatus::Loaded, qPrintable(loaded.Reason));
    }
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.DHX")}, QDir::Files).size(), 200);
}

void TestHistory::LogHeldByAnotherIsTold()
{
    // A program stopped while it holds the log (Ctrl+Z) is waited for a
    // few seconds, then the record is told as not kept.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    const QString logPath = folder + QLatin1String(LogFileName);
    Log log(folder);
    QCOMPARE(log.Append(SampleTransfer()).Status, AppendStatus::Appended);
    const QByteArray before = FileBytes(logPath);
    const int held = ::open(QFile::encodeName(logPath).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QVERIFY(::flock(held, LOCK_EX) == 0);
    const AppendOutcome failed = log.Append(SampleTransfer());
    ::close(held);
    QCOMPARE(failed.Status, AppendStatus::Failed);
    QVERIFY2(failed.Reason.contains(QStringLiteral("is held by another program")), qPrintable(failed.Reason));
    QCOMPARE(FileBytes(logPath), before);
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.DHX")}, QDir::Files).size(), 1);
    QCOMPARE(log.Append(SampleTransfer()).Written.Number, 2);
}

void TestHistory::ShortAppendIsCutBack()
{
    QTemporaryDir dir;
    const QString mount = dir.path() + QStringLiteral("/disk");
    QVERIFY(QDir().mkpath(mount));
    SmallDisk disk(mount, 64);
    if (!disk.Mounted)
        QSKIP(qPrintable(disk.Reason));
    const QString folder = mount + QStringLiteral("/history/");
    const QString logPath = folder + QLatin1String(LogFileName);
    Log log(folder);
    // Records without an image, until the room left in the log's last page
    // is less than a record line: on the full disk the next line is then
    // written in part before the disk refuses the rest.
    Transfer failed = SampleTransfer();
    failed.Image.reset();
    failed.Outcome = FailedOutcome(QStringLiteral("No responce from target"));
    QCOMPARE(log.Append(failed).Status, AppendStatus::Appended);
    const qint64 lineSize = QFileInfo(logPath).size();
    const auto room = [&logPath] { return 4096 - QFileInfo(logPath).size() % 4096; };
    while (room() == 4096 || room() >= lineSize - 8)
        QCOMPARE(log.Append(failed).Status, AppendStatus::Appended);
    const int records = int(ReadRecords(folder).All.size());
    const QByteArray before = FileBytes(logPath);
    disk.Fill();
    const AppendOutcome full = log.Append(failed);
    QCOMPARE(full.Status, AppendStatus::Failed);
    QVERIFY2(full.Reason.contains(SystemReason(ENOSPC)), qPrintable(full.Reason));
    // Not kept: not a byte of it stays.
    QCOMPARE(FileBytes(logPath), before);
    disk.Free();
    const AppendOutcome next = log.Append(failed);
    QCOMPARE(next.Status, AppendStatus::Appended);
    QCOMPARE(next.Written.Number, records + 1);
    const ReadOutcome read = ReadRecords(folder);
    QCOMPARE(int(read.All.size()), records + 1);
    QCOMPARE(read.Skipped, 0);
}

void TestHistory::FailedSyncKeepsNoRecord_data()
{
    QTest::addColumn<bool>("data");
    QTest::newRow("the log's fdatasync") << true;
    QTest::newRow("the image's fsync") << false;
}

void TestHistory::FailedSyncKeepsNoRecord()
{
    QFETCH(bool, data);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    const QString logPath = folder + QLatin1String(LogFileName);
    Log log(folder);
    QCOMPARE(log.Append(SampleTransfer()).Status, AppendStatus::Appended);
    const QByteArray before = FileBytes(logPath);
    AppendOutcome failed;
    {
        const FailingSync failing(data);
        failed = log.Append(SampleTransfer());
    }
    QCOMPARE(failed.Status, AppendStatus::Failed);
    QVERIFY2(failed.Reason.contains(SystemReason(EIO)), qPrintable(failed.Reason));
    QVERIFY(failed.FirstFailure);
    // Told as not kept, it is not in the log, and its image is gone.
    QCOMPARE(FileBytes(logPath), before);
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.DHX")}, QDir::Files).size(), 1);
    QCOMPARE(Temporaries(folder), QStringList());
    const AppendOutcome next = log.Append(SampleTransfer());
    QCOMPARE(next.Status, AppendStatus::Appended);
    QCOMPARE(next.Written.Number, 2);
}

void TestHistory::TakenImageNameIsPassedOver_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("taken by this user") << false;
    QTest::newRow("taken by root, in a sticky folder, as another user") << true;
}

void TestHistory::TakenImageNameIsPassedOver()
{
    QFETCH(bool, otherUser);
    if (otherUser && ::geteuid() != 0)
        QSKIP("needs root, to take a name as root and write as another user");
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString folder = dir.path() + QStringLiteral("/history/");
    QVERIFY(QDir().mkpath(folder));
    if (otherUser)
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
    // The name this process's first image takes, for each of the next
    // seconds, is taken already.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList taken;
    for (int second = 0; second < 5; ++second) {
        taken << now.addSecs(second).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) +
                     QStringLiteral("-%1-1.DHX").arg(::getpid());
        QVERIFY(WriteBytes(folder + taken.last(), "taken\n"));
    }
    AppendOutcome appended;
    {
        std::optional<OtherUser> user;
        if (otherUser)
            user.emplace();
        if (user && !user->Active)
            QSKIP("cannot act as another user");
        Log log(folder);
        appended = log.Append(SampleTransfer());
    }
    QCOMPARE(appended.Status, AppendStatus::Appended);
    QVERIFY2(appended.Written.Image.endsWith(QStringLiteral("-2.DHX")), qPrintable(appended.Written.Image));
    for (const QString& name : taken)
        QCOMPARE(FileBytes(folder + name), QByteArray("taken\n"));
    const ImageLoadOutcome loaded = LoadImage(folder, appended.Written);
    QVERIFY2(loaded.Status == ImageLoadStatus::Loaded, qPrintable(loaded.Reason));
    QVERIFY(loaded.Image == SampleImage());
    QCOMPARE(Temporaries(folder), QStringList());
}

void TestHistory::RefusedRenameIsNoWrite()
{
    // In a sticky folder only a file's owner may replace it: another
    // user's rename over root's file is refused, and that is no write.
    if (::geteuid() != 0)
        QSKIP("needs root, to own the file another user may not replace");
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString shared = dir.path() + QStringLiteral("/shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString target = shared + QStringLiteral("/0001.DHX");
    QVERIFY(WriteBytes(target, "root's\n"));
    FileWriteOutcome written;
    {
        const OtherUser user;
        if (!user.Active)
            QSKIP("cannot act as another user");
        written = WriteWholeFile(target, "another user's\n", WriteMode::Replace);
    }
    QCOMPARE(written.Status, FileWriteStatus::Failed);
    QCOMPARE(written.Error, EPERM);
    QVERIFY(written.OldKept);
    QCOMPARE(FileBytes(target), QByteArray("root's\n"));
    QCOMPARE(Temporaries(shared), QStringList());
}

void TestHistory::TwoProcessesCreatingOneName()
{
    // Two programs making the same new names at once: each name is won by
    // exactly one of them, whose content it then holds.
    QTemporaryDir dir;
    constexpr int Names = 400;
    QProcess first, second;
    for (QProcess* child : {&first, &second})
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(HISTORY_CHILD),
                {QStringLiteral("create"), dir.path(), QString::number(Names), QStringLiteral("first")});
    second.start(QStringLiteral(HISTORY_CHILD),
                 {QStringLiteral("create"), dir.path(), QString::number(Names), QStringLiteral("second")});
    for (QProcess* child : {&first, &second}) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitCode(), 0);
    }
    const QList<QByteArray> firstSaid = first.readAllStandardOutput().split('\n');
    const QList<QByteArray> secondSaid = second.readAllStandardOutput().split('\n');
    QCOMPARE(firstSaid.size(), Names + 1);
    QCOMPARE(secondSaid.size(), Names + 1);
    for (int n = 0; n < Names; ++n) {
        const bool firstWon = firstSaid[n] == QByteArray::number(n) + " won";
        const bool secondWon = secondSaid[n] == QByteArray::number(n) + " won";
        QVERIFY2(firstWon != secondWon,
                 qPrintable(QStringLiteral("name %1: %2, %3")
                                .arg(n)
                                .arg(QString::fromLatin1(firstSaid[n]), QString::fromLatin1(secondSaid[n]))));
        QCOMPARE(FileBytes(dir.path() + QStringLiteral("/name-%1.DHX").arg(n)),
                 QByteArray(firstWon ? "first" : "second"));
    }
    QCOMPARE(Temporaries(dir.path()), QStringList());
}

void TestHistory::LocalTimeOffset_data()
{
    QTest::addColumn<QString>("zone");
    QTest::newRow("UTC") << QStringLiteral("UTC");
    QTest::newRow("behind UTC") << QStringLiteral("America/New_York");
    QTest::newRow("ahead by a half hour") << QStringLiteral("Asia/Kolkata");
}

void TestHistory::LocalTimeOffset()
{
    QFETCH(QString, zone);
    const QTimeZone timeZone(zone.toLatin1());
    if (!timeZone.isValid())
        QSKIP("the time zone data is not installed");
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), zone);
    QVERIFY(RunChild({QStringLiteral("append"), folder, QStringLiteral("1")}, environment));
    const ReadOutcome read = ReadRecords(folder);
    QCOMPARE(int(read.All.size()), 1);
    const Record& record = read.All[0];
    const QDateTime utc = QDateTime::fromString(record.Utc, Qt::ISODate);
    QVERIFY2(utc.isValid(), qPrintable(record.Utc));
    const int offset = timeZone.offsetFromUtc(utc);
    QCOMPARE(offset != 0, zone != QLatin1String("UTC"));
    const int minutes = std::abs(offset) / 60;
    const QString expected =
        utc.addSecs(offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
        QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    QCOMPARE(record.Local, expected);
}

void TestHistory::ImageNameWithSlashRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("up out of the folder") << QStringLiteral("../outside.DHX");
    QTest::newRow("down into a folder") << QStringLiteral("inner/image.DHX");
    QTest::newRow("a whole path") << QStringLiteral("%1/outside.DHX");
}

void TestHistory::ImageNameWithSlashRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    Log log(folder);
    const AppendOutcome kept = log.Append(SampleTransfer());
    QCOMPARE(kept.Status, AppendStatus::Appended);
    // The very image, with the SHA-256 the record gives, where the names lead.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("inner")));
    QVERIFY(QFile::copy(kept.ImagePath, dir.path() + QStringLiteral("/outside.DHX")));
    QVERIFY(QFile::copy(kept.ImagePath, folder + QStringLiteral("inner/image.DHX")));
    Record record = kept.Written;
    record.Image = name.contains(QLatin1String("%1")) ? name.arg(dir.path()) : name;
    const ImageLoadOutcome loaded = LoadImage(folder, record);
    QCOMPARE(loaded.Status, ImageLoadStatus::NoImage);
    QCOMPARE(loaded.Reason, QStringLiteral("record 1 keeps no image"));
}

void TestHistory::StaleTemporariesRemoved()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    QVERIFY(QDir().mkpath(folder));
    // The number of a process that has ended.
    QProcess ended;
    ended.start(QStringLiteral(HISTORY_CHILD), {});
    QVERIFY(ended.waitForStarted(10000));
    const qint64 gone = ended.processId();
    QVERIFY(ended.waitForFinished(10000));
    const QString stamp = QStringLiteral("20270101T000000Z-");
    const QString ofGone = stamp + QStringLiteral("%1-1.DHX.AbC123").arg(gone);
    const QString fresh = stamp + QStringLiteral("%1-7.DHX.XyZ789").arg(::getpid());
    const QString old = stamp + QStringLiteral("%1-8.DHX.Old123").arg(::getpid());
    const QString notOne = QStringLiteral("notes.DHX.backup");
    const QString link = stamp + QStringLiteral("%1-2.DHX.Link12").arg(gone);
    for (const QString& name : {ofGone, fresh, old, notOne})
        QVERIFY(WriteBytes(folder + name, "part of an image\n"));
    QVERIFY(QFile::link(QStringLiteral("../elsewhere"), folder + link));
    const struct timespec hoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(folder + old).constData(), hoursAgo, 0) == 0);

    Log log(folder);
    QCOMPARE(log.Append(SampleTransfer()).Status, AppendStatus::Appended);
    // What a killed write left is gone; a write going on, a file of the
    // user's and a link stay.
    QStringList left = Temporaries(folder);
    left.sort();
    QStringList kept{fresh, notOne, link};
    kept.sort();
    QCOMPARE(left, kept);
}

void TestHistory::ReaderTakesWholeRecordsOnly_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<int>("skipped");
    const auto line = [](int number) { return NumberedLine(number, QStringLiteral("Feeder %1").arg(number)); };
    const auto unnumbered = [](int n) { return NumberedLine(0, QStringLiteral("Feeder %1").arg(n)); };
    QTest::newRow("empty") << QByteArray() << QList<int>{} << 0;
    QTest::newRow("whole records") << line(1) + line(2) + line(3) << QList<int>{1, 2, 3} << 0;
    QTest::newRow("a last line without its new line")
        << line(1) + line(2) + line(3).chopped(1) << QList<int>{1, 2} << 1;
    QTest::newRow("only a line cut short") << line(1).left(20) << QList<int>{} << 1;
    QTest::newRow("a line cut by a kill, then the next append")
        << line(1) + line(2).left(30) + line(2) << QList<int>{1, 2} << 1;
    QTest::newRow("blank, not JSON, not an object")
        << line(1) + "\n" + "not json\n" + "[1,2]\n" + line(2) << QList<int>{1, 2} << 3;
    QTest::newRow("a number not above the one before")
        << line(1) + line(2) + line(2) + line(3) << QList<int>{1, 2, 3} << 1;
    QTest::newRow("a number the log cannot hold") << line(1) + line(999999) + line(2) << QList<int>{1, 2} << 1;
    QTest::newRow("begun by an older version")
        << unnumbered(1) + unnumbered(2) + unnumbered(3) + line(4) + line(5) << QList<int>{1, 2, 3, 4, 5} << 0;
    QTest::newRow("a line longer than a reader holds")
        << line(1) + "{\"number\":2,\"description\":\"" + QByteArray(LogReader::MaxLineBytes + 1000, 'a') + "\"}\n" +
               line(3)
        << QList<int>{1, 3} << 1;
}

void TestHistory::ReaderTakesWholeRecordsOnly()
{
    QFETCH(QByteArray, log);
    QFETCH(QList<int>, numbers);
    QFETCH(int, skipped);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QVERIFY(WriteBytes(folder + QLatin1String(LogFileName), log));

    // Oldest first, as a stream.
    const ReadOutcome read = ReadRecords(folder);
    QVERIFY2(read.Read, qPrintable(read.Reason));
    QList<int> forward;
    for (const Record& record : read.All) {
        forward << record.Number;
        QCOMPARE(record.Description, QStringLiteral("Feeder %1").arg(record.Number));
    }
    QCOMPARE(forward, numbers);
    QCOMPARE(read.Skipped, skipped);
    // Newest first, from the end.
    LogReader backward(folder);
    QVERIFY(backward.Open());
    QList<int> reversed(numbers.rbegin(), numbers.rend());
    QCOMPARE(Backward(backward).Numbers, reversed);
    QCOMPARE(backward.Skipped(), skipped);
    // Each by its number.
    LogReader single(folder);
    QVERIFY(single.Open());
    QCOMPARE(single.Newest(), numbers.isEmpty() ? 0 : numbers.last());
    for (int number : numbers) {
        const std::optional<Record> found = single.Find(number);
        QVERIFY2(found, qPrintable(QString::number(number)));
        QCOMPARE(found->Description, QStringLiteral("Feeder %1").arg(number));
    }
    QVERIFY(!single.Find(0));
    QVERIFY(!single.Find(numbers.isEmpty() ? 1 : numbers.last() + 1));
    QVERIFY(single.Reason().isEmpty());
    // Newest first from the one before each record.
    for (qsizetype at = 0; at < numbers.size(); ++at) {
        LogReader before(folder);
        QVERIFY(before.Open());
        QList<int> older;
        QVERIFY(before.Backward(
            [&older](const Record& record) {
                older << record.Number;
                return true;
            },
            numbers[at]));
        QCOMPARE(older, reversed.mid(numbers.size() - at));
    }
}

void TestHistory::ReaderOfLongLog()
{
    // A log of many chunks, a line cut by a kill now and then: every record
    // is found by its number as the stream gives it, and the newest first.
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QByteArray log;
    constexpr int Records = 6000;
    for (int number = 1; number <= Records; ++number) {
        const QByteArray line =
            NumberedLine(number, QStringLiteral("Feeder %1 ").arg(number) + QString(number % 97, u'x'));
        if (number % 997 == 0)
            log += line.left(line.size() / 2);
        log += line;
    }
    QVERIFY(log.size() > 8 * 64 * 1024);
    QVERIFY(WriteBytes(folder + QLatin1String(LogFileName), log));
    const ReadOutcome read = ReadRecords(folder);
    QCOMPARE(int(read.All.size()), Records);
    QCOMPARE(read.Skipped, Records / 997);
    LogReader reader(folder);
    QVERIFY(reader.Open());
    QCOMPARE(reader.Newest(), Records);
    for (int number = 1; number <= Records; number += 7) {
        const std::optional<Record> found = reader.Find(number);
        QVERIFY2(found, qPrintable(QString::number(number)));
        QCOMPARE(found->Description, read.All[size_t(number - 1)].Description);
    }
    LogReader backward(reader.Path().chopped(int(std::strlen(LogFileName))));
    QVERIFY(backward.Open());
    const Listing listing = Backward(backward);
    QCOMPARE(listing.Numbers.size(), Records);
    QList<int> older;
    QVERIFY(backward.Backward(
        [&older](const Record& record) {
            older << record.Number;
            return older.size() < 3;
        },
        Records / 2));
    QCOMPARE(older, (QList<int>{Records / 2 - 1, Records / 2 - 2, Records / 2 - 3}));
    for (int at = 0; at < Records; ++at)
        QCOMPARE(listing.Descriptions[at], read.All[size_t(Records - 1 - at)].Description);
}

void TestHistory::ReaderPastOneGiB()
{
    // A log past 2 GiB (most of it a hole that reads as one long damaged
    // line): its newest records are listed, one more is appended after
    // them, and every record is read as a stream.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/history/");
    QVERIFY(QDir().mkpath(folder));
    const QString logPath = folder + QLatin1String(LogFileName);
    QVERIFY(WriteBytes(logPath, NumberedLine(1, QStringLiteral("Feeder 1"))));
    {
        QFile file(logPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize((qint64(9) << 28) - 1)); // 2.25 GiB
    }
    QVERIFY(WriteBytes(logPath,
                       "\n" + NumberedLine(2, QStringLiteral("Feeder 2")) + NumberedLine(3, QStringLiteral("Feeder 3")),
                       QIODevice::Append));
    Log log(folder);
    Transfer transfer = SampleTransfer();
    transfer.Description = QStringLiteral("Feeder 4");
    const AppendOutcome appended = log.Append(transfer);
    QCOMPARE(appended.Status, AppendStatus::Appended);
    QCOMPARE(appended.Written.Number, 4);

    LogReader reader(folder);
    QVERIFY(reader.Open());
    QCOMPARE(reader.Newest(), 4);
    QList<int> newest;
    QVERIFY(reader.Backward([&newest](const Record& record) {
        newest << record.Number;
        return newest.size() < 3;
    }));
    QCOMPARE(newest, (QList<int>{4, 3, 2}));
    const ReadOutcome read = ReadRecords(folder);
    QVERIFY2(read.Read, qPrintable(read.Reason));
    QCOMPARE(int(read.All.size()), 4);
    QCOMPARE(read.All[3].Description, QStringLiteral("Feeder 4"));
    QCOMPARE(read.Skipped, 1);
}

void TestHistory::LineReadAsJsonReadsIt_data()
{
    QTest::addColumn<QByteArray>("line");
    Record tricky;
    tricky.Number = 7;
    tricky.UnitVersion = 3;
    tricky.Local = QStringLiteral("2026-12-25T18:00:00+01:00");
    tricky.Description = QStringLiteral("\"q\" \\ / \n\r\t\b\f \u0001 \u00e9 \U0001F600 end");
    tricky.ProjectFile = QStringLiteral("/home/u/caf\u00e9/0001.DHX");
    QTest::newRow("as written") << RecordLine(tricky);
    QTest::newRow("every escape") << QByteArray(
        R"({"number":3,"description":"a\/b \u00e9 \ud83d\ude00 \"q\" \\ \b\f\n\r\t"})");
    QTest::newRow("blanks between") << QByteArray(" {\t\"number\" : 3 ,\r\n \"local\" : \"x\" } ");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("a number as text") << QByteArray(R"({"number":"3","local":"x"})");
    QTest::newRow("a text as number") << QByteArray(R"({"number":3,"local":5})");
    QTest::newRow("a fraction") << QByteArray(R"({"number":3.0,"unitVersion":1.5})");
    QTest::newRow("a sign") << QByteArray(R"({"number":3,"unitVersion":-1})");
    QTest::newRow("an exponent") << QByteArray(R"({"number":3e1})");
    QTest::newRow("a leading zero") << QByteArray(R"({"number":03})");
    QTest::newRow("too large a number") << QByteArray(R"({"number":99999999999})");
    QTest::newRow("other values") << QByteArray(R"({"number":4,"extra":{"a":[1,2]},"image":true,"sha256":null})");
    QTest::newRow("a key twice") << QByteArray(R"({"number":4,"local":"a","local":"b"})");
    QTest::newRow("a key escaped") << QByteArray(R"({"number":4,"loc\u0061l":"a"})");
    QTest::newRow("an unknown key") << QByteArray(R"({"number":2,"later":"x\"y","local":"z"})");
    QTest::newRow("not UTF-8") << QByteArray("{\"number\":2,\"description\":\"caf\xe9\"}");
    QTest::newRow("a raw control character") << QByteArray("{\"number\":2,\"description\":\"a\x01z\"}");
    QTest::newRow("an unknown escape") << QByteArray(R"({"number":2,"local":"\q"})");
    QTest::newRow("a short unicode escape") << QByteArray(R"({"number":2,"local":"\u12G4"})");
    QTest::newRow("an unended text") << QByteArray(R"({"number":2,"local":"abc)");
    QTest::newRow("something after") << QByteArray(R"({"number":1} x)");
    QTest::newRow("an array") << QByteArray("[1,2]");
    QTest::newRow("no comma") << QByteArray(R"({"number":1 "local":"x"})");
}

void TestHistory::LineReadAsJsonReadsIt()
{
    // Whatever a line holds, RecordFromLine gives what QJsonDocument reads
    // in it.
    QFETCH(QByteArray, line);
    std::optional<Record> expected;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonObject object = document.object();
        expected.emplace();
        QString* texts[] = {&expected->Local,   &expected->Utc,       &expected->User,        &expected->Host,
                            &expected->Program, &expected->Version,   &expected->Port,        &expected->Device,
                            &expected->ById,    &expected->Operation, &expected->ProjectFile, &expected->Description,
                            &expected->Outcome, &expected->Sha256,    &expected->Image};
        const char* names[] = {"local",       "utc",         "user",    "host",   "program",
                               "version",     "port",        "device",  "byId",   "operation",
                               "projectFile", "description", "outcome", "sha256", "image"};
        for (size_t at = 0; at < std::size(names); ++at)
            *texts[at] = object.value(QLatin1String(names[at])).toString();
        expected->Number = object.value(QLatin1String("number")).toInt();
        expected->UnitVersion = object.value(QLatin1String("unitVersion")).toInt();
    }
    const std::optional<Record> read = RecordFromLine(line);
    QCOMPARE(read.has_value(), expected.has_value());
    if (!read)
        return;
    const auto fields = [](const Record& record) {
        return QStringList{QString::number(record.Number),
                           record.Local,
                           record.Utc,
                           record.User,
                           record.Host,
                           record.Program,
                           record.Version,
                           record.Port,
                           record.Device,
                           record.ById,
                           QString::number(record.UnitVersion),
                           record.Operation,
                           record.ProjectFile,
                           record.Description,
                           record.Outcome,
                           record.Sha256,
                           record.Image};
    };
    QCOMPARE(fields(*read), fields(*expected));
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"

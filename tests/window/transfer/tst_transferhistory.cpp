// The records the window's Read and Write leave in the history beside its
// INI file, every field of them; what the Read boxes' details say about the
// saved project and the record; and a history that cannot be kept (a file
// in its place, a full disk, a folder the user may not write to), which
// leaves the transfer, its box and its text as they are and is told once
// on standard error.
#include "support/LinkBench.h"

#include <QDir>
#include <QRegularExpression>

#include <optional>
#include <sys/stat.h>

#include "core/model/SetupImage.h"
#include "history/History.h"
#include "history/TransferRecords.h"
#include "support/FileSystems.h"
#include "support/ProjectFixture.h"

namespace
{

// Compared whole with the box texts, so the trailing spaces and the CR LF count.
const QString ReadOk = QStringLiteral("All data is read from Target   \r\n");
const QString WrittenOk = QStringLiteral("All data is written to target   \r\n");

// A window on a project folder that starts with one saved project unless a test passes others:
// 0001.DHX, with the description "Plant A". A test that puts the same project into the device's
// memory therefore gets a Read that matches a saved file.
class Bench : public LinkBench
{
  public:
    explicit Bench(Zqt52::Options options = {},
                   const QList<QPair<QString, ImageWords>>& projects = {{QStringLiteral("0001.DHX"),
                                                                         ProjectWith(QStringLiteral("Plant A"))}})
        : LinkBench(std::move(options), ProjectFiles(projects), UnitLine::InProcess)
    {
    }
    // The trailing slash is relied on: file names are appended directly, and
    // historyThatCannotBeKept cuts one character to get the folder's own path.
    QString History() const { return Folder.Dir() + QStringLiteral("history/"); }
    // Reads the folder anew on each call and returns a copy, so call it after the transfer under
    // test. Records come oldest first, which is why the tests can address them by index.
    std::vector<History::Record> Records() const { return History::ReadRecords(History()).All; }
    // Needs at least one box shown. The reference points into the list, so don't hold it across
    // another transfer or a clear().
    const RecordedBox& LastBox() const { return Folder.Dialogs->Boxes.last(); }
};

// Standard error of the process, into a file, while it lives.
class CapturedStderr
{
  public:
    CapturedStderr()
    {
        // Whatever was written before the capture must reach the old stream, not the file.
        std::fflush(stderr);
        Saved = ::dup(2);
        // Opened while the process is still its own user; the descriptor stays usable after a
        // later change of user, because permissions are checked at open.
        const int fd = ::open(QFile::encodeName(Temp.filePath(QStringLiteral("err"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Covers the ways out that never call Lines(), such as a QSKIP in the middle of a test.
    ~CapturedStderr() { Restore(); }
    // Ends the capture, then reads the file, so later output is not in the result. Empty parts are
    // dropped: "one line\n" gives one entry, not two.
    QStringList Lines()
    {
        Restore();
        QFile file(Temp.filePath(QStringLiteral("err")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

  private:
    // Can run twice, from Lines() and again from the destructor; Saved at -1 marks that the stream
    // is already back.
    void Restore()
    {
        if (Saved < 0)
            return;
        // Must come before the dup2, or text still buffered would go to the restored stream and be
        // lost to the capture.
        std::fflush(stderr);
        ::dup2(Saved, 2);
        ::close(Saved);
        Saved = -1;
    }
    QTemporaryDir Temp;
    int Saved = -1;
};

// Used for records of writes too, in writeVerified. A failed check returns from this function
// only: the test is marked as failed, but its caller runs on.
void CompareRecordOfRead(const History::Record& record, const Bench& bench, const ImageWords& memory)
{
    QCOMPARE(record.Program, QStringLiteral("mvq40-setup"));
    QCOMPARE(record.Version, QStringLiteral(MVQ_VERSION_TEXT));
    QCOMPARE(record.Port, QStringLiteral("COM3"));
    QCOMPARE(record.Device, QString::fromLatin1(bench.Device()));
    QCOMPARE(record.ById, QString());
    // 1 once the unit has answered; a Read that failed leaves 0, as readThatFailed checks.
    QCOMPARE(record.UnitVersion, 1);
    QVERIFY(!record.User.isEmpty());
    QVERIFY(!record.Host.isEmpty());
    // The two times are the same instant.
    const QDateTime local = QDateTime::fromString(record.Local, Qt::ISODate);
    const QDateTime utc = QDateTime::fromString(record.Utc, Qt::ISODate);
    QVERIFY(local.isValid() && utc.isValid());
    QCOMPARE(local.toUTC(), utc);
    // The comparison above would pass if both times were wrong by the same amount. Ten minutes
    // allows for a slow run, yet an hour's zone error, 3600 seconds, still fails.
    QVERIFY(qAbs(utc.secsTo(QDateTime::currentDateTimeUtc())) < 600);
    QCOMPARE(record.Sha256, History::Sha256Of(memory));
    // The record names its image relative to the history folder, so the folder has to be passed
    // along with it.
    const History::ImageLoadOutcome kept = History::LoadImage(bench.History(), record);
    QVERIFY2(kept.Status == History::ImageLoadStatus::Loaded, qPrintable(kept.Reason));
    QVERIFY(kept.Image == memory);
}

} // namespace

// Each test builds its own Bench, and with it its own folder and history, so the tests don't
// depend on their order.
class TestTransferHistory : public QObject
{
    Q_OBJECT

  private slots:
    void readOfSavedProject();
    void readOfUnsavedDescription();
    void readThatFailed();
    void writeVerified();
    void writeWithVerifyErrors();
    void writeAsFoundOnlyRightAfterARead();
    void unfinishedWriteToldByTheNextRead();
    void historyNeverScannedAsProjects();
    void historyThatCannotBeKept_data();
    void historyThatCannotBeKept();
};

void TestTransferHistory::readOfSavedProject()
{
    Bench bench;
    bench.SetMemory(ProjectWith(QStringLiteral("Plant A")));
    WindowProbe::ButtonReadClick(bench.W());
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList{ReadOk});
    const std::vector<History::Record> records = bench.Records();
    QCOMPARE(int(records.size()), 1);
    const History::Record& record = records[0];
    CompareRecordOfRead(record, bench, bench.Memory());
    QCOMPARE(record.Operation, QStringLiteral("read"));
    QCOMPARE(record.ProjectFile, QStringLiteral("0001.DHX"));
    QCOMPARE(record.Description, QStringLiteral("Plant A"));
    QCOMPARE(record.Outcome, QStringLiteral("read"));
    // The two-argument arg() fills both places in one pass, so a percent sign in the folder's path
    // cannot disturb the second.
    QCOMPARE(bench.LastBox().Details,
             QStringLiteral("The device holds the saved project 0001.DHX.\n\nThe record of this read is in %1,\nits "
                            "image in %2.")
                 .arg(bench.History() + QStringLiteral("history.jsonl"), bench.History() + record.Image));
}

void TestTransferHistory::readOfUnsavedDescription()
{
    Bench bench;
    ImageWords device = ProjectWith(QStringLiteral("Substation 7"));
    bench.SetMemory(device);
    WindowProbe::ButtonReadClick(bench.W());
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList{ReadOk});
    // A copy, not a reference: Records() returns a temporary. With no record kept, at() throws
    // instead of reading past the end.
    const History::Record record = bench.Records().at(0);
    CompareRecordOfRead(record, bench, device);
    QCOMPARE(record.ProjectFile, QString());
    QCOMPARE(record.Description, QStringLiteral("Substation 7"));
    QVERIFY2(bench.LastBox().Details.startsWith(QStringLiteral(
                 "No saved project has the description \"Substation 7\".\n\nThe record of this read is in ")),
             qPrintable(bench.LastBox().Details));

    // A device that no longer holds the saved project of its description.
    device = ProjectWith(QStringLiteral("Plant A"), 7);
    // Same description as 0001.DHX but other contents, so the lookup by description succeeds and
    // the comparison of the data does not.
    bench.SetMemory(device);
    WindowProbe::ButtonReadClick(bench.W());
    QVERIFY2(bench.LastBox().Details.contains(
                 QStringLiteral("\n\nThe device does not hold the saved project 0001.DHX of its description.\n\n")),
             qPrintable(bench.LastBox().Details));
    // A matching description alone is not enough for the record to name a project file.
    QCOMPARE(bench.Records().at(1).ProjectFile, QString());
}

void TestTransferHistory::readThatFailed()
{
    Zqt52::Options options;
    // Makes the Read end with the message about the target button, before there is an image to
    // keep.
    options.ButtonAfterMs = -1;
    Bench bench(options);
    WindowProbe::ButtonReadClick(bench.W());
    const History::Record record = bench.Records().at(0);
    QCOMPARE(record.Operation, QStringLiteral("read"));
    // The prefix "failed: " and then the program's message, letter for letter.
    QCOMPARE(record.Outcome, QStringLiteral("failed: No responce from target Or the target button was not pressed"));
    QCOMPARE(record.Sha256, QString());
    QCOMPARE(record.Image, QString());
    QCOMPARE(record.Port, QStringLiteral("COM3"));
    QCOMPARE(record.UnitVersion, 0);
}

void TestTransferHistory::writeVerified()
{
    Bench bench;
    bench.SetMemory(ProjectWith(QStringLiteral("Plant A")));
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    WindowProbe::ButtonWriteClick(w);
    QCOMPARE(bench.Folder.Dialogs->Texts().last(), WrittenOk);
    // The write's box has no details while its record is kept.
    QCOMPARE(bench.LastBox().Details, QString());
    // The read, then the write's started record and its outcome, one write
    // whose as-found is the read of this port just before it.
    const std::vector<History::Record> records = bench.Records();
    QCOMPARE(int(records.size()), 3);
    // Starts at 1 to pass over the read. The started record has to be as complete as the final
    // one, with image, hash and unit version, since it is all that remains if the write never
    // ends.
    for (int at = 1; at < 3; ++at) {
        const History::Record& record = records[size_t(at)];
        CompareRecordOfRead(record, bench, bench.Memory());
        QCOMPARE(record.Operation, QStringLiteral("write"));
        QCOMPARE(record.ProjectFile, QStringLiteral("0001.DHX"));
        QCOMPARE(record.Id, records[1].Id);
        QCOMPARE(record.AsFound, records[0].Id);
    }
    QCOMPARE(records[1].Outcome, QStringLiteral("started"));
    QCOMPARE(records[2].Outcome, QStringLiteral("written and verified"));
    QCOMPARE(records[2].ReadBackSha256, records[2].Sha256);
}

void TestTransferHistory::writeWithVerifyErrors()
{
    Zqt52::Options options;
    // The device ends up with 200 in this word whatever was sent, which the outcome below shows as
    // 2 Sec. against the 5 Sec. written.
    options.ChangedWords[18] = 200; // Relay 2's hold timer
    Bench bench(options);
    const ImageWords written = ProjectWith(QStringLiteral("Plant A"));
    bench.SetMemory(written);
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    WindowProbe::ButtonWriteClick(w);
    QCOMPARE(bench.Folder.Dialogs->Texts().last(), QStringLiteral("Found 1 errors verifying data in target   \r\n"));
    QVERIFY(!bench.LastBox().Details.contains(QStringLiteral("record")));
    // Index 0 is the read, 1 the write's started record, 2 its outcome.
    const History::Record record = bench.Records().at(2);
    QCOMPARE(record.Operation, QStringLiteral("write"));
    QCOMPARE(record.Outcome,
             QStringLiteral("1 verify errors: Relay 2 / Timer / Hold: 5 Sec. (written) -> 2 Sec. (device)"));
    // The image is the one written; what the device holds is kept beside.
    QCOMPARE(record.Sha256, History::Sha256Of(written));
    const History::ImageLoadOutcome readBack = History::LoadReadBack(bench.History(), record);
    QVERIFY2(readBack.Status == History::ImageLoadStatus::Loaded, qPrintable(readBack.Reason));
    QVERIFY(readBack.Image == bench.Memory());
    // Shows that the file loaded is the device's data and not the written image under another
    // name.
    QVERIFY(readBack.Image != written);
}

void TestTransferHistory::writeAsFoundOnlyRightAfterARead()
{
    // A Write right after a Read of its port names that read as its
    // as-found; a second Write (a transfer came between) and a Write of a
    // window that read nothing name none.
    Bench bench;
    bench.SetMemory(ProjectWith(QStringLiteral("Plant A")));
    WindowProbe::ButtonReadClick(bench.W());
    WindowProbe::ButtonWriteClick(bench.W());
    WindowProbe::ButtonWriteClick(bench.W());
    std::vector<History::Record> records = bench.Records();
    // One record for the read and two for each write: 1 + 2 * 2 = 5. The first write is at 1 and
    // 2, the second at 3 and 4.
    QCOMPARE(int(records.size()), 5);
    QCOMPARE(records[2].AsFound, records[0].Id);
    QCOMPARE(records[3].Id, records[4].Id);
    QVERIFY(records[3].Id != records[1].Id);
    QCOMPARE(records[4].AsFound, QString());

    // A second folder and window, so the read above is not in its history.
    Bench fresh;
    fresh.SetMemory(ProjectWith(QStringLiteral("Plant A")));
    WindowProbe::ButtonWriteClick(fresh.W());
    records = fresh.Records();
    QCOMPARE(int(records.size()), 2);
    QCOMPARE(records[1].Outcome, QStringLiteral("written and verified"));
    QCOMPARE(records[1].AsFound, QString());
}

void TestTransferHistory::unfinishedWriteToldByTheNextRead()
{
    // What a window killed during a Write leaves: its started record alone,
    // kept here by a Log of its own in this process.
    Bench bench;
    bench.SetMemory(ProjectWith(QStringLiteral("Plant A")));
    History::Log other(bench.History());
    History::Transfer started = History::WriteStartedRecord(ProjectWith(QStringLiteral("Plant A"), 7),
                                                            QStringLiteral("0001.DHX"), other.NewId(), {});
    // Filled in by hand to equal what the window puts in its own records, so that the started
    // write counts as one to this device.
    started.Program = QStringLiteral("mvq40-setup");
    started.Port = QStringLiteral("COM3");
    started.Device = QString::fromLatin1(bench.Device());
    QCOMPARE(other.Append(started).Status, History::AppendStatus::Appended);
    WindowProbe::ButtonReadClick(bench.W());
    // The started record was appended before the Read, so it comes first; its local time is the
    // one the box quotes.
    const History::Record kept = bench.Records().at(0);
    QVERIFY2(bench.LastBox().Details.contains(
                 QStringLiteral("A write to this device started %1 (0001.DHX) did not finish: the device may hold "
                                "part of it.")
                     .arg(kept.Local)),
             qPrintable(bench.LastBox().Details));
    // The first Read now follows the started record, so the warning is not repeated.
    WindowProbe::ButtonReadClick(bench.W());
    QVERIFY2(!bench.LastBox().Details.contains(QStringLiteral("did not finish")), qPrintable(bench.LastBox().Details));
}

void TestTransferHistory::historyNeverScannedAsProjects()
{
    Bench bench;
    bench.SetMemory(ProjectWith(QStringLiteral("Plant A")));
    WindowProbe::ButtonReadClick(bench.W());
    bench.SetMemory(ProjectWith(QStringLiteral("Substation 7")));
    WindowProbe::ButtonReadClick(bench.W());
    // The kept images have the same extension as saved projects, which is what could get them
    // picked up by a scan.
    QCOMPARE(QDir(bench.History()).entryList({QStringLiteral("*.DHX")}).size(), 2);
    // A window opened on the folder again finds the one saved project.
    bench.Folder.Dialogs->Boxes.clear();
    const std::unique_ptr<TMVQ40Setup> again = bench.Folder.Open();
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList());
    // It would be 3 if the two images in the history were counted.
    QCOMPARE(WindowProbe::Form(*again)->CmbBoxDescription->count(), 1);
    QCOMPARE(WindowProbe::Form(*again)->CmbBoxDescription->itemText(0), QStringLiteral("Plant A"));
}

// "what" selects how the test spoils the folder; "reason" must appear both in every box and on
// standard error.
void TestTransferHistory::historyThatCannotBeKept_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file") << "file"
                            << "is not a folder";
    QTest::newRow("a full disk") << "full"
                                 << "No space left on device";
    QTest::newRow("read-only for the user") << "read-only"
                                            << "Permission denied";
}

void TestTransferHistory::historyThatCannotBeKept()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    Bench bench;
    bench.SetMemory(ProjectWith(QStringLiteral("Plant A")));
    // Without the slash, as the first case creates a plain file under this name.
    const QString history = bench.History().chopped(1);
    // Declared after the bench, so the disk is released before the bench's folder goes.
    std::unique_ptr<SmallDisk> disk;
    if (what == QLatin1String("file")) {
        TestFolder::WriteFile(history, "not a folder");
    } else if (what == QLatin1String("full")) {
        QVERIFY(QDir().mkpath(history));
        disk = std::make_unique<SmallDisk>(history, 16);
        if (!disk->Mounted)
            QSKIP(qPrintable(disk->Reason));
        disk->Fill();
    } else {
        QVERIFY(QDir().mkpath(history));
        // Another user may enter the folder and read the INI file, and may list the history but
        // create nothing in it.
        QVERIFY(::chmod(QFile::encodeName(bench.Folder.Dir()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(bench.Folder.Ini()).constData(), 0644) == 0);
        QVERIFY(::chmod(QFile::encodeName(history).constData(), 0555) == 0);
    }
    QStringList err;
    {
        CapturedStderr captured;
        {
            // A real user other than root, whom the folder's mode holds back.
            std::optional<OtherUser> user;
            // The user is given up at the inner brace, before Lines() opens the capture file,
            // which has mode 0600 and belongs to the original user.
            if (what == QLatin1String("read-only"))
                user.emplace();
            if (user && !user->Active)
                QSKIP("cannot act as another user");
            // Three transfers, so that a message repeated for each would show up as more than one
            // line.
            WindowProbe::ButtonReadClick(bench.W());
            WindowProbe::ButtonReadClick(bench.W());
            WindowProbe::ButtonWriteClick(bench.W());
        }
        err = captured.Lines();
    }
    // The transfers went as ever: their boxes and texts.
    QCOMPARE(bench.Folder.Dialogs->Texts(), (QStringList{ReadOk, ReadOk, WrittenOk}));
    QVERIFY(bench.Memory() == ProjectWith(QStringLiteral("Plant A")));
    // Each box says why no record was kept; standard error once.
    for (const RecordedBox& box : bench.Folder.Dialogs->Boxes) {
        // Cut off before the kind of transfer, so it fits reads and the write alike.
        QVERIFY2(box.Details.contains(QStringLiteral("No record of this ")), qPrintable(box.Details));
        QVERIFY2(box.Details.contains(reason), qPrintable(box.Details));
    }
    QCOMPARE(err.size(), 1);
    QVERIFY2(err[0].startsWith(QStringLiteral("mvq40-setup: The history of transfers is not kept: ")) &&
                 err[0].contains(reason),
             qPrintable(err[0]));
    ::chmod(QFile::encodeName(history).constData(), 0755);
}

QTEST_MAIN(TestTransferHistory)
#include "tst_transferhistory.moc"

// The records built from the device session's results, for the window and
// the command line alike (their outcome words, the images they keep), and
// the pure choices over a history's records: the as-left write of a
// commissioning record, its as-found, the writes that did not finish.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <functional>

#include "core/model/SetupImage.h"
#include "history/RecordChoice.h"
#include "history/TransferRecords.h"
#include "session/DeviceSession.h"
#include "session/Messages.h"

using namespace History;

namespace
{

ImageWords Defaults()
{
    return DefaultImage();
}

Session::ReadResult ReadOf(const ImageWords& words)
{
    Session::ReadResult read;
    read.connect.version = 1;
    read.complete = true;
    read.portHeld = true;
    read.words = words;
    return read;
}

// A write of `image` whose verify read back `readBack` in full.
Session::WriteResult WriteOf(const ImageWords& image, const ImageWords& readBack)
{
    Session::WriteResult written;
    written.connect.version = 1;
    written.written = true;
    written.portHeld = true;
    written.readBack = readBack;
    written.verifiedWords = int(ImageSize);
    for (size_t word = 0; word < ImageSize; ++word) {
        written.wrongWords[word] = image[word] != readBack[word];
        written.verifyErrors += written.wrongWords[word] ? 1 : 0;
    }
    written.verified = written.verifyErrors == 0;
    if (written.verifyErrors > 0)
        written.message = Session::Messages::VerifyErrors(written.verifyErrors);
    return written;
}

// A history's records by hand: operation, outcome, device, id, as-found;
// an image for every one but a failed one.
Record Made(const QString& operation, const QString& outcome, const QString& device, const QString& id = {},
            const QString& asFound = {})
{
    Record record;
    record.Operation = operation;
    record.Outcome = outcome;
    record.Local = QStringLiteral("2027-01-05T10:00:00+01:00");
    record.Port = QStringLiteral("COM3");
    record.Device = device;
    record.Id = id;
    record.AsFound = asFound;
    if (!outcome.startsWith(QLatin1String("failed"))) {
        record.Image = id + QStringLiteral(".DHX");
        record.Sha256 = QStringLiteral("aa");
    }
    return record;
}

std::vector<Record> Numbered(std::vector<Record> records)
{
    for (size_t at = 0; at < records.size(); ++at)
        records[at].Number = int(at + 1);
    return records;
}

const QString A = QStringLiteral("/dev/ttyUSB0");
const QString B = QStringLiteral("/dev/ttyUSB1");

// Records in memory that remember the oldest record they gave: what a
// choice read of the log.
class WatchedRecords : public RecordList
{
  public:
    using RecordList::RecordList;
    std::optional<Record> Find(int number) override
    {
        std::optional<Record> record = RecordList::Find(number);
        if (record)
            Oldest = std::min(Oldest, record->Number);
        return record;
    }
    bool Backward(const std::function<bool(const Record&)>& take, int before = 0) override
    {
        return RecordList::Backward(Watched(take), before);
    }
    bool Forward(const std::function<bool(const Record&)>& take, int after = 0) override
    {
        return RecordList::Forward(Watched(take), after);
    }
    int Oldest = INT_MAX;

  private:
    std::function<bool(const Record&)> Watched(const std::function<bool(const Record&)>& take)
    {
        return [this, take](const Record& record) {
            Oldest = std::min(Oldest, record.Number);
            return take(record);
        };
    }
};

} // namespace

class TestTransferRecords : public QObject
{
    Q_OBJECT

  private slots:
    void verifyComparesEveryWord_data();
    void verifyComparesEveryWord();
    void writeOutcomes_data();
    void writeOutcomes();
    void calibrationNamedOneWay();
    void asLeftChoice_data();
    void asLeftChoice();
    void asFoundDefault();
    void unfinishedWrites();
    void outcomesShownNewestFirst();
    void choicesReadOnlyWhatTheyNeed_data();
    void choicesReadOnlyWhatTheyNeed();
    void unfinishedWriteFromTheLogsEnd_data();
    void unfinishedWriteFromTheLogsEnd();
};

void TestTransferRecords::verifyComparesEveryWord_data()
{
    QTest::addColumn<int>("word"); // the word the device holds otherwise; -1: none
    QTest::addColumn<QString>("outcome");
    QTest::newRow("the same") << -1 << "verified";
    QTest::newRow("word 0") << 0 << "1 verify errors: ";
    QTest::newRow("word 0x7F") << 127 << "1 verify errors: ";
}

void TestTransferRecords::verifyComparesEveryWord()
{
    QFETCH(int, word);
    QFETCH(QString, outcome);
    const ImageWords file = Defaults();
    ImageWords device = file;
    if (word >= 0)
        device[size_t(word)] ^= 0x0100;
    const Transfer verify = VerifyRecord(ReadOf(device), file, QStringLiteral("/p/0001.DHX"),
                                         {BuiltInCatalogue(), false}, QStringLiteral("blank"));
    QCOMPARE(verify.Operation, QStringLiteral("verify"));
    QCOMPARE(verify.ProjectFile, QStringLiteral("/p/0001.DHX"));
    QVERIFY2(verify.Outcome.startsWith(outcome), qPrintable(verify.Outcome));
    // Nothing was written: the file's value against the device's.
    if (word >= 0)
        QVERIFY2(verify.Outcome.contains(QStringLiteral(" (0001.DHX) -> ")) &&
                     verify.Outcome.endsWith(QStringLiteral(" (device)")) &&
                     !verify.Outcome.contains(QStringLiteral("(written)")),
                 qPrintable(verify.Outcome));
    QVERIFY(verify.Image && *verify.Image == device);
}

void TestTransferRecords::writeOutcomes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("readBack");
    QTest::newRow("verified") << "verified"
                              << "written and verified" << true;
    QTest::newRow("a word wrong") << "wrong"
                                  << "1 verify errors: " << true;
    QTest::newRow("the verify silent after a wrong word")
        << "silent verify"
        << "failed: No responce from target Or the target button was released; Found 1 errors verifying data in "
           "target"
        << false;
    QTest::newRow("the write silent") << "silent write"
                                      << "failed: No responce from target Or the target button was released" << false;
    QTest::newRow("no port") << "no port"
                             << "failed: No port selected" << false;
}

void TestTransferRecords::writeOutcomes()
{
    QFETCH(QString, kind);
    QFETCH(QString, outcome);
    QFETCH(bool, readBack);
    const ImageWords image = Defaults();
    ImageWords device = image;
    if (kind != QLatin1String("verified"))
        device[13] ^= 1;
    Session::WriteResult written = WriteOf(image, device);
    if (kind == QLatin1String("silent verify")) {
        written.failure = Session::Failure::Silence;
        written.verified = false;
        written.verifiedWords = 16;
        written.message = Session::Messages::NoResponseReleased;
    } else if (kind == QLatin1String("silent write")) {
        written = {};
        written.connect.version = 1;
        written.failure = Session::Failure::Silence;
        written.message = Session::Messages::NoResponseReleased;
    } else if (kind == QLatin1String("no port")) {
        written = {};
        written.failure = written.connect.failure = Session::Failure::NoPortSelected;
        written.connect.message = Session::Messages::NoPortSelected;
    }
    const Transfer record = WriteRecord(written, image, QStringLiteral("0001.DHX"), QStringLiteral("id-1"),
                                        QStringLiteral("id-0"), {BuiltInCatalogue(), false});
    QVERIFY2(record.Outcome.startsWith(outcome), qPrintable(record.Outcome));
    if (!outcome.startsWith(QLatin1String("1 verify")))
        QCOMPARE(record.Outcome, outcome);
    QCOMPARE(record.Id, QStringLiteral("id-1"));
    QCOMPARE(record.AsFound, QStringLiteral("id-0"));
    QVERIFY(record.Image && *record.Image == image);
    QCOMPARE(bool(record.ReadBack), readBack);
    if (readBack)
        QVERIFY(*record.ReadBack == device);
    // Only the verified one certifies itself.
    Record appended;
    appended.Operation = record.Operation;
    appended.Outcome = record.Outcome;
    appended.Image = QStringLiteral("x.DHX");
    appended.Sha256 = Sha256Of(image);
    appended.ReadBackSha256 = record.ReadBack ? Sha256Of(*record.ReadBack) : QString();
    QCOMPARE(Certifies(appended), kind == QLatin1String("verified"));
    const Transfer started = WriteStartedRecord(image, QStringLiteral("0001.DHX"), QStringLiteral("id-1"), {});
    QCOMPARE(started.Outcome, QStringLiteral("started"));
    QCOMPARE(started.UnitVersion, 1);
}

void TestTransferRecords::calibrationNamedOneWay()
{
    // The device holds the Calibrate box on, the file not, the INI switch
    // off: the write's and the verify's words name the box alike.
    const ImageWords image = Defaults();
    ImageWords device = image;
    device[CalibrateWord] = CalibrationMarker;
    const Naming naming{BuiltInCatalogue(), false};
    const Transfer write =
        WriteRecord(WriteOf(image, device), image, QStringLiteral("0001.DHX"), QStringLiteral("w"), {}, naming);
    const Transfer verify = VerifyRecord(ReadOf(device), image, QStringLiteral("0001.DHX"), naming, {});
    QCOMPARE(write.Outcome, QStringLiteral("1 verify errors: Master / Calibrate: off (written) -> on (device)"));
    QCOMPARE(verify.Outcome, QStringLiteral("1 verify errors: Master / Calibrate: off (0001.DHX) -> on (device)"));
}

void TestTransferRecords::asLeftChoice_data()
{
    QTest::addColumn<int>("named");
    QTest::addColumn<int>("chosen"); // 0: none
    QTest::addColumn<QString>("reason");
    // 1 read A, 2-3 a verified write on A, 4 read B, 5-6 a failed write on
    // B, 7 read B.
    QTest::newRow("default: the latest write of the latest device") << 0 << 0 << "Record 6, the latest write on COM3";
    QTest::newRow("a verified write named") << 3 << 3 << "";
    QTest::newRow("a failed write named") << 6 << 0 << "Record 6 is a write that was not verified (failed: x)";
    QTest::newRow("a started record named") << 2 << 0 << "Record 2 is the start of a write";
    QTest::newRow("a read named") << 1 << 0 << "Record 1 is a read, not a write";
    // Only the first four records: B read, never written.
    QTest::newRow("default: the latest device never written")
        << -1 << 0 << "No write is recorded on COM3 (/dev/ttyUSB1), the port of the latest record";
}

void TestTransferRecords::asLeftChoice()
{
    QFETCH(int, named);
    QFETCH(int, chosen);
    QFETCH(QString, reason);
    const std::vector<Record> records = Numbered({Made("read", "read", A, "r1"), Made("write", "started", A, "w1"),
                                                  Made("write", "written and verified", A, "w1"),
                                                  Made("read", "read", B, "r2"), Made("write", "started", B, "w2"),
                                                  Made("write", "failed: x", B, "w2"), Made("read", "read", B, "r3")});
    RecordList all(records);
    RecordList firstFour({records.begin(), records.begin() + 4});
    const ChoiceOutcome outcome = named < 0 ? ChooseAsLeft(firstFour, 0) : ChooseAsLeft(all, named);
    if (chosen > 0) {
        QCOMPARE(outcome.Status, ChoiceStatus::Chosen);
        QCOMPARE(outcome.Chosen->Number, chosen);
    } else {
        QCOMPARE(outcome.Status, named < 0 ? ChoiceStatus::None : ChoiceStatus::Refused);
        QVERIFY2(outcome.Reason.startsWith(reason), qPrintable(outcome.Reason));
    }
}

void TestTransferRecords::asFoundDefault()
{
    // The write's own as-found read; none when it names none (a window
    // Write with no read of its port just before) or one of another device.
    const std::vector<Record> records =
        Numbered({Made("read", "read", A, "r1"), Made("read", "read", A, "r2"), Made("write", "started", A, "w1", "r1"),
                  Made("write", "written and verified", A, "w1", "r1"), Made("write", "started", A, "w2"),
                  Made("write", "written and verified", A, "w2"), Made("read", "read", B, "r3"),
                  Made("write", "written and verified", A, "w3", "r3")});
    RecordList list(records);
    ChoiceOutcome found = ChooseAsFound(list, records[3], 0);
    QCOMPARE(found.Status, ChoiceStatus::Chosen);
    QCOMPARE(found.Chosen->Number, 1);
    found = ChooseAsFound(list, records[5], 0);
    QCOMPARE(found.Status, ChoiceStatus::None);
    QCOMPARE(found.Reason, QStringLiteral("No as-found was read before this write"));
    QCOMPARE(ChooseAsFound(list, records[7], 0).Status, ChoiceStatus::None);
    // Named: a write between the read and the write.
    found = ChooseAsFound(list, records[5], 2);
    QCOMPARE(found.Status, ChoiceStatus::Refused);
    QVERIFY2(found.Reason.endsWith(QStringLiteral("record 3, a write to that device, came between")),
             qPrintable(found.Reason));
}

void TestTransferRecords::unfinishedWrites()
{
    std::vector<Record> records = Numbered({Made("read", "read", A, "r1"), Made("write", "started", A, "w1"),
                                            Made("read", "read", B, "r2"), Made("read", "read", A, "r3")});
    RecordList unfinished(records);
    QCOMPARE(ShownOutcome(unfinished, records[1]), QStringLiteral("did not finish: the device may hold part of it"));
    // Told by the read right after it (r3 itself left out), not later.
    const Record* started = UnfinishedWriteOn(records, A, QStringLiteral("r3"));
    QVERIFY(started);
    QCOMPARE(started->Number, 2);
    QCOMPARE(UnfinishedWriteOn(records, B, QStringLiteral("r2")), nullptr);
    records.push_back(Made("read", "read", A, "r4"));
    records = Numbered(records);
    QCOMPARE(UnfinishedWriteOn(records, A, QStringLiteral("r4")), nullptr);
    // A started record followed by its outcome did finish.
    records.push_back(Made("write", "written and verified", A, "w1"));
    records = Numbered(records);
    RecordList finished(records);
    QCOMPARE(ShownOutcome(finished, records[1]), QStringLiteral("started; its outcome is record 6"));
    QVERIFY(Finished(finished, records[1]));
    const ChoiceOutcome left = ChooseAsLeft(finished, 0);
    QCOMPARE(left.Status, ChoiceStatus::Chosen);
    QCOMPARE(left.Chosen->Number, 6);
}

void TestTransferRecords::outcomesShownNewestFirst()
{
    // As history lists them, from the log's end: each record's outcome as
    // ShownOutcome gives it on the whole history. Two writes whose records
    // cross, one that did not finish, one of a log without started
    // records, and a started record of no id.
    const std::vector<Record> records =
        Numbered({Made("write", "started", A, "w1"), Made("write", "started", B, "w2"),
                  Made("write", "written and verified", B, "w2"), Made("write", "failed: x", A, "w1"),
                  Made("write", "started", A, "w3"), Made("write", "written and verified", B),
                  Made("write", "started", B), Made("read", "read", A, "r1")});
    RecordList whole(records);
    NewestFirstOutcomes listed;
    QStringList shown, expected;
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        shown << listed.Shown(*record);
        expected << ShownOutcome(whole, *record);
    }
    QCOMPARE(shown, expected);
    const QString unfinished = QStringLiteral("did not finish: the device may hold part of it");
    QCOMPARE(shown, (QStringList{QStringLiteral("read"), unfinished, QStringLiteral("written and verified"), unfinished,
                                 QStringLiteral("failed: x"), QStringLiteral("written and verified"),
                                 QStringLiteral("started; its outcome is record 3"),
                                 QStringLiteral("started; its outcome is record 4")}));
}

void TestTransferRecords::choicesReadOnlyWhatTheyNeed_data()
{
    QTest::addColumn<QString>("asFound");   // the id the newest write names
    QTest::addColumn<int>("chosenAsFound"); // 0: none
    QTest::newRow("its as-found read") << "r2" << 12;
    // The read it names was not kept: looked for back to the device's
    // write before it, no further.
    QTest::newRow("an as-found read not kept") << "r9" << 0;
}

void TestTransferRecords::choicesReadOnlyWhatTheyNeed()
{
    QFETCH(QString, asFound);
    QFETCH(int, chosenAsFound);
    // Ten old records (1 to 10), a verified write on A (11), the as-found
    // read (12), a read of B, the newest write on A (14-15).
    std::vector<Record> records;
    for (int old = 0; old < 10; ++old)
        records.push_back(Made("read", "read", old % 2 ? A : B, QStringLiteral("old%1").arg(old)));
    for (Record record :
         {Made("write", "written and verified", A, "w1"), Made("read", "read", A, "r2"), Made("read", "read", B, "r3"),
          Made("write", "started", A, "w2", asFound), Made("write", "written and verified", A, "w2", asFound)})
        records.push_back(record);
    records = Numbered(records);
    WatchedRecords log(records);

    const ChoiceOutcome left = ChooseAsLeft(log, 0);
    QCOMPARE(left.Status, ChoiceStatus::Chosen);
    QCOMPARE(left.Chosen->Number, 15);
    QCOMPARE(log.Oldest, 15);
    const ChoiceOutcome found = ChooseAsFound(log, *left.Chosen, 0);
    QCOMPARE(found.Chosen ? found.Chosen->Number : 0, chosenAsFound);
    QCOMPARE(log.Oldest, chosenAsFound > 0 ? chosenAsFound : 11);
    QCOMPARE(ShownOutcome(log, records[13]), QStringLiteral("started; its outcome is record 15"));
    QCOMPARE(log.Oldest, chosenAsFound > 0 ? chosenAsFound : 11);
    if (found.Chosen) {
        const std::optional<Record> before = WriteBefore(log, *found.Chosen);
        QVERIFY(before);
        QCOMPARE(before->Number, 11);
        QCOMPARE(log.Oldest, 11);
    }
}

void TestTransferRecords::unfinishedWriteFromTheLogsEnd_data()
{
    QTest::addColumn<QByteArray>("after"); // what follows the started write of A
    QTest::addColumn<QByteArray>("tail");  // what follows the read being told
    QTest::addColumn<bool>("told");
    const QByteArray readOfA = RecordLine(Made("read", "read", A, "r9")) + '\n';
    QTest::newRow("nothing") << QByteArray() << QByteArray() << true;
    QTest::newRow("a read of A") << readOfA << QByteArray() << false;
    QTest::newRow("a damaged line") << QByteArray("{\"operation\":\n") << QByteArray() << true;
    QTest::newRow("its outcome") << RecordLine(Made("write", "written and verified", A, "w1")) + '\n'
                                 << QByteArray() << false;
    QTest::newRow("a read of A cut off at the end") << QByteArray() << readOfA.chopped(1) << true;
}

void TestTransferRecords::unfinishedWriteFromTheLogsEnd()
{
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, tail);
    QFETCH(bool, told);
    // The started write behind more than one piece the reader takes at a
    // time (64 KiB), its line across the end of the last piece but one, in
    // a log of records of another device.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.jsonl"));
    const QByteArray other = RecordLine(Made("read", "read", B, "rb")) + '\n';
    const QByteArray started = RecordLine(Made("write", "started", A, "w1")) + '\n';
    AppendOutcome read;
    read.Status = AppendStatus::Appended;
    read.LogPath = path;
    read.Written = Made("read", "read", A, "now");
    QByteArray behind = other.repeated(50) + after + RecordLine(read.Written) + '\n' + tail;
    // A damaged line of the length that puts the piece's start in the
    // middle of the started record.
    const qsizetype pad = 64 * 1024 - started.size() / 2 - behind.size();
    QVERIFY(pad > 1);
    behind.prepend(QByteArray(pad - 1, 'x') + '\n');
    const QByteArray log = RecordLine(Made("read", "read", A, "r1")) + '\n' + other.repeated(300) + started + behind;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(log);
    file.close();
    const QString note = UnfinishedWriteNoteFor(read);
    QCOMPARE(!note.isEmpty(), told);
    if (told)
        QCOMPARE(note, QStringLiteral("A write to this device started 2027-01-05T10:00:00+01:00 did not finish: the "
                                      "device may hold part of it."));
}

QTEST_GUILESS_MAIN(TestTransferRecords)
#include "tst_transferrecords.moc"

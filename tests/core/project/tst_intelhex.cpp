// The project file's records, written and read, without the window.
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "core/project/ProjectNames.h"

namespace
{

// The fill sets each word, so a test that adds words with With knows that the rest count as
// absent.
ImageWords Erased()
{
    ImageWords image;
    image.fill(ErasedWord);
    return image;
}

// "5=1234 127=00FF": words of an image given by index and hex value.
ImageWords With(ImageWords image, const QString& words)
{
    // Skipping empty parts lets an empty text stand for no change: the image comes back as it was
    // given.
    for (const QString& item : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('='));
        // The index is decimal and the value hexadecimal, so "10=0010" puts 16 into word 10. An
        // index named twice keeps the later value. Nothing checks the range, so a row may only
        // name words that the image has.
        image[size_t(parts[0].toInt())] = uint16_t(parts[1].toUInt(nullptr, 16));
    }
    return image;
}

// Puts CR LF after each line, the last one too, which is the form the writer is expected to
// produce. An empty list gives empty content, as for a disk with no room for the first record.
QByteArray Lines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += line.toLatin1() + "\r\n";
    return out;
}

// A file system with room for Capacity bytes; a write can be made to fail.
class Disk final : public IntelHex::RecordSink
{
  public:
    // Capacity is only reported through FreeSpace; Write does not enforce it. A writer that does
    // not ask first would therefore run past it and be caught by the size check in diskFull.
    explicit Disk(int64_t capacity) : Capacity(capacity) {}
    int64_t FreeSpace() override { return Capacity - int64_t(Content.size()); }
    bool Write(std::string_view line) override
    {
        // The count goes up before the comparison, so the first write is number 1 and a
        // FailAtWrite of 0 matches none. A failed write is counted but leaves Content as it was.
        if (++Writes == FailAtWrite)
            return false;
        Content.append(line.data(), qsizetype(line.size()));
        return true;
    }
    // Counting the calls lets writeFailureStopsAtOnce check how often the writer gives way during
    // one image.
    void Yield() override { ++Yields; }
    int64_t Capacity;
    int FailAtWrite = 0;
    int Writes = 0;
    int Yields = 0;
    QByteArray Content;
};

QByteArray Written(const ImageWords& image)
{
    // One mebibyte is far more than 128 words can fill, so lack of room cannot play a part here.
    Disk disk(1 << 20);
    const IntelHex::WriteOutcome outcome = IntelHex::WriteImage(image, disk);
    // The QCOMPARE family leaves its function with a plain return, which does not fit a function
    // with a result. qFatal ends the whole run instead, so no caller goes on with half an image.
    if (outcome.Status != IntelHex::WriteStatus::Written)
        qFatal("writing to an empty disk failed");
    return disk.Content;
}

// Runs the independent checker on a file; an empty text means it found no
// fault. Skips the test when the checker is not installed.
QString CheckerComplaints(const QByteArray& content, bool& skipped)
{
    // The flag is set on each call and has to be looked at before the text: an empty text comes
    // back both for a clean file and for a missing checker.
    skipped = QStandardPaths::findExecutable(QStringLiteral("srec_info")).isEmpty();
    if (skipped)
        return {};
    // The directory and the file in it go away when this object does, on each way out of the
    // function.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.hex"));
    QFile file(path);
    // A write that took only part of the bytes counts as a failure too; otherwise the checker
    // would judge a cut-off file.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QStringLiteral("cannot write %1").arg(path);
    // Closing flushes what QFile still buffers. Without it the other process could find the file
    // empty or cut short.
    file.close();
    QProcess checker;
    checker.start(QStringLiteral("srec_info"), {path, QStringLiteral("-Intel")});
    // The limit is 30 seconds. A checker that could not be started gives false here as well and
    // gets the same message.
    if (!checker.waitForFinished(30000))
        return QStringLiteral("checker did not finish");
    // The error text goes before the exit code: writesRecords needs the wording for a file without
    // data. The code is reported only when the checker failed without a word.
    const QString complaints = QString::fromLocal8Bit(checker.readAllStandardError()).trimmed();
    if (checker.exitCode() != 0 && complaints.isEmpty())
        return QStringLiteral("exit code %1").arg(checker.exitCode());
    return complaints;
}

} // namespace

// Qt Test runs the private slots in the order they stand here. A slot whose name ends in _data
// fills the table for the slot without that ending, which then runs once per row, so the two have
// to be renamed together.
class IntelHexTest : public QObject
{
    Q_OBJECT

  private slots:
    void writesRecords_data();
    void writesRecords();
    void readsBackWhatItWrote();
    void reader_data();
    void reader();
    void diskFull_data();
    void diskFull();
    void memorySinkWithoutKnownRoom();
    void writeFailureStopsAtOnce();
    void descriptions();
    void cleaning_data();
    void cleaning();
    void fileNames();
    void fileNumbers_data();
    void fileNumbers();
    void newFileNames_data();
    void newFileNames();
    void saveChecks_data();
    void saveChecks();
};

void IntelHexTest::writesRecords_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QStringList>("records");
    // The address counts bytes, twice the word index, and each word goes out low byte first: 0016
    // becomes 16 00. The checksum makes the sum of the bytes zero modulo 256: 04 + 16 + 00 + 01 +
    // 00 is 1B, so E5 follows.
    QTest::newRow("header words") << "0=0016 1=0001" << QStringList{":0400000016000100E5"};
    QTest::newRow("word 5 alone") << "5=1234" << QStringList{":02000A003412AE"};
    QTest::newRow("description AB") << "96=0241 97=42FF" << QStringList{":0400C0004102FF42B8"};
    QTest::newRow("all erased") << "" << QStringList{};
    QTest::newRow("word 127 alone") << "127=ABCD" << QStringList{":0200FE00CDAB88"};
    // A data record holds at most eight words, 0x10 bytes. The ninth word opens a new record at
    // byte address 0010, although no erased word lies between them.
    QTest::newRow("nine words") << "0=0100 1=0302 2=0504 3=0706 4=0908 5=0B0A 6=0D0C 7=0F0E 8=1110"
                                << QStringList{":10000000000102030405060708090A0B0C0D0E0F78", ":020010001011CD"};
    // The bytes 04 and FC already add up to 0x100, so the checksum is 00 as well.
    QTest::newRow("zero words are not erased") << "126=0000 127=0000" << QStringList{":0400FC000000000000"};
    // Word 12 is not given and stays erased. The run ends after word 11, and the next record
    // starts at word 13, byte address 001A.
    QTest::newRow("erased word splits a run")
        << "10=0001 11=0002 13=0003" << QStringList{":0400140001000200E5", ":02001A000300E1"};
}

void IntelHexTest::writesRecords()
{
    QFETCH(QString, words);
    QFETCH(QStringList, records);
    const ImageWords image = With(Erased(), words);
    // The address record and the end record are expected around the data in each row, even when
    // the image has no word to write.
    QStringList lines{QStringLiteral(":020000040000FA")};
    lines += records;
    lines << QStringLiteral(":00000001FF");
    const QByteArray content = Written(image);
    // The bytes are compared before the checker is asked, so this part of the test counts on a
    // machine without srec_info too.
    QCOMPARE(content, Lines(lines));

    bool skipped = false;
    const QString complaints = CheckerComplaints(content, skipped);
    if (skipped)
        QSKIP("srec_info is not installed");
    // The checker refuses a file without data; that is all it may say.
    if (records.isEmpty())
        QVERIFY2(complaints.endsWith(QStringLiteral("file contains no data")), qPrintable(complaints));
    else
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
}

void IntelHexTest::readsBackWhatItWrote()
{
    // Images full of runs of every length, erased words and edge values.
    QRandomGenerator random(4711);
    // Reading starts from the defaults because the file leaves erased words out: such a word keeps
    // what the image held before.
    const ImageWords defaults = DefaultImage();
    for (int round = 0; round < 40; ++round) {
        ImageWords image;
        for (uint16_t& word : image) {
            // Of ten picks, 0 to 2 give an erased word and 3 gives zero; the other six give a
            // random value. The upper bound is exclusive, so 0x10000 lets the value reach 0xFFFF.
            const quint32 pick = random.bounded(10);
            word = pick < 3 ? ErasedWord : pick == 3 ? 0 : uint16_t(random.bounded(0x10000));
        }
        if (round == 0)
            image.fill(0x1234); // no erased word at all: 16 full records
        const QByteArray content = Written(image);
        ImageWords read = defaults;
        QVERIFY(IntelHex::ApplyText(std::string_view(content.constData(), size_t(content.size())), read));
        // An erased word was not written and must come back as its default; any other word must
        // come back as it was. This also holds when the random value happens to equal ErasedWord.
        for (int i = 0; i < ImageSize; ++i)
            QCOMPARE(read[size_t(i)], image[size_t(i)] == ErasedWord ? defaults[size_t(i)] : image[size_t(i)]);

        bool skipped = false;
        const QString complaints = CheckerComplaints(content, skipped);
        if (skipped)
            QSKIP("srec_info is not installed");
        QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
    }
}

void IntelHexTest::reader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("words"); // words changed when accepted

    const QByteArray esa = ":020000040000FA\r\n";
    const QByteArray eof = ":00000001FF\r\n";
    // The sum 02 + 0A + CD + AB is 0x184. Its low byte 84 needs 7C to reach a multiple of 256,
    // which is the checksum the rows below repeat or spoil.
    const QByteArray word5 = ":02000A00CDAB7C\r\n"; // word 5 = 0xABCD
    QTest::newRow("whole file") << esa + word5 + eof << true << "5=ABCD";
    QTest::newRow("empty file") << QByteArray() << true << "";
    QTest::newRow("lower case") << esa + ":02000a00cdab7c\r\n" + eof << true << "5=ABCD";
    QTest::newRow("no first record") << word5 + eof << true << "5=ABCD";
    QTest::newRow("no last record") << esa + word5 << true << "5=ABCD";
    // The end record does not stop the reader: both data records behind it are still applied.
    QTest::newRow("data after the end record") << esa + eof + word5 + ":0200FE00CDAB88\r\n"
                                               << true << "5=ABCD 127=ABCD";
    QTest::newRow("empty line") << esa + "\r\n" + word5 + "\r\n\r\n" + eof << true << "5=ABCD";
    QTest::newRow("CR alone ends a line")
        << QByteArray(":020000040000FA\r:02000A00CDAB7C\r:00000001FF\r") << true << "5=ABCD";
    QTest::newRow("last line without line end") << esa + ":02000A00CDAB7C" << true << "5=ABCD";
    // The text behind Ctrl-Z is no record and would make the file fail if it were read, so
    // acceptance shows that reading stopped there.
    QTest::newRow("Ctrl-Z ends the file") << esa + word5 + eof + "\x1A" + "garbage\r\n" << true << "5=ABCD";
    // Ctrl-Z also closes the line it stands in. The record before it counts, and the unfinished
    // one behind it is not looked at.
    QTest::newRow("Ctrl-Z ends a line") << esa + ":02000A00CDAB7C\x1A:0200FE" << true << "5=ABCD";
    QTest::newRow("type 02 has no effect") << esa + ":020000021234B6\r\n" + word5 << true << "5=ABCD";
    // The upper address 0001 does not move the data: the record for 000A still lands in word 5.
    QTest::newRow("type 04 value ignored") << ":020000040001F9\r\n" + word5 << true << "5=ABCD";
    // The third byte, 7F, has no partner to make a word with and is dropped, but it enters the
    // checksum: the sum is 0x204, hence FC.
    QTest::newRow("byte count 03 stores one word") << esa + ":03000A00CDAB7FFC\r\n" << true << "5=ABCD";
    // The odd byte would lie at address 0x100, behind the image. As it is not stored, the record
    // is still accepted.
    QTest::newRow("byte count 03 at the last word") << esa + ":0300FE00CDAB7F08\r\n" << true << "127=ABCD";
    // 0x78 is the largest byte count accepted: 120 bytes, 240 digits, 60 words. The sum is 0x78 +
    // 120 * 0x11 = 0x870, so the checksum is 90.
    QTest::newRow("byte count 0x78 at 0") << ":78000000" + QByteArray(240, '1') + "90\r\n"
                                          << true << [] {
                                                 QStringList words;
                                                 for (int i = 0; i < 60; ++i)
                                                     words << QStringLiteral("%1=1111").arg(i);
                                                 return words.join(QLatin1Char(' '));
                                             }();

    QTest::newRow("leading blank") << esa + " " + word5 + eof << false << "";
    // The checksum fits the changed address, here and in the next row, so the address itself has
    // to be the reason for the refusal.
    QTest::newRow("odd address") << esa + ":02000B00CDAB7B\r\n" << false << "";
    QTest::newRow("address 0100") << esa + ":02010000CDAB85\r\n" << false << "";
    // One byte more than the largest count. The checksum is right and the line has 253 characters,
    // below the limit of 255, so only the count is left to refuse.
    QTest::newRow("byte count 0x79") << ":79000000" + QByteArray(242, '1') + "7E\r\n" << false << "";
    QTest::newRow("type 03") << esa + ":020000031234B5\r\n" + word5 << false << "";
    QTest::newRow("type 05") << esa + ":020000051234B3\r\n" + word5 << false << "";
    QTest::newRow("bad checksum") << esa + ":02000A00CDAB7D\r\n" << false << "";
    QTest::newRow("one character too many") << esa + ":02000A00CDAB7C0\r\n" << false << "";
    QTest::newRow("one character too few") << esa + ":02000A00CDAB7\r\n" << false << "";
    // The shortest record has 11 characters: the colon, eight digits of head and two of checksum.
    // This line has 10.
    QTest::newRow("shorter than a record") << esa + ":00000001F\r\n" << false << "";
    // LF alone does not end a line, so the three records run together into one line of the wrong
    // length.
    QTest::newRow("LF line ends") << QByteArray(":020000040000FA\n:02000A00CDAB7C\n:00000001FF\n") << false << "";
    // The first word fits at word 127, the second would be word 128. The checksum is right, and
    // the record is refused although half of it has a place.
    QTest::newRow("record past word 127") << esa + ":0400FE00CDABCDAB0E\r\n" << false << "";
    QTest::newRow("line longer than 255") << esa + ":02000A00CDAB7C" + QByteArray(250, '0') + "\r\n" << false << "";
    // The checksum cannot see a damaged FF byte whose digits count as -1.
    QTest::newRow("non-hex digits") << esa + ":02000A00ZZAB4A\r\n" << false << "";
    // Good records before and after do not save the file: one bad line makes the whole result
    // false.
    QTest::newRow("one bad line among good ones") << esa + word5 + ":02000A00CDAB7D\r\n" + eof << false << "";
}

void IntelHexTest::reader()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, accepted);
    QFETCH(QString, words);
    ImageWords start;
    // A start value that no row uses makes an unwanted change visible: words the row does not name
    // must still hold 0x5A5A.
    start.fill(0x5A5A);

    ImageWords image = start;
    // For a refused file only the result is checked. What the image holds then is left open by
    // this test.
    QCOMPARE(IntelHex::ApplyText(std::string_view(content.constData(), size_t(content.size())), image), accepted);
    if (accepted)
        QCOMPARE(image, With(start, words));

    // Read in pieces of one byte, as from a slow file: the same result.
    IntelHex::LineSplitter splitter;
    // Each view below covers one character of the loop and ends with its turn, so the splitter
    // itself has to carry an unfinished line, and a CR whose LF is still to come, from one call to
    // the next.
    std::vector<std::string> lines;
    for (char c : content)
        splitter.Feed(std::string_view(&c, 1), lines);
    // Hands over a last line that has no line end; without this call the row "last line without
    // line end" would lose its record.
    splitter.Finish(lines);
    ImageWords pieces = start;
    bool good = true;
    // ApplyLine stands before the &&, so the lines after a bad one are applied too, while good
    // stays false once it has become false.
    for (const std::string& line : lines)
        good = IntelHex::ApplyLine(line, pieces) && good;
    QCOMPARE(good, accepted);
    if (accepted)
        QCOMPARE(pieces, image);
}

void IntelHexTest::diskFull_data()
{
    // The default image: records of words 0-7, 8-15, 16-19, 31, 80 and 96,
    // lines of 45, 45, 29, 17, 17 and 17 bytes after the address record's
    // 17; the end record takes 13.
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("full");
    // WordsWritten is a position in the image, not a count of words in the file: the six default
    // records carry 23 words, yet the row with all of them written expects 128.
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("dataRecords");
    QTest::addColumn<bool>("endRecord");
    QTest::newRow("20 bytes: nothing") << 20 << true << 0 << 0 << false;
    QTest::newRow("21 bytes: address record") << 21 << true << 0 << 0 << false;
    // After the address record 48 bytes are left. The data line has 45 and is refused, so a line
    // needs 4 bytes beyond its own length; the shorter end record still goes in.
    QTest::newRow("first data record misses by one") << 65 << true << 0 << 0 << true;
    // 66 less 17 leaves 49, just the 45 and the 4 spare bytes. Then 4 are left, too few for the
    // end record.
    QTest::newRow("first data record fits") << 66 << true << 8 << 1 << false;
    // 139 less 17, 45 and 45 leaves 32, one short of the 33 that the line of 29 needs. The
    // position stays at word 16, where that record begins.
    QTest::newRow("third data record misses") << 139 << true << 16 << 2 << true;
    // The address record and the data take 187 bytes, which leaves 20. The end record is refused
    // at 20 and written at 21, as the next row shows.
    QTest::newRow("only the end record misses") << 207 << true << 128 << 6 << false;
    QTest::newRow("everything fits") << 208 << false << 0 << 6 << true;
}

void IntelHexTest::diskFull()
{
    QFETCH(int, capacity);
    QFETCH(bool, full);
    QFETCH(int, words);
    QFETCH(int, dataRecords);
    QFETCH(bool, endRecord);
    const ImageWords image = DefaultImage();
    Disk disk(capacity);
    const IntelHex::WriteOutcome outcome = IntelHex::WriteImage(image, disk);
    QCOMPARE(outcome.Status, full ? IntelHex::WriteStatus::DiskFull : IntelHex::WriteStatus::Written);
    // The position has a meaning only for a full disk, so the 0 in the row "everything fits" is
    // not compared.
    if (full)
        QCOMPARE(outcome.WordsWritten, words);

    QStringList expected;
    // The 15 characters leave out the line end, which Lines adds again below.
    if (capacity > 20)
        expected << QString::fromLatin1(IntelHex::ExtendedAddressRecord.data(), 15);
    const std::vector<IntelHex::DataRecord> records = IntelHex::DataRecords(image);
    QCOMPARE(int(records.size()), 6);
    // The writer takes the records in order and stops at the first that does not fit, so what is
    // on the disk is a leading part of this list.
    for (int r = 0; r < dataRecords; ++r)
        expected << QString::fromStdString(records[size_t(r)].Line);
    if (endRecord)
        expected << QStringLiteral(":00000001FF");
    QCOMPARE(disk.Content, Lines(expected));
    // The disk would have accepted more, so this shows that the writer itself kept to the room it
    // was told.
    QVERIFY(disk.Content.size() <= capacity);
    // The same room told to the memory sink, which counts the lines it
    // keeps as taken.
    IntelHex::MemorySink memory([capacity] { return int64_t(capacity); });
    const IntelHex::WriteOutcome kept = IntelHex::WriteImage(image, memory);
    QCOMPARE(kept.Status, outcome.Status);
    QCOMPARE(kept.WordsWritten, outcome.WordsWritten);
    QCOMPARE(QByteArray::fromStdString(memory.Text), disk.Content);

    // What reached the disk reads as the image with the missing words at
    // their defaults, whatever was cut off.
    ImageWords read = DefaultImage();
    QVERIFY(IntelHex::ApplyText(std::string_view(disk.Content.constData(), size_t(disk.Content.size())), read));
    // The values written are the defaults themselves, so the image must come out the same whether
    // a word was read or was missing.
    QCOMPARE(read, DefaultImage());
}

// Room that cannot be known is no full disk: every line is kept.
void IntelHexTest::memorySinkWithoutKnownRoom()
{
    // The large disk supplies the reference text that both memory sinks must match byte for byte.
    Disk disk(1 << 20);
    IntelHex::WriteImage(DefaultImage(), disk);
    IntelHex::MemorySink unasked;
    // A negative answer means that the room is not known. It must not be taken for less than a
    // line needs.
    IntelHex::MemorySink unknown([] { return int64_t(-1); });
    for (IntelHex::MemorySink* memory : {&unasked, &unknown}) {
        QCOMPARE(IntelHex::WriteImage(DefaultImage(), *memory).Status, IntelHex::WriteStatus::Written);
        QCOMPARE(QByteArray::fromStdString(memory->Text), disk.Content);
    }
}

void IntelHexTest::writeFailureStopsAtOnce()
{
    // The default image takes eight writes: the address record, six data records and the end
    // record. Each of them is made to fail once.
    for (int failAt = 1; failAt <= 8; ++failAt) {
        Disk disk(1 << 20);
        disk.FailAtWrite = failAt;
        QCOMPARE(IntelHex::WriteImage(DefaultImage(), disk).Status, IntelHex::WriteStatus::WriteFailed);
        // No write follows the failed one, not even the end record, unlike on a full disk.
        QCOMPARE(disk.Writes, failAt);
        // Each line holds one LF, so this counts the lines that arrived before the failure.
        QCOMPARE(disk.Content.count('\n'), failAt - 1);
    }
    Disk disk(1 << 20);
    // The ninth write does not come, so the image is written in full.
    disk.FailAtWrite = 9;
    QCOMPARE(IntelHex::WriteImage(DefaultImage(), disk).Status, IntelHex::WriteStatus::Written);
    // One call for each of the six data records; the address record and the end record add none.
    QCOMPARE(disk.Yields, 6);
}

void IntelHexTest::descriptions()
{
    using ProjectNames::SameDescription;
    QVERIFY(SameDescription(u"Pump Station 3", u"pUMP sTATION 3"));
    QVERIFY(SameDescription(u"", u""));
    // The comparison does not trim. Blanks at the ends have to be removed by CleanDescription
    // beforehand.
    QVERIFY(!SameDescription(u"Pump", u"Pump "));
    QVERIFY(!SameDescription(u"\u00E9t\u00E9", u"\u00C9T\u00C9")); // only a to z fold
    QVERIFY(!SameDescription(u"[", u"{"));                         // 0x5B and 0x7B are not letters
    QVERIFY(!SameDescription(u"a", u"b"));
}

void IntelHexTest::cleaning_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("clean");
    // Blanks at the ends go, and a run of blanks inside shrinks to one.
    QTest::newRow("blanks around and inside") << "  Pump    Station 3 "
                                              << "Pump Station 3";
    QTest::newRow("blanks only") << "     "
                                 << "";
    // Controls and blanks are stripped in any mixture: behind the text stand 1F, a blank and CR.
    QTest::newRow("controls at the ends") << "\t\x01Pump\x1F \r"
                                          << "Pump";
    QTest::newRow("control inside stays") << "Pump\tStation"
                                          << "Pump\tStation";
    // The tab separates the two blanks, so they are no run and both stay.
    QTest::newRow("blank beside a control") << "a \t b"
                                            << "a \t b";
    QTest::newRow("no-break space is text") << "\u00A0a\u00A0"
                                            << "\u00A0a\u00A0";
}

void IntelHexTest::cleaning()
{
    QFETCH(QString, typed);
    QFETCH(QString, clean);
    QCOMPARE(QString::fromStdU16String(ProjectNames::CleanDescription(typed.toStdU16String())), clean);
}

void IntelHexTest::fileNames()
{
    using ProjectNames::FileNameOf;
    // The number is filled up with zeros to four digits; a longer one keeps its digits uncut.
    QCOMPARE(QString::fromStdU16String(FileNameOf(1)), QStringLiteral("0001.DHX"));
    QCOMPARE(QString::fromStdU16String(FileNameOf(123)), QStringLiteral("0123.DHX"));
    QCOMPARE(QString::fromStdU16String(FileNameOf(10000)), QStringLiteral("10000.DHX"));
    QCOMPARE(QString::fromStdU16String(FileNameOf(12345)), QStringLiteral("12345.DHX"));
    // This is one more than a 32-bit int holds. Names go that far because NewFileName can pass the
    // largest number.
    QCOMPARE(QString::fromStdU16String(FileNameOf(2147483648)), QStringLiteral("2147483648.DHX"));
}

void IntelHexTest::fileNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("four digits") << "0003.DHX" << 3;
    QTest::newRow("lower-case extension") << "0010.dhx" << 10;
    QTest::newRow("five digits") << "10000.DHX" << 10000;
    QTest::newRow("no digits") << "NOTES.DHX" << 0;
    QTest::newRow("nothing before the extension") << ".DHX" << 0;
    // 0 is the answer for a name without a usable number, so a file named with zeros only cannot
    // be told from one without digits.
    QTest::newRow("zero") << "0000.DHX" << 0;
    QTest::newRow("sign") << "-5.DHX" << 0;
    QTest::newRow("plus sign") << "+5.DHX" << 0;
    QTest::newRow("blank inside") << "12 3.DHX" << 0;
    QTest::newRow("nine digits") << "999999999.DHX" << 999999999;
    QTest::newRow("ten digits") << "1234567890.DHX" << 1234567890;
    // Leading zeros do not count towards the size of the number, so the length of the name alone
    // must not decide.
    QTest::newRow("leading zeros beyond nine digits") << "0000000012.DHX" << 12;
    QTest::newRow("many leading zeros") << "000000000000000000002147483647.DHX" << 2147483647;
    QTest::newRow("largest number") << "2147483647.DHX" << 2147483647;
    // A number above the int range gives 0; it neither wraps around nor stops at the largest
    // value.
    QTest::newRow("one too large") << "2147483648.DHX" << 0;
    QTest::newRow("far too large") << "99999999999999999999999.DHX" << 0;
    // Only 0 to 9 count. A test for digits in the Unicode sense would accept these two rows.
    QTest::newRow("digits of another script") << QString::fromUtf8("\u0663.DHX") << 0;
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF11\uFF12.DHX") << 0;
}

void IntelHexTest::fileNumbers()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(ProjectNames::FileNumberOf(name.toStdU16String()), number);
}

void IntelHexTest::newFileNames_data()
{
    QTest::addColumn<int>("highest");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("empty folder") << 0 << QStringList() << "0001.DHX" << 1;
    QTest::newRow("after the highest") << 6 << QStringList{"0001.DHX", "0006.DHX"} << "0007.DHX" << 7;
    // The search starts at highest + 1, so the free names 0001 and 0002 are not filled.
    QTest::newRow("entries below are not looked at") << 6 << QStringList{"0003.DHX"} << "0007.DHX" << 7;
    // 7 and 8 are taken, 9 is free. The first gap wins, even though 0010.DHX exists further on.
    QTest::newRow("taken names skipped") << 6 << QStringList{"0007.DHX", "0008.DHX", "0010.DHX"} << "0009.DHX" << 9;
    QTest::newRow("any letter case") << 2 << QStringList{"0003.dhx", "0004.Dhx", "0005.DHx"} << "0006.DHX" << 6;
    // Only the last entry matches the whole name and blocks it; an entry that is longer or lacks
    // the extension does not.
    QTest::newRow("a folder or other entry of the name")
        << 0 << QStringList{"0001.DHX.bak", "0001", "0001.DHX"} << "0002.DHX" << 2;
    QTest::newRow("no other folding") << 0 << QStringList{QString::fromUtf8("0001.\uFF24HX")} << "0001.DHX" << 1;
    QTest::newRow("five digits") << 9999 << QStringList() << "10000.DHX" << 10000;
    QTest::newRow("short and long names of a number")
        << 4 << QStringList{"5.DHX", "00005.dhx", "0005.dHx"} << "0006.DHX" << 6;
    // The name goes on to 2147483649, past the taken 2147483648, while the number stays at the
    // largest int.
    QTest::newRow("past the largest number")
        << int(INT32_MAX) << QStringList{"2147483648.DHX"} << "2147483649.DHX" << int(INT32_MAX);
}

void IntelHexTest::newFileNames()
{
    QFETCH(int, highest);
    QFETCH(QStringList, present);
    QFETCH(QString, name);
    QFETCH(int, number);
    std::vector<std::u16string> entries;
    for (const QString& entry : present)
        entries.push_back(entry.toStdU16String());
    const ProjectNames::NewFile file = ProjectNames::NewFileName(highest, entries);
    QCOMPARE(QString::fromStdU16String(file.Name), name);
    QCOMPARE(file.Number, number);
    // Only the names that could be the new one, by their bytes, give the
    // same name.
    std::vector<std::u16string> could;
    for (const QString& entry : present) {
        const QByteArray bytes = entry.toUtf8();
        // The filter works on UTF-8 bytes and may let too much through, but must not drop an entry
        // that blocks a name: the second search would then settle on a name already taken.
        if (ProjectNames::CouldBeNewFileName(std::string_view(bytes.constData(), size_t(bytes.size())), highest))
            could.push_back(entry.toStdU16String());
    }
    const ProjectNames::NewFile fromCould = ProjectNames::NewFileName(highest, could);
    QCOMPARE(QString::fromStdU16String(fromCould.Name), name);
    QCOMPARE(fromCould.Number, number);
}

// Has to stand outside the class and its functions, before addColumn and QFETCH use the enum as a
// column type.
Q_DECLARE_METATYPE(ProjectNames::SaveCheck)

void IntelHexTest::saveChecks_data()
{
    using ProjectNames::SaveCheck;
    QTest::addColumn<QString>("description");
    // taken and edited are positions in the list of projects, with -1 for none. 0 is a real
    // position, so only a negative value may mean that the description is free.
    QTest::addColumn<int>("taken");
    QTest::addColumn<int>("edited");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<SaveCheck>("check");
    QTest::newRow("new, free") << "Plant A" << -1 << -1 << false << SaveCheck::Ready;
    QTest::newRow("new, taken") << "Plant A" << 0 << -1 << false << SaveCheck::DescriptionTaken;
    QTest::newRow("new, taken by the last") << "Plant A" << 4 << -1 << false << SaveCheck::DescriptionTaken;
    // The description is found at the position being edited, so it is the project's own and no
    // clash.
    QTest::newRow("edited, its own description") << "Plant A" << 2 << 2 << false << SaveCheck::Ready;
    QTest::newRow("edited, another's description") << "Plant A" << 1 << 2 << false << SaveCheck::DescriptionTaken;
    QTest::newRow("edited, a free description") << "Plant B" << -1 << 2 << false << SaveCheck::Ready;
    QTest::newRow("edited project gone, taken") << "Plant A" << 0 << -1 << false << SaveCheck::DescriptionTaken;
    QTest::newRow("invalid settings") << "Plant A" << -1 << -1 << true << SaveCheck::SettingsInvalid;
    QTest::newRow("edited, invalid settings") << "Plant A" << 2 << 2 << true << SaveCheck::SettingsInvalid;
    // When several things are wrong, the first in a fixed order is reported: no description, then
    // description taken, then invalid settings.
    QTest::newRow("taken before invalid") << "Plant A" << 1 << -1 << true << SaveCheck::DescriptionTaken;
    QTest::newRow("empty before all") << "" << 0 << -1 << true << SaveCheck::NoDescription;
    QTest::newRow("empty, nothing else") << "" << -1 << -1 << false << SaveCheck::NoDescription;
}

void IntelHexTest::saveChecks()
{
    QFETCH(QString, description);
    QFETCH(int, taken);
    QFETCH(int, edited);
    QFETCH(bool, invalid);
    QFETCH(ProjectNames::SaveCheck, check);
    QCOMPARE(ProjectNames::CheckSave(description.toStdU16String(), taken, edited, invalid), check);
}

// No application object is made, so the tests cannot count on a running event loop. The checker is
// therefore waited for with a call that blocks.
QTEST_APPLESS_MAIN(IntelHexTest)
#include "tst_intelhex.moc"

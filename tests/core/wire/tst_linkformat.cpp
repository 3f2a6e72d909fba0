// The wire format: checksum, line checks, requests and replies, the port
// names and the open messages. Qt-free code, tested on its own.
#include <QTest>

#include "core/wire/LinkFormat.h"

namespace
{

// Results of the Wire functions are compared as QByteArray, whose content QCOMPARE can print when
// a comparison fails.
QByteArray Q(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

// The way back: rows carry their text in QByteArray columns and the Wire functions take
// std::string. The length goes with the bytes, so 0x19 or 0xFF passes unchanged.
std::string S(const QByteArray& text)
{
    return text.toStdString();
}

// The CRC bit by bit, as its definition has it: reflected polynomial 0x8C.
uint8_t BitwiseCrc(const QByteArray& bytes)
{
    // The start value 0 makes the CRC of empty text 0, which the "empty" row expects as "00". For
    // the single byte 0x01 the eight rounds give 8C, 46, 23, 9D, C2, 61, BC and 5E, the second
    // entry that tableIsTheCrc lists.
    uint8_t crc = 0;
    for (const char c : bytes) {
        crc ^= uint8_t(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint8_t((crc >> 1) ^ 0x8C) : uint8_t(crc >> 1);
    }
    return crc;
}

} // namespace

// QTest runs the private slots in the order declared. A slot whose name ends in _data is no test:
// it fills the rows for the slot named before that suffix, which then runs once for each row.
class LinkFormatTest : public QObject
{
    Q_OBJECT

  private slots:
    void checksumValues_data();
    void checksumValues();
    void tableIsTheCrc();
    void soundLine_data();
    void soundLine();
    void identification_data();
    void identification();
    void blockRequests();
    void blockReply_data();
    void blockReply();
    void dataWords();
    void nextLine_data();
    void nextLine();
    void framedLineIsCut();
    void defaultPortDevice_data();
    void defaultPortDevice();
    void openMessages_data();
    void openMessages();
};

void LinkFormatTest::checksumValues_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("checksum");
    QTest::newRow("s") << QByteArray("s") << QByteArray("1A");
    QTest::newRow("check value") << QByteArray("123456789") << QByteArray("A1");
    QTest::newRow("read block 0") << QByteArray("r0008") << QByteArray("29");
    QTest::newRow("write reply block 0") << QByteArray("W0008") << QByteArray("03");
    QTest::newRow("empty") << QByteArray() << QByteArray("00");
    QTest::newRow("version 1") << QByteArray("S1501") << QByteArray("3A");
    QTest::newRow("version 2") << QByteArray("S1502") << QByteArray("D8");
    QTest::newRow("write reply block 8") << QByteArray("W0808") << QByteArray("26");
    // A single byte is a table entry: leading zero, upper case.
    QTest::newRow("byte 0x19 -> 01") << QByteArray("\x19") << QByteArray("01");
    QTest::newRow("byte 0xFF") << QByteArray("\xFF") << QByteArray("35");
}

// Two checks from separate sources: the literal digits hold FrameChecksum to two upper-case
// characters, and BitwiseCrc holds Crc8 to the definition.
void LinkFormatTest::checksumValues()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, checksum);
    QCOMPARE(Q(Wire::FrameChecksum(S(text))), checksum);
    QCOMPARE(Wire::Crc8(S(text)), BitwiseCrc(text));
}

void LinkFormatTest::tableIsTheCrc()
{
    // A table entry is the CRC of the one byte that is its index, as the CRC starts from 0. These
    // eight literals hold the table to values BitwiseCrc has no part in.
    const uint8_t first[] = {0x00, 0x5E, 0xBC, 0xE2, 0x61, 0x3F, 0xDD, 0x83};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(Wire::CrcTable[size_t(i)], first[i]);
    // Above 127, char(i) is negative where char is signed. BitwiseCrc casts it back, so 200
    // becomes -56 and then 0xC8 again.
    for (int i = 0; i < 256; ++i)
        QCOMPARE(Wire::CrcTable[size_t(i)], BitwiseCrc(QByteArray(1, char(i))));
}

void LinkFormatTest::soundLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("sound");
    QTest::newRow("identify request") << QByteArray("s1A") << true;
    QTest::newRow("identify reply") << QByteArray("S15013A") << true;
    // Nothing remains once the two checksum digits are taken off, and the checksum of empty text
    // is "00".
    QTest::newRow("checksum of nothing") << QByteArray("00") << true;
    QTest::newRow("wrong checksum") << QByteArray("S15013B") << false;
    QTest::newRow("lower-case checksum") << QByteArray("S15013a") << false;
    // Too short to hold the two digits of a checksum.
    QTest::newRow("one character") << QByteArray("0") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void LinkFormatTest::soundLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, sound);
    QCOMPARE(Wire::IsSoundLine(S(line)), sound);
}

// Refused rows carry -1 as a filler, as identification() compares the version of accepted lines
// only. Where a refused row computes its checksum, the line is sound and the text before the
// checksum is what refuses it.
void LinkFormatTest::identification_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("identifies");
    QTest::addColumn<int>("version");
    QTest::newRow("version 1") << QByteArray("S15013A") << true << 1;
    QTest::newRow("version 2") << QByteArray("S1502D8") << true << 2;
    // The 23 behind the version digits counts for the checksum but not for the version, which
    // stays 1.
    QTest::newRow("longer line") << Q("S150123" + Wire::FrameChecksum("S150123")) << true << 1;
    // Case matters in the checksum but not in the version: 0a reads as 10.
    QTest::newRow("lower-case version digits") << Q("S150a" + Wire::FrameChecksum("S150a")) << true << 10;
    QTest::newRow("wrong checksum") << QByteArray("S15013B") << false << -1;
    QTest::newRow("lower-case checksum") << QByteArray("S15013a") << false << -1;
    QTest::newRow("the request repeated") << QByteArray("s1A") << false << -1;
    QTest::newRow("another unit") << Q("S1601" + Wire::FrameChecksum("S1601")) << false << -1;
    QTest::newRow("version not hexadecimal") << Q("S15XY" + Wire::FrameChecksum("S15XY")) << false << -1;
}

void LinkFormatTest::identification()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, identifies);
    QFETCH(int, version);
    QCOMPARE(Wire::IsIdentification(S(line)), identifies);
    // No row expects 999, so an accepted line that yields no version fails the comparison.
    if (identifies)
        QCOMPARE(int(Wire::VersionOf(S(line)).value_or(999)), version);
}

void LinkFormatTest::blockRequests()
{
    QCOMPARE(Q(Wire::FrameLine(Wire::ReadRequest(0))), QByteArray("r000829\r"));
    // The block number becomes two hexadecimal digits between the letter and 08. Requests have the
    // letter in lower case, the heads of their replies in upper case.
    QCOMPARE(Q(Wire::ReadRequest(0x78)), QByteArray("r7808"));
    QCOMPARE(Q(Wire::ReadReplyHead(0x10)), QByteArray("R1008"));
    QCOMPARE(Q(Wire::WriteReplyHead(0x00)), QByteArray("W0008"));
    const Wire::BlockWords words = {0x0016, 0x0001, 0xFFFF, 0xABCD, 0, 1, 2, 3};
    const std::string request = Wire::WriteRequest(0x00, words);
    QCOMPARE(Q(request), QByteArray("w000800160001FFFFABCD0000000100020003"));
    // Five characters of head and eight words of four digits make 37. Two checksum digits and the
    // CR bring the framed line to 40.
    QCOMPARE(int(request.size()), 37);
    const std::string line = Wire::FrameLine(request);
    QCOMPARE(int(line.size()), 40);
    QCOMPARE(line.back(), '\r');
}

void LinkFormatTest::blockReply_data()
{
    // The last word is in lower case, so the accepted row also shows that data digits may be,
    // unlike the head and the checksum.
    const std::string data = "0016000100020003000400050006abcd";
    const std::string good = "R0008" + data + Wire::FrameChecksum("R0008" + data);
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");
    // The length 39 is 5 for the head, 32 for the data and 2 for the checksum; the CR is not part
    // of the line.
    QTest::newRow("read reply") << Q(good) << QByteArray("R0008") << 39 << true;
    // The checksum is computed for the altered text, so the head alone is what refuses this line.
    QTest::newRow("other block's head") << Q("R0808" + data + Wire::FrameChecksum("R0808" + data))
                                        << QByteArray("R0008") << 39 << false;
    QTest::newRow("head in lower case") << Q("r0008" + data + Wire::FrameChecksum("r0008" + data))
                                        << QByteArray("R0008") << 39 << false;
    // One word less leaves 35 characters where 39 are asked for.
    QTest::newRow("one word short") << Q("R0008" + data.substr(4) + Wire::FrameChecksum("R0008" + data.substr(4)))
                                    << QByteArray("R0008") << 39 << false;
    QTest::newRow("wrong checksum") << Q(good.substr(0, 37) + "00") << QByteArray("R0008") << 39 << false;
    // 31 digits and a G keep the length at 39 and the checksum is right, so the digit check has to
    // refuse it.
    QTest::newRow("data not hexadecimal")
        << Q("R0008" + data.substr(0, 31) + "G" + Wire::FrameChecksum("R0008" + data.substr(0, 31) + "G"))
        << QByteArray("R0008") << 39 << false;
    QTest::newRow("write reply") << QByteArray("W000803") << QByteArray("W0008") << 7 << true;
    QTest::newRow("write reply, other block") << QByteArray("W080826") << QByteArray("W0008") << 7 << false;
    // As long as a write reply and with a sound checksum: the head is what tells the two apart.
    QTest::newRow("identify reply as write reply") << QByteArray("S15013A") << QByteArray("W0008") << 7 << false;
}

void LinkFormatTest::blockReply()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, head);
    QFETCH(int, length);
    QFETCH(bool, accepted);
    QCOMPARE(Wire::IsBlockReply(S(line), S(head), size_t(length)), accepted);
}

void LinkFormatTest::dataWords()
{
    // XX stands in the checksum's place: DataWords takes the eight words behind the head without
    // checking the line, which is the part of IsBlockReply.
    const Wire::BlockWords words = Wire::DataWords("R00080016000100020003000400050006abcdXX");
    const Wire::BlockWords expected = {0x0016, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0xABCD};
    QVERIFY(words == expected);
}

void LinkFormatTest::nextLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<int>("lines");
    QTest::newRow("two answers") << QByteArray("W000803\rW080826\r") << QByteArray("W080826") << 2;
    QTest::newRow("text behind the last CR dropped") << QByteArray("W000803\rW08") << QByteArray("W000803") << 1;
    QTest::newRow("no CR") << QByteArray("W000803") << QByteArray() << 0;
    // The empty line between the two CRs counts as a line and replaces the earlier text as the
    // last one.
    QTest::newRow("empty line last") << QByteArray("W000803\r\r") << QByteArray() << 2;
    // The 45 characters past 255 are dropped, not handed out as a second line, so the count stays
    // 1.
    QTest::newRow("long line cut to 255") << QByteArray(300, 'A') + '\r' << QByteArray(255, 'A') << 1;
}

void LinkFormatTest::nextLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, last);
    QFETCH(int, lines);
    const std::string buffer = S(bytes);
    // NextLine moves pos on through the reference, so each call continues behind the line before;
    // buffer has to stay unchanged until the loop ends.
    size_t pos = 0;
    std::string_view line;
    QByteArray got;
    int count = 0;
    while (Wire::NextLine(buffer, pos, line)) {
        // The view owns no bytes, so the text is copied before the next call sets the view anew.
        got = QByteArray(line.data(), qsizetype(line.size()));
        ++count;
    }
    QCOMPARE(count, lines);
    QCOMPARE(got, last);
}

void LinkFormatTest::framedLineIsCut()
{
    // Uncut, this line would have 303 characters: the text, two checksum digits and the CR.
    const std::string line = Wire::FrameLine(std::string(300, 'x'));
    QCOMPARE(int(line.size()), Wire::QueueSize);
}

void LinkFormatTest::defaultPortDevice_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("device");
#ifdef _WIN32
    // Windows opens a COM port by its device path, COM10 and above too.
    QTest::newRow("COM1") << QByteArray("COM1") << QByteArray("\\\\.\\COM1");
    QTest::newRow("COM9") << QByteArray("COM9") << QByteArray("\\\\.\\COM9");
    QTest::newRow("com3") << QByteArray("com3") << QByteArray("\\\\.\\COM3");
    QTest::newRow("COM12") << QByteArray("COM12") << QByteArray("\\\\.\\COM12");
#else
    // These device names count from 0 where COM names count from 1, so COM12 becomes ttyS11.
    QTest::newRow("COM1") << QByteArray("COM1") << QByteArray("/dev/ttyS0");
    QTest::newRow("COM9") << QByteArray("COM9") << QByteArray("/dev/ttyS8");
    QTest::newRow("com3") << QByteArray("com3") << QByteArray("/dev/ttyS2");
    QTest::newRow("COM12") << QByteArray("COM12") << QByteArray("/dev/ttyS11");
#endif
    // An empty result means that the name has no default device. COM0 would lie below the first
    // one.
    QTest::newRow("COM0") << QByteArray("COM0") << QByteArray();
    QTest::newRow("LPT1") << QByteArray("LPT1") << QByteArray();
    QTest::newRow("COM") << QByteArray("COM") << QByteArray();
}

void LinkFormatTest::defaultPortDevice()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, device);
    QCOMPARE(Q(Wire::DefaultPortDevice(S(name))), device);
}

void LinkFormatTest::openMessages_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("-1") << QByteArray("COM2") << -1 << QByteArray("Can't find COM2 port");
    QTest::newRow("-2") << QByteArray("COM2") << -2 << QByteArray("COM2 port is used by other program");
    QTest::newRow("-3") << QByteArray("COM2") << -3 << QByteArray("Can't open COM2 port");
    QTest::newRow("-4") << QByteArray("COM2") << -4 << QByteArray("Can't allocate memmory for COM2 port");
    QTest::newRow("-10") << QByteArray("COM2") << -10 << QByteArray("Hardware is not available for COM2 port");
    QTest::newRow("-12") << QByteArray("COM2") << -12 << QByteArray("Unsupported baudrate for COM2 port");
    // A code without a text of its own is told by its number, a positive one too.
    QTest::newRow("-5") << QByteArray("COM2") << -5 << QByteArray("Opening COM2 returns code: -5");
    QTest::newRow("10") << QByteArray("COM2") << 10 << QByteArray("Opening COM2 returns code: 10");
    // 40 letters and the 10 characters " port is u" make 50; the rest of the text for -2 falls
    // away.
    QTest::newRow("cut to 50") << QByteArray(40, 'P') << -2 << QByteArray(40, 'P') + " port is u";
}

void LinkFormatTest::openMessages()
{
    QFETCH(QByteArray, port);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    QCOMPARE(Q(Wire::OpenFailureMessage(S(port), code)), message);
}

// Runs the tests without an application object, as none of them needs an event loop.
QTEST_APPLESS_MAIN(LinkFormatTest)
#include "tst_linkformat.moc"

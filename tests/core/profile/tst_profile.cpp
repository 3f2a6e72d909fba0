// The INI file: Windows profile semantics, kept byte for byte on writing.
#include <QTest>

#include "core/profile/ProfileFile.h"

class ProfileTest : public QObject
{
    Q_OBJECT

  private slots:
    void values_data();
    void values();
    void integers_data();
    void integers();
    void writingKeepsTheRest_data();
    void writingKeepsTheRest();
};

// CommPort stands in two sections with different values, so a lookup in the wrong one shows. Key
// and section case, blanks around the equals sign, a trailing backslash, quotes and an indented
// comment are mixed on purpose of the rows below. The escape \xC4 ends before the n, which is no
// hex digit, so it is one byte.
static const char* const Sample = "; settings of the set-up tool\r\n"
                                  "[Other]\r\n"
                                  "CommPort=COM7\r\n"
                                  "\r\n"
                                  "[setup]\r\n"
                                  "  ;Debug=1\r\n"
                                  "commport = com3 \r\n"
                                  "Description=Plant A, feeder 2; spare\r\n"
                                  "Path=C:\\TOOLS\\\r\n"
                                  "Quoted=\"with blanks \"\r\n"
                                  "Latin=\xC4nderung\r\n"
                                  "Empty=\r\n";

void ProfileTest::values_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("present");
    QTest::newRow("section and key in another case") << "Setup"
                                                     << "CommPort" << QByteArray("com3") << true;
    QTest::newRow("first section of that name only") << "OTHER"
                                                     << "commport" << QByteArray("COM7") << true;
    // A semicolon starts a comment only at the start of a line, not within a value.
    QTest::newRow("comma and semicolon kept") << "Setup"
                                              << "Description" << QByteArray("Plant A, feeder 2; spare") << true;
    QTest::newRow("backslashes kept") << "Setup"
                                      << "Path" << QByteArray("C:\\TOOLS\\") << true;
    // The blank before the closing quote survives, while the one after the unquoted com3 is
    // trimmed.
    QTest::newRow("quotes removed") << "Setup"
                                    << "Quoted" << QByteArray("with blanks ") << true;
    QTest::newRow("Windows-1252 byte kept") << "Setup"
                                            << "Latin" << QByteArray("\xC4nderung") << true;
    // Present but empty, which the next row tells apart from a key that is not there: both expect
    // no text, and only the flag differs.
    QTest::newRow("empty value") << "Setup"
                                 << "Empty" << QByteArray() << true;
    QTest::newRow("missing key") << "Setup"
                                 << "Debug" << QByteArray() << false;
    QTest::newRow("a comment line is no key, not even by its own text") << "Setup"
                                                                        << ";Debug" << QByteArray() << false;
    QTest::newRow("missing section") << "Ports"
                                     << "COM1" << QByteArray() << false;
}

void ProfileTest::values()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    QFETCH(bool, present);
    const ProfileFile ini(Sample);
    const auto value = ini.Get(section.toStdString(), key.toStdString());
    // Checked first, as the value may be read only when there is one.
    QCOMPARE(value.has_value(), present);
    if (present)
        QCOMPARE(QByteArray::fromStdString(*value), expected);
}

void ProfileTest::integers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("on");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("0x1") << QByteArray("0x1") << true;
    QTest::newRow("0x0") << QByteArray("0x0") << false;
    // A dollar sign marks hexadecimal just as 0x does.
    QTest::newRow("$1") << QByteArray("$1") << true;
    QTest::newRow("$ff") << QByteArray("$ff") << true;
    // Whatever is not zero counts as on, negative numbers included.
    QTest::newRow("-1") << QByteArray("-1") << true;
    QTest::newRow("yes is not a number") << QByteArray("yes") << false;
    QTest::newRow("1x is not a number") << QByteArray("1x") << false;
    QTest::newRow("0x alone") << QByteArray("0x") << false;
    QTest::newRow("blank") << QByteArray("") << false;
    QTest::newRow("largest") << QByteArray("0x7FFFFFFFFFFFFFFF") << true;
    // 0x7FFFFFFFFFFFFFFF is the largest signed 64-bit number; one more does not wrap to a
    // negative, which would read as on, but counts as no number.
    QTest::newRow("too large in hex") << QByteArray("0x8000000000000000") << false;
    QTest::newRow("too large, 18 hex digits") << QByteArray("$FFFFFFFFFFFFFFFFFF") << false;
    QTest::newRow("18 decimal digits fit") << QByteArray("-999999999999999999") << true;
}

void ProfileTest::integers()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, on);
    const ProfileFile ini(("[Setup]\r\nDebug=" + text + "\r\n").toStdString());
    // With the default false, a zero and a text that is no number look alike. The check below asks
    // again with true for the texts that ParseInteger rejects, and there the default must come
    // back.
    QCOMPARE(ini.GetBool("setup", "DEBUG", false), on);
    // A text that is not a number gives the default, whichever it is.
    if (!ProfileFile::ParseInteger(text.toStdString()))
        QCOMPARE(ini.GetBool("Setup", "Debug", true), true);
}

void ProfileTest::writingKeepsTheRest_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");
    // The key's spelling and the blank before the equals sign stay; what follows the sign is
    // replaced up to the line end, blanks included. The CommPort of [Other] is not touched.
    QTest::newRow("value replaced where it stands")
        << QByteArray(Sample) << QByteArray("CommPort") << QByteArray("COM4")
        << QByteArray(Sample).replace("commport = com3 \r\n", "commport =COM4\r\n");
    // The new line goes before the blank line that separates the sections, not after it.
    QTest::newRow("key added at the end of its section")
        << QByteArray("[Setup]\r\nDebug=1\r\n\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n") << QByteArray("Description")
        << QByteArray("Plant A")
        << QByteArray("[Setup]\r\nDebug=1\r\nDescription=Plant A\r\n\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n");
    // The last line has no line end, so it gets one before the blank line and the new section are
    // added, in the file's own LF style.
    QTest::newRow("section added, LF file stays LF")
        << QByteArray("; note\n[Ports]\nCOM3=/dev/ttyUSB0") << QByteArray("CommPort") << QByteArray("COM3")
        << QByteArray("; note\n[Ports]\nCOM3=/dev/ttyUSB0\n\n[Setup]\nCommPort=COM3\n");
    // Without any line to go by, the line ends are CR LF, and no blank line precedes the first
    // section.
    QTest::newRow("new file") << QByteArray() << QByteArray("CommPort") << QByteArray("COM2")
                              << QByteArray("[Setup]\r\nCommPort=COM2\r\n");
}

void ProfileTest::writingKeepsTheRest()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    ProfileFile ini(before.toStdString());
    ini.Set("Setup", key.toStdString(), value.toStdString());
    QCOMPARE(QByteArray::fromStdString(ini.Content()), after);
    // Reads the value back from the same object under another case of the section's name; a lookup
    // that failed would give the question mark.
    QCOMPARE(QByteArray::fromStdString(ini.GetString("SETUP", key.toStdString(), "?")), value);
}

QTEST_GUILESS_MAIN(ProfileTest)
#include "tst_profile.moc"

// The image by name: which setting holds each bit, the names and value
// texts the window would show, the differences of two images and the
// settings that keep an image from being written. Without a window.
#include <QList>
#include <QStringList>
#include <QTest>

#include <random>

#include "core/model/SettingNames.h"
#include "core/model/SettingRules.h"
#include "core/model/SetupImage.h"

// Checks ImageNames through Qt Test by building images, asking for names, values, differences or
// invalid settings, and comparing the answers as text. The table-driven tests describe an image as
// a flat list of word and value pairs, which With() lays over the image from Project(); the
// declaration here lets such a list be a table column. ImageNames is built with the calibration
// boxes shown or hidden, since that decides whether words 30 and 31 are named settings or plain
// words. The tests without a table walk the whole list of settings or compare whole images, so
// they also catch gaps that no single row would show.
Q_DECLARE_METATYPE(QList<int>)

namespace
{

// Converts to QString because QCOMPARE and QTEST print both sides of a QString or QStringList when
// a test fails.
QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

ImageWords Erased()
{
    // Filling matters because a plain declaration would leave the words without defined values.
    // The expected texts show the filled word as 0xFFFF.
    ImageWords image;
    image.fill(ErasedWord);
    return image;
}

ImageWords Project(const char* description = "Plant A")
{
    // Only the description departs from the default image, so a table row without changes still
    // reads 400 VAC, 50 Hz and limits that are OFF.
    ImageWords image = DefaultImage();
    SetDescription(image, description);
    return image;
}

// Pairs of (word, value) applied to an image.
ImageWords With(ImageWords image, const QList<int>& changes)
{
    // The condition i + 1 < size leaves out a last number that has no partner. Pairs apply in
    // order, so a later one wins for the same word. The word number indexes the image directly and
    // has to lie in 0 to ImageSize - 1. Example: {4, 5, 6, 3} sets word 4 to 5 and word 6 to 3.
    for (int i = 0; i + 1 < changes.size(); i += 2)
        image[size_t(changes[i])] = uint16_t(changes[i + 1]);
    return image;
}

// Keeps the order of the differences, so comparing the result also checks their order. The first
// image is always labelled as the project file and the second as the device, and the expected
// lines of differences_data() contain both labels.
QStringList Lines(const std::vector<SettingDifference>& differences)
{
    QStringList lines;
    for (const SettingDifference& difference : differences)
        lines << Q(DifferenceLine(difference, u"project 0007.DHX", u"device"));
    return lines;
}

// Keeps the order of the values too, which invalidSettings() relies on to check that they come in
// page order.
QStringList Lines(const std::vector<SettingValue>& values)
{
    QStringList lines;
    for (const SettingValue& value : values)
        lines << Q(ValueLine(value));
    return lines;
}

// The words a description text occupies, with 0xFF filler: words 96.. of
// an image holding it.
QList<int> DescriptionChanges(const char* description)
{
    // The image starts zeroed because just the description words are read back from it.
    ImageWords image{};
    SetDescription(image, description);
    QList<int> changes;
    // Runs to the end of the image and not to the end of the text, so With() replaces the whole
    // field. Otherwise the tail of a longer earlier text would stay behind. With the field at
    // words 96 to 127 this gives 32 pairs, or 64 numbers.
    for (int word = DescriptionFirstWord; word < ImageSize; ++word)
        changes << word << image[size_t(word)];
    return changes;
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration. A slot ending in
// _data is not a test itself: it is called first to fill the table of the slot with the same name
// before the suffix, so the two names have to stay in step.
class SettingNamesTest : public QObject
{
    Q_OBJECT

  private slots:
    void pageOrder();
    void everyBitHasOneOwner();
    void settingOf_data();
    void settingOf();
    void valueText_data();
    void valueText();
    void differences_data();
    void differences();
    void erasedAgainstDefault();
    void randomImages();
    void invalidSettings_data();
    void invalidSettings();
    void findByName_data();
    void findByName();
};

// Builds two parallel lists, the names and the control names, and compares each with what
// ImageNames lists. The two have to keep the same length and order, because entry n of one belongs
// to entry n of the other.
void SettingNamesTest::pageOrder()
{
    // The settings as the pages show them, in the order of their controls;
    // with the calibration boxes where the INI option shows them.
    QStringList master = {"Master / Desciption",
                          "Master / Voltage / Nominal",
                          "Master / Voltage / Asymmetry",
                          "Master / Voltage / Min. limit",
                          "Master / Voltage / Max. limit",
                          "Master / Frequency / Nominal",
                          "Master / Frequency / Min. limit",
                          "Master / Frequency / Max. limit",
                          "Master / Frequency / df / dt",
                          "Master / Frequency / Phase shift"};
    // Each relay page adds 14 names: its function, ten boxes and three timers. With the ten of the
    // master page that makes 38 settings before the calibration boxes.
    QStringList relays;
    for (const QString relay : {"1", "2"}) {
        const QString page = "Relay " + relay + " / ";
        relays << page + "Control " + relay + " Function";
        for (const char* box : {"Voltage / Min. limit", "Voltage / Max. limit", "Voltage / Neutral detect",
                                "Voltage / Asymmetry", "Frequency / Min. limit", "Frequency / Max. limit",
                                "Frequency / df / dt", "Frequency / Phase shift", "Phase sequence / Normal",
                                "Phase sequence / Revers", "Timer / Reaction", "Timer / Hold", "Timer / Start"})
            relays << page + box;
    }
    // These ten stand in the same order as the names in master, which is why master.size() serves
    // below as the position just behind them.
    QStringList controls = {"CmbBoxDescription", "CmbBoxVoltNom", "CmbBoxVoltAsym", "CmbBoxVoltMin",  "CmbBoxVoltMax",
                            "CmbBoxFreqNom",     "CmbBoxFreqMin", "CmbBoxFreqMax",  "CmbBoxFreqDfDt", "CmbBoxPhShift"};
    for (const QString relay : {"1", "2"}) {
        controls << "CmbBoxRel" + relay + "Fnc";
        for (const char* box : {"VoltMin", "VoltMax", "NeutrDet", "Asym", "FreqMin", "FreqMax", "FreqDfDt", "PhShift",
                                "PhSeqNorm", "PhSeqRev"})
            controls << "ChkBoxRel" + relay + box;
        for (const char* timer : {"TimeReact", "TimeHold", "TimeStart"})
            controls << "CmbBoxRel" + relay + timer;
    }

    for (bool calibration : {false, true}) {
        const ImageNames names(BuiltInCatalogue(), calibration);
        QStringList shown, objects, words;
        for (const NamedSetting& setting : names.Settings()) {
            // Plain words are collected apart because they have no place among the page controls
            // and are compared with a list of their own.
            if (setting.Kind == NamedKind::Word) {
                words << Q(setting.Name());
                continue;
            }
            // Once a word has been seen, any further setting fails here, so the words have to form
            // one block at the end of the list.
            QVERIFY2(words.isEmpty(), "the words follow the settings");
            shown << Q(setting.Name());
            objects << QString::fromStdString(setting.Control);
        }
        QStringList expected = master, expectedControls = controls;
        if (calibration) {
            expected << "Master / Calibrate"
                     << "Master / Dynamic enable";
            // Both inserts use the same position, and the second pushes the first one down.
            // ChkBoxDynEnb goes in at 10 and moves to 11 when ChkBoxCalibrate takes 10, which
            // gives the order of the two names appended above.
            expectedControls.insert(master.size(), "ChkBoxDynEnb");
            expectedControls.insert(master.size(), "ChkBoxCalibrate");
        }
        QCOMPARE(shown, expected + relays);
        QCOMPARE(objects, expectedControls);

        // The settings take words 2 to 19 and the description takes 96 to 127, so 0, 1 and 20 to
        // 95 remain. That is 78 words, or 76 when the calibration boxes claim 30 and 31.
        QStringList expectedWords = {"word 0x00", "word 0x01"};
        for (int word = 20; word < DescriptionFirstWord; ++word)
            if (!calibration || (word != 30 && word != 31))
                expectedWords << Q(WordName(word));
        QCOMPARE(words, expectedWords);
    }
    // The expected list above is itself made with WordName(), so apart from the first two entries
    // it would not notice a changed format. This literal pins the format down.
    QCOMPARE(Q(WordName(0x25)), QStringLiteral("word 0x25"));
}

// Counts the owners of each bit from the list of settings and asks SettingOf() for the same bit,
// so the list and the lookup cannot drift apart unnoticed.
void SettingNamesTest::everyBitHasOneOwner()
{
    for (bool calibration : {false, true}) {
        const ImageNames names(BuiltInCatalogue(), calibration);
        // The braces set the counters to zero, which the counting below needs.
        std::array<std::array<int, 16>, ImageSize> owners{};
        for (const NamedSetting& setting : names.Settings()) {
            // Checked before the loop uses these numbers as indexes into owners. A setting that
            // ran past the end of the image would otherwise count outside the array.
            QVERIFY(setting.Words >= 1 && setting.Word + setting.Words <= ImageSize);
            // A setting with an empty mask would own no bit and slip through the counting
            // unnoticed.
            QVERIFY(setting.Mask != 0);
            for (int word = setting.Word; word < setting.Word + setting.Words; ++word)
                for (int bit = 0; bit < 16; ++bit)
                    if (setting.Mask & (1u << bit)) {
                        ++owners[size_t(word)][size_t(bit)];
                        // Compares addresses, not contents: SettingOf() has to return the element
                        // of the list itself.
                        QCOMPARE(&names.SettingOf(word, bit), &setting);
                    }
        }
        // A count of 0 is a bit without a setting and 2 is a bit claimed twice. Word 12 shows how
        // a shared word adds up: the function has the mask 0x003F, bits 0 to 5, and the ten boxes
        // take one bit each from 6 to 15.
        for (int word = 0; word < ImageSize; ++word)
            for (int bit = 0; bit < 16; ++bit)
                QVERIFY2(owners[size_t(word)][size_t(bit)] == 1,
                         qPrintable(QString("word %1 bit %2").arg(word).arg(bit)));
    }
}

void SettingNamesTest::settingOf_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("bit");
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("firstWord");
    QTest::addColumn<int>("words");
    // The mask column is an int, so settingOf() converts setting.Mask to int before comparing;
    // QTEST needs the column to have the same type as the value.
    QTest::addColumn<int>("mask");

    QTest::newRow("header") << 0 << 3 << false << "word 0x00" << 0 << 1 << 0xFFFF;
    QTest::newRow("base voltage") << 2 << 0 << false << "Master / Voltage / Nominal" << 2 << 2 << 0xFFFF;
    // The nominal voltage spans words 2 and 3, so a bit of the second word has to lead back to the
    // setting that starts at word 2.
    QTest::newRow("voltage factor") << 3 << 15 << false << "Master / Voltage / Nominal" << 2 << 2 << 0xFFFF;
    QTest::newRow("frequency") << 7 << 1 << false << "Master / Frequency / Nominal" << 7 << 1 << 0xFFFF;
    QTest::newRow("df / dt") << 10 << 4 << false << "Master / Frequency / df / dt" << 10 << 1 << 0xFFFF;
    // Bit 5 is the last bit of the function and bit 6 in the next row is the first box, so the two
    // rows test both sides of that border.
    QTest::newRow("function bits") << 12 << 5 << false << "Relay 1 / Control 1 Function" << 12 << 1 << 0x003F;
    QTest::newRow("bit 6") << 12 << 6 << false << "Relay 1 / Voltage / Min. limit" << 12 << 1 << 0x0040;
    // The bits do not follow the page: Asymmetry has bit 8 and Neutral detect bit 9, while the
    // page shows Neutral detect first.
    QTest::newRow("bit 8") << 12 << 8 << false << "Relay 1 / Voltage / Asymmetry" << 12 << 1 << 0x0100;
    QTest::newRow("bit 9") << 16 << 9 << false << "Relay 2 / Voltage / Neutral detect" << 16 << 1 << 0x0200;
    QTest::newRow("bit 12") << 16 << 12 << false << "Relay 2 / Frequency / df / dt" << 16 << 1 << 0x1000;
    QTest::newRow("bit 15") << 16 << 15 << false << "Relay 2 / Phase sequence / Revers" << 16 << 1 << 0x8000;
    QTest::newRow("hold") << 14 << 0 << false << "Relay 1 / Timer / Hold" << 14 << 1 << 0xFFFF;
    QTest::newRow("start 2") << 19 << 2 << false << "Relay 2 / Timer / Start" << 19 << 1 << 0xFFFF;
    QTest::newRow("above the settings") << 20 << 0 << false << "word 0x14" << 20 << 1 << 0xFFFF;
    // Word 31 is 0x1F. The same bit is asked for again in the next row with the calibration boxes
    // shown, where it belongs to Calibrate.
    QTest::newRow("calibrate hidden") << 31 << 0 << false << "word 0x1F" << 31 << 1 << 0xFFFF;
    QTest::newRow("calibrate") << 31 << 0 << true << "Master / Calibrate" << 31 << 1 << 0xFFFF;
    QTest::newRow("dynamic") << 30 << 7 << true << "Master / Dynamic enable" << 30 << 1 << 0xFFFF;
    QTest::newRow("word 80") << 80 << 5 << true << "word 0x50" << 80 << 1 << 0xFFFF;
    // The length is the high byte of word 96, so bit 8 is its lowest bit. It belongs to the
    // description just as the characters do.
    QTest::newRow("length byte") << 96 << 8 << false << "Master / Desciption" << 96 << 32 << 0xFFFF;
    QTest::newRow("last word") << 127 << 0 << false << "Master / Desciption" << 96 << 32 << 0xFFFF;
}

void SettingNamesTest::settingOf()
{
    QFETCH(int, word);
    QFETCH(int, bit);
    QFETCH(bool, calibration);
    const ImageNames names(BuiltInCatalogue(), calibration);
    const NamedSetting& setting = names.SettingOf(word, bit);
    QTEST(Q(setting.Name()), "name");
    QTEST(setting.Word, "firstWord");
    QTEST(setting.Words, "words");
    QTEST(int(setting.Mask), "mask");
}

void SettingNamesTest::valueText_data()
{
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");

    QTest::newRow("default voltage") << QList<int>{} << 2 << 0 << "."
                                     << "400 VAC";
    QTest::newRow("both voltage words") << QList<int>{2, 230, 3, 1043} << 3 << 0 << "."
                                        << "240 VAC";
    // Both voltage words have to fit one row of the list together. 230 with 950 fits none, so both
    // are printed in hex: 230 is 0x00E6 and 950 is 0x03B6.
    QTest::newRow("voltage pair of no row") << QList<int>{2, 230, 3, 950} << 2 << 0 << "."
                                            << "out of range (0x00E6, 0x03B6)";
    QTest::newRow("min. limit") << QList<int>{4, 5} << 4 << 0 << "."
                                << "-5 %";
    QTest::newRow("off") << QList<int>{} << 5 << 0 << "."
                         << "OFF";
    QTest::newRow("decimal point") << QList<int>{8, 2} << 8 << 0 << "."
                                   << "-0.2 Hz";
    QTest::newRow("decimal comma") << QList<int>{8, 2} << 8 << 0 << ","
                                   << "-0,2 Hz";
    // The separator replaces the decimal point only; the two dots of the range have to survive it.
    QTest::newRow("dual frequency, comma") << QList<int>{7, 55} << 7 << 0 << ","
                                           << "50..60 Hz";
    QTest::newRow("reaction, comma") << QList<int>{13, 70} << 13 << 0 << ","
                                     << "0,7 Sec.";
    // The timer words count hundredths of a second: 1000 gives 10 seconds here, and 70 gives 0.7
    // in the row above.
    QTest::newRow("hold 1000") << QList<int>{14, 1000} << 14 << 0 << "."
                               << "10 Sec.";
    QTest::newRow("hold out of range") << QList<int>{14, 1500} << 14 << 0 << "."
                                       << "out of range (0x05DC)";
    // The function is read through its mask: 0xC004 & 0x003F is 0x0004, which is Latch. The boxes
    // at bits 14 and 15 must not disturb it.
    QTest::newRow("function, boxes set") << QList<int>{12, 0xC004} << 12 << 0 << "."
                                         << "Latch";
    // The message shows the masked value and not the whole word: 0xFFFF & 0x003F is 0x003F.
    QTest::newRow("erased function") << QList<int>{16, 0xFFFF} << 16 << 0 << "."
                                     << "out of range (0x003F)";
    QTest::newRow("box on") << QList<int>{12, 0x0040} << 12 << 6 << "."
                            << "on";
    // 0xFFBF has every bit set except bit 6, so a box that looked at any other bit would read as
    // on.
    QTest::newRow("box off") << QList<int>{12, 0xFFBF} << 12 << 6 << "."
                             << "off";
    QTest::newRow("calibrate on") << QList<int>{31, 0xA55A} << 31 << 0 << "."
                                  << "on";
    // Calibrate is on for the marker 0xA55A and not for just any value other than zero, so an
    // erased word reads as off.
    QTest::newRow("calibrate erased") << QList<int>{31, 0xFFFF} << 31 << 0 << "."
                                      << "off";
    QTest::newRow("dynamic on") << QList<int>{30, 0xA55A} << 30 << 0 << "."
                                << "on";
    // Word 100 lies behind the characters of "Plant A" but still inside the field, and asking for
    // it gives the whole text.
    QTest::newRow("description") << QList<int>{} << 100 << 0 << "."
                                 << "\"Plant A\"";
    // Only the length becomes zero; words 97 to 99 still hold the characters of "Plant A". The
    // empty result shows that the length decides, not the leftover bytes.
    QTest::newRow("no description") << QList<int>{96, 0x00FF} << 96 << 0 << "."
                                    << "\"\"";
    // The literal is split because a hex escape takes in all hex digits that follow it, and the e
    // behind \xDF would become part of the number.
    QTest::newRow("Windows-1252") << DescriptionChanges("Stra\xDF"
                                                        "e \x80")
                                  << 96 << 0 << "." << QString::fromUtf8("\"Straße €\"");
    QTest::newRow("word") << QList<int>{0x25, 0xABCD} << 0x25 << 0 << "."
                          << "0xABCD";
}

void SettingNamesTest::valueText()
{
    QFETCH(QList<int>, changes);
    QFETCH(int, word);
    QFETCH(int, bit);
    QFETCH(QString, separator);
    // The calibration boxes are always shown here, since the rows for words 30 and 31 expect on
    // and off instead of hex values.
    const ImageNames names(LocalizedCatalogue(separator.toStdU16String()), true);
    QTEST(Q(names.ValueText(names.SettingOf(word, bit), With(Project(), changes))), "text");
}

void SettingNamesTest::differences_data()
{
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("equal") << QList<int>{} << QList<int>{} << true << QStringList{};
    QTest::newRow("a list") << QList<int>{4, 5} << QList<int>{4, 7} << false
                            << QStringList{"Master / Voltage / Min. limit: -5 % (project 0007.DHX) -> -7 % (device)"};
    // Changing one word of the pair changes the whole setting. 400 is 0x0190 and 1043 is 0x0413,
    // and no row of the list holds the two together.
    QTest::newRow("voltage factor") << QList<int>{} << QList<int>{3, 1043} << false
                                    << QStringList{"Master / Voltage / Nominal: 400 VAC (project 0007.DHX) -> "
                                                   "out of range (0x0190, 0x0413) (device)"};
    QTest::newRow("a relay bit") << QList<int>{} << QList<int>{16, 0x0400} << false
                                 << QStringList{"Relay 2 / Frequency / Min. limit: off (project 0007.DHX) -> "
                                                "on (device)"};
    // Both images have bit 14 set, so the box it stands for is equal and stays out of the list.
    // Only the function bits differ, 1 against 8.
    QTest::newRow("function, boxes kept") << QList<int>{12, 0x4001} << QList<int>{12, 0x4008} << false
                                          << QStringList{"Relay 1 / Control 1 Function: Enable (project 0007.DHX) "
                                                         "-> Reset (device)"};
    QTest::newRow("a timer") << QList<int>{} << QList<int>{17, 30} << false
                             << QStringList{"Relay 2 / Timer / Reaction: 1 Sec. (project 0007.DHX) -> 0.3 Sec. "
                                            "(device)"};
    QTest::newRow("description") << QList<int>{} << DescriptionChanges("Plant B") << false
                                 << QStringList{"Master / Desciption: \"Plant A\" (project 0007.DHX) -> \"Plant B\" "
                                                "(device)"};
    QTest::newRow("description, letter case")
        << QList<int>{} << DescriptionChanges("plant a") << false
        << QStringList{"Master / Desciption: \"Plant A\" (project 0007.DHX) -> \"plant a\" (device)"};
    // "Plant A" fills bytes 0..7 of the field, words 96..99; a longer text
    // reaches further.
    QTest::newRow("description and beyond it")
        << QList<int>{0x7F, 0x1234} << DescriptionChanges("Plant A, feeder 12") << false
        << QStringList{"Master / Desciption: \"Plant A\" (project 0007.DHX) -> \"Plant A, feeder 12\" (device)",
                       "word 0x7F: 0x1234 (project 0007.DHX) -> 0xFFFF (device)"};
    // Word 100 is the first one behind "Plant A". Both texts read the same, so the change is
    // reported as a plain word, although SettingOf() assigns that word to the description.
    QTest::newRow("filler only") << QList<int>{} << QList<int>{100, 0x0000} << false
                                 << QStringList{"word 0x64: 0xFFFF (project 0007.DHX) -> 0x0000 (device)"};
    QTest::newRow("a word no setting covers") << QList<int>{} << QList<int>{0x25, 0x1234} << false
                                              << QStringList{"word 0x25: 0xFFFF (project 0007.DHX) -> 0x1234 (device)"};
    QTest::newRow("calibrate, shown") << QList<int>{} << QList<int>{31, 0xA55A} << true
                                      << QStringList{"Master / Calibrate: off (project 0007.DHX) -> on (device)"};
    QTest::newRow("calibrate, hidden") << QList<int>{} << QList<int>{31, 0xA55A} << false
                                       << QStringList{"word 0x1F: 0x0000 (project 0007.DHX) -> 0xA55A (device)"};
    // Both 0x0000 and 0xFFFF read as off. The raw words are added so that the two sides of the
    // line still differ.
    QTest::newRow("dynamic off either way")
        << QList<int>{30, 0x0000} << QList<int>{} << true
        << QStringList{"Master / Dynamic enable: off (0x0000) (project 0007.DHX) -> off (0xFFFF) (device)"};
    // The changes are given out of order on purpose of the check: the lines have to come as on the
    // pages, with Asymmetry in word 6 ahead of the limit in word 4, and the plain words 0x00 and
    // 0x25 last.
    QTest::newRow("page order") << QList<int>{} << QList<int>{0x25, 1, 16, 0x0040, 6, 3, 4, 10, 0, 0x17, 13, 500}
                                << false
                                << QStringList{
                                       "Master / Voltage / Asymmetry: OFF (project 0007.DHX) -> 3 % (device)",
                                       "Master / Voltage / Min. limit: OFF (project 0007.DHX) -> -10 % (device)",
                                       "Relay 1 / Timer / Reaction: 1 Sec. (project 0007.DHX) -> 5 Sec. (device)",
                                       "Relay 2 / Voltage / Min. limit: off (project 0007.DHX) -> on (device)",
                                       "word 0x00: 0x0016 (project 0007.DHX) -> 0x0017 (device)",
                                       "word 0x25: 0xFFFF (project 0007.DHX) -> 0x0001 (device)",
                                   };
}

void SettingNamesTest::differences()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(bool, calibration);
    const ImageNames names(BuiltInCatalogue(), calibration);
    // Both sides start from the same project image, so nothing but the changes of the row can
    // appear in the lines.
    QTEST(Lines(names.Differences(With(Project(), first), With(Project(), second))), "lines");
}

void SettingNamesTest::erasedAgainstDefault()
{
    const ImageNames names(BuiltInCatalogue(), false);
    QStringList expected = {
        "Master / Voltage / Nominal: out of range (0xFFFF, 0xFFFF) (erased) -> 400 VAC (default)",
        "Master / Voltage / Asymmetry: out of range (0xFFFF) (erased) -> OFF (default)",
        "Master / Voltage / Min. limit: out of range (0xFFFF) (erased) -> OFF (default)",
        "Master / Voltage / Max. limit: out of range (0xFFFF) (erased) -> OFF (default)",
        "Master / Frequency / Nominal: out of range (0xFFFF) (erased) -> 50 Hz (default)",
        "Master / Frequency / Min. limit: out of range (0xFFFF) (erased) -> OFF (default)",
        "Master / Frequency / Max. limit: out of range (0xFFFF) (erased) -> OFF (default)",
        "Master / Frequency / df / dt: out of range (0xFFFF) (erased) -> OFF (default)",
        "Master / Frequency / Phase shift: out of range (0xFFFF) (erased) -> OFF (default)",
    };
    // The erased words 12 and 16 have all bits set, so each gives eleven lines: a function out of
    // range at 0x003F and ten boxes that read as on.
    for (const QString relay : {"1", "2"}) {
        const QString page = "Relay " + relay + " / ";
        expected << page + "Control " + relay + " Function: out of range (0x003F) (erased) -> None (default)";
        for (const char* box :
             {"Voltage / Min. limit", "Voltage / Max. limit", "Voltage / Neutral detect", "Voltage / Asymmetry",
              "Frequency / Min. limit", "Frequency / Max. limit", "Frequency / df / dt", "Frequency / Phase shift",
              "Phase sequence / Normal", "Phase sequence / Revers"})
            expected << page + box + ": on (erased) -> off (default)";
        expected << page + "Timer / Reaction: out of range (0xFFFF) (erased) -> 1 Sec. (default)"
                 << page + "Timer / Hold: out of range (0xFFFF) (erased) -> 5 Sec. (default)"
                 << page + "Timer / Start: out of range (0xFFFF) (erased) -> 2 Sec. (default)";
    }
    // Both descriptions are empty: the field's length byte differs.
    expected << "word 0x00: 0xFFFF (erased) -> 0x0016 (default)"
             << "word 0x01: 0xFFFF (erased) -> 0x0001 (default)"
             << "word 0x1F: 0xFFFF (erased) -> 0x0000 (default)"
             << "word 0x50: 0xFFFF (erased) -> 0x0020 (default)"
             << "word 0x60: 0xFFFF (erased) -> 0x00FF (default)";
    // Does not use Lines(), whose labels are fixed to the project file and the device. A word such
    // as 0x25 is missing from the expected lines because it is 0xFFFF in both images.
    QStringList lines;
    for (const SettingDifference& difference : names.Differences(Erased(), DefaultImage()))
        lines << Q(DifferenceLine(difference, u"erased", u"default"));
    QCOMPARE(lines, expected);
}

void SettingNamesTest::randomImages()
{
    // Any two images: no difference exactly when they are equal, and every
    // bit that differs lies in the words and bits of a listed setting.
    std::mt19937 random(15);
    // The count may be 0, which yields pairs of equal images and so tests the empty result as
    // well.
    std::uniform_int_distribution<int> word(0, ImageSize - 1), value(0, 0xFFFF), count(0, 4);
    for (bool calibration : {false, true}) {
        const ImageNames names(BuiltInCatalogue(), calibration);
        for (int round = 0; round < 500; ++round) {
            // Odd rounds start from a project with valid settings and even rounds from an erased
            // image, where the settings with lists are out of range.
            const ImageWords first = round % 2 ? Project() : Erased();
            ImageWords second = first;
            // Every third round, beginning with round 0, writes a value with a single bit set; the
            // others write any 16-bit value. The same word may be hit twice, and the value written
            // may equal the old one.
            for (int n = count(random); n > 0; --n)
                second[size_t(word(random))] = uint16_t(round % 3 ? value(random) : 1 << (value(random) % 16));
            const std::vector<SettingDifference> differences = names.Differences(first, second);
            // Compares with first == second and not with the number of writes, because a write can
            // leave the image as it was.
            QCOMPARE(differences.empty(), first == second);
            for (int w = 0; w < ImageSize; ++w) {
                // The XOR leaves a 1 for each bit that differs, so equal words pass through the
                // loop below without a check.
                const uint16_t changed = first[size_t(w)] ^ second[size_t(w)];
                for (int bit = 0; bit < 16; ++bit) {
                    if (!(changed & (1u << bit)))
                        continue;
                    // Word range and mask both have to match. A listed box of word 12 therefore
                    // does not excuse a changed function bit in the same word.
                    const bool listed = std::any_of(differences.begin(), differences.end(), [&](auto& d) {
                        const NamedSetting& s = d.Setting;
                        return w >= s.Word && w < s.Word + s.Words && (s.Mask & (1u << bit));
                    });
                    QVERIFY2(listed, qPrintable(QString("word %1 bit %2").arg(w).arg(bit)));
                }
            }
            // A listed difference whose two texts were the same would tell the reader nothing, so
            // the texts have to differ even where two raw values have one meaning.
            for (const SettingDifference& d : differences)
                QVERIFY2(d.First != d.Second, qPrintable(Q(d.Setting.Name())));
        }
    }
}

void SettingNamesTest::invalidSettings_data()
{
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<QStringList>("lines");

    // Starts with a blank because it is appended directly to the value text in the expected lines.
    const QString calibrationRule = " (must be OFF while Calibrate is on without Dynamic enable)";
    QTest::newRow("valid") << QList<int>{} << QStringList{};
    QTest::newRow("hold") << QList<int>{14, 1500} << QStringList{"Relay 1 / Timer / Hold: out of range (0x05DC)"};
    // The later setting is changed first, so the expected order can come only from the pages and
    // not from the row.
    QTest::newRow("two, in page order") << QList<int>{17, 0, 6, 15}
                                        << QStringList{"Master / Voltage / Asymmetry: out of range (0x000F)",
                                                       "Relay 2 / Timer / Reaction: out of "
                                                       "range (0x0000)"};
    QTest::newRow("erased function") << QList<int>{12, 0xFFFF}
                                     << QStringList{"Relay 1 / Control 1 Function: out of range (0x003F)"};
    QTest::newRow("calibrate with phase shift")
        << QList<int>{31, 0xA55A, 11, 10} << QStringList{"Master / Frequency / Phase shift: 10 deg." + calibrationRule};
    // The rule reports each of the two settings on a line of its own, though one alone already
    // makes the image invalid.
    QTest::newRow("calibrate with both") << QList<int>{31, 0xA55A, 11, 10, 10, 5}
                                         << QStringList{"Master / Frequency / df / dt: 0.5 Hz / S" + calibrationRule,
                                                        "Master / Frequency / Phase shift: 10 deg." + calibrationRule};
    QTest::newRow("calibrate, both off") << QList<int>{31, 0xA55A} << QStringList{};
    // The same phase shift of 10 deg. is allowed again once Dynamic enable holds the marker too.
    QTest::newRow("calibrate and dynamic") << QList<int>{31, 0xA55A, 30, 0xA55A, 11, 10} << QStringList{};
    QTest::newRow("dynamic alone") << QList<int>{30, 0xA55A, 11, 10} << QStringList{};
}

void SettingNamesTest::invalidSettings()
{
    QFETCH(QList<int>, changes);
    const ImageWords image = With(Project(), changes);
    const ImageNames names(BuiltInCatalogue(), true);
    const std::vector<SettingValue> invalid = names.InvalidSettings(image);
    QTEST(Lines(invalid), "lines");

    // The same verdict as the window's check of the decoded controls.
    bool unselected = false;
    // A negative choice means that the words of the image match no entry of the setting's list;
    // one such setting is enough.
    for (const Setting& setting : BuiltInCatalogue())
        unselected = unselected || ChoiceOfImage(setting, image) < 0;
    // Returns an empty text when there is no choice, since a negative number must not be used as
    // an index into Choices.
    auto text = [&](SettingId id) {
        const int choice = ChoiceOfImage(BuiltInCatalogue()[id], image);
        return choice < 0 ? std::u16string() : BuiltInCatalogue()[id].Choices[size_t(choice)].Text;
    };
    // The list of invalid settings has to be empty exactly when SettingsAreInvalid() returns
    // false. This ties the two to each other, whatever lines the row expects.
    QCOMPARE(!invalid.empty(), SettingsAreInvalid(unselected, image[31] == CalibrationMarker,
                                                  image[30] == CalibrationMarker, text(PhShift), text(FreqDfDt)));
}

void SettingNamesTest::findByName_data()
{
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found"); // empty: none
    QTest::newRow("as show prints it") << false << "Relay 2 / Timer / Hold"
                                       << "Relay 2 / Timer / Hold";
    // Letter case does not count, nor do blanks or tabs around a part; the slashes alone separate
    // the parts.
    QTest::newRow("letter case and blanks") << false << "  relay 2/TIMER /\thold "
                                            << "Relay 2 / Timer / Hold";
    QTest::newRow("Latin-1 letters fold too") << false << "MASTER / DESCIPTION"
                                              << "Master / Desciption";
    QTest::newRow("two parts") << false << "Relay 1 / Control 1 Function"
                               << "Relay 1 / Control 1 Function";
    QTest::newRow("a word by its address") << false << "word 0x25"
                                           << "word 0x25";
    QTest::newRow("a calibration box with the boxes shown") << true << "master / calibrate"
                                                            << "Master / Calibrate";
    // A name exists only while its setting is in the list. With the boxes hidden, word 31 answers
    // to "word 0x1F" instead, and the rows below check that name in both states.
    QTest::newRow("the same without them: a word") << false << "Master / Calibrate"
                                                   << "";
    QTest::newRow("word 0x1F without the boxes") << false << "word 0x1f"
                                                 << "word 0x1F";
    QTest::newRow("the word is a box with them shown") << true << "word 0x1F"
                                                       << "";
    QTest::newRow("a part too many") << false << "Relay 2 / Timer / Hold / x"
                                     << "";
    // Leaving out the middle part must not find the timer, even though what remains would point to
    // just one setting.
    QTest::newRow("a part too few") << false << "Relay 2 / Hold"
                                    << "";
    QTest::newRow("parts run together") << false << "Relay 2 Timer / Hold"
                                        << "";
    QTest::newRow("a name's start") << false << "Relay 2 / Timer / Hol"
                                    << "";
    QTest::newRow("empty") << false << ""
                           << "";
    // A thousand slashes separate nothing but empty parts, which have to lead to no match.
    QTest::newRow("slashes alone") << false << QString(1000, u'/') << "";
}

void SettingNamesTest::findByName()
{
    QFETCH(bool, calibration);
    QFETCH(QString, name);
    QFETCH(QString, found);
    const ImageNames names(BuiltInCatalogue(), calibration);
    const NamedSetting* setting = names.Find(name.toStdU16String());
    // Find() returns null when nothing matches. The null QString used then compares equal to the
    // empty text in the table.
    QCOMPARE(setting ? Q(setting->Name()) : QString(), found);
    // The setting found is the one of the list, not a copy.
    if (setting)
        QVERIFY(setting >= names.Settings().data() && setting < names.Settings().data() + names.Settings().size());
}

// Runs the tests without creating an application object. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(SettingNamesTest)
#include "tst_settingnames.moc"

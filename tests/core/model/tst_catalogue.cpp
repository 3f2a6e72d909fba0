// The parameter catalogue, the image layout and the rule decisions, without
// a window.
#include <QList>
#include <QStringList>
#include <QTest>

#include "core/model/DataView.h"
#include "core/model/ParameterCatalogue.h"
#include "core/model/SettingRules.h"
#include "core/model/SetupImage.h"

// Makes the type known to Qt's meta-type system, so that it can be the type of a QTest column and
// be fetched from it.
Q_DECLARE_METATYPE(QList<int>)

namespace
{

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// The texts in the order of the choices, so that an index into this list is also a choice number.
// Codes() keeps the same order, which lets the tests pair the two lists by index.
QStringList Texts(const Setting& setting)
{
    QStringList texts;
    for (const Choice& choice : setting.Choices)
        texts << Q(choice.Text);
    return texts;
}

QList<int> Codes(const Setting& setting)
{
    QList<int> codes;
    for (const Choice& choice : setting.Choices)
        codes << choice.Code;
    return codes;
}

// An image with every word erased. A test that sets a few words in it can tell by the others
// whether a call wrote more than it should.
ImageWords Erased()
{
    ImageWords image;
    image.fill(ErasedWord);
    return image;
}

} // namespace

class CatalogueTest : public QObject
{
    Q_OBJECT

  private slots:
    void settings_data();
    void settings();
    void nominalVoltageFactors();
    void portNames();
    void localize_data();
    void localize();
    void localizedCatalogue();
    void choiceOfImage_data();
    void choiceOfImage();
    void storeChoiceKeepsRelayBits();
    void defaultImage();
    void relayWord_data();
    void relayWord();
    void ruleOnBox_data();
    void ruleOnBox();
    void rulesOrder();
    void calibrationWords_data();
    void calibrationWords();
    void invalidSettings_data();
    void invalidSettings();
    void dataViewTexts();
    void dataViewMarks();
};

// One row for each list of the setting pages. The texts and the codes belong together by position:
// choice i shows texts[i] and stores codes[i] in the word given. Inserting a text without its code
// would shift all the choices after it.
void CatalogueTest::settings_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("word");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QString>("defaultText");

    const QStringList reaction = {"0.1 Sec.", "0.2 Sec.", "0.3 Sec.", "0.5 Sec.", "0.7 Sec.", "1 Sec.",
                                  "2 Sec.",   "3 Sec.",   "5 Sec.",   "7 Sec.",   "10 Sec."};
    // Hundredths of a second, as in all the time lists: "0.7 Sec." is 70 and "10 Sec." is 1000.
    const QList<int> reactionCodes = {10, 20, 30, 50, 70, 100, 200, 300, 500, 700, 1000};
    // "10 Sec." stands here twice, as choices 5 and 6, both with code 1000. The stored code
    // therefore cannot tell which of them was picked, and reading it back gives choice 5.
    const QStringList hold = {"1 Sec.",  "2 Sec.",  "3 Sec.", "5 Sec.", "7 Sec.", "10 Sec.", "10 Sec.", "20 Sec.",
                              "30 Sec.", "45 Sec.", "1 Min.", "2 Min.", "3 Min.", "5 Min.",  "7 Min.",  "10 Min."};
    const QList<int> holdCodes = {100,  200,  300,  500,   700,   1000,  1000,  2000,
                                  3000, 4500, 6000, 12000, 18000, 30000, 42000, 60000};
    const QStringList start = {"1 Sec.", "2 Sec.", "3 Sec.", "5 Sec.", "7 Sec.", "10 Sec."};
    const QList<int> startCodes = {100, 200, 300, 500, 700, 1000};
    const QStringList function = {"None", "Enable", "Auto", "Latch", "Reset"};
    // Each function but "None" has one bit of its own. They lie in the low six bits of the relay
    // word; the bits above belong to the relay's boxes.
    const QList<int> functionCodes = {0, 1, 2, 4, 8};

    // The code is only the base voltage, 230 or 400, and three choices share each. The factor in
    // the following word tells them apart: "220 VAC" is 230 with 957, "240 VAC" is 230 with 1043.
    QTest::newRow("VoltNom") << int(VoltNom) << "CmbBoxVoltNom" << 2
                             << QStringList{"220 VAC", "230 VAC", "240 VAC", "380 VAC", "400 VAC", "415 VAC"}
                             << QList<int>{230, 230, 230, 400, 400, 400} << "400 VAC";
    // The code is the bare size of the limit. The sign is found only in the text, so "-5 %" here
    // and "+5 %" of the max. limit both store 5.
    QTest::newRow("VoltMin") << int(VoltMin) << "CmbBoxVoltMin" << 4
                             << QStringList{"-3 %", "-4 %", "-5 %", "-7 %", "-10 %", "-15 %", "OFF"}
                             << QList<int>{3, 4, 5, 7, 10, 15, 0} << "OFF";
    QTest::newRow("VoltMax") << int(VoltMax) << "CmbBoxVoltMax" << 5
                             << QStringList{"+3 %", "+4 %", "+5 %", "+7 %", "+10 %", "+15 %", "OFF"}
                             << QList<int>{3, 4, 5, 7, 10, 15, 0} << "OFF";
    QTest::newRow("VoltAsym") << int(VoltAsym) << "CmbBoxVoltAsym" << 6
                              << QStringList{"3 %", "4 %", "5 %", "7 %", "10 %", "OFF"} << QList<int>{3, 4, 5, 7, 10, 0}
                              << "OFF";
    // The range "50..60 Hz" is stored as 55, the middle of its two ends.
    QTest::newRow("FreqNom") << int(FreqNom) << "CmbBoxFreqNom" << 7 << QStringList{"50..60 Hz", "50 Hz", "60 Hz"}
                             << QList<int>{55, 50, 60} << "50 Hz";
    // Tenths of a hertz: "-0.2 Hz" is 2 and "-5 Hz" is 50, again without the sign. The df/dt list
    // counts the same way, "1.5 Hz / S" being 15.
    QTest::newRow("FreqMin") << int(FreqMin) << "CmbBoxFreqMin" << 8
                             << QStringList{"-0.2 Hz", "-0.3 Hz", "-0.5 Hz", "-1 Hz", "-2 Hz", "-3 Hz", "-5 Hz", "OFF"}
                             << QList<int>{2, 3, 5, 10, 20, 30, 50, 0} << "OFF";
    QTest::newRow("FreqMax") << int(FreqMax) << "CmbBoxFreqMax" << 9
                             << QStringList{"+0.2 Hz", "+0.3 Hz", "+0.5 Hz", "+1 Hz", "+2 Hz", "+3 Hz", "+5 Hz", "OFF"}
                             << QList<int>{2, 3, 5, 10, 20, 30, 50, 0} << "OFF";
    QTest::newRow("FreqDfDt") << int(FreqDfDt) << "CmbBoxFreqDfDt" << 10
                              << QStringList{"0.5 Hz / S", "1.0 Hz / S", "1.5 Hz / S", "2 Hz / S", "3 Hz / S", "OFF"}
                              << QList<int>{5, 10, 15, 20, 30, 0} << "OFF";
    QTest::newRow("PhShift") << int(PhShift) << "CmbBoxPhShift" << 11
                             << QStringList{"5 deg.", "10 deg.", "15 deg.", "20 deg.", "30 deg.", "OFF"}
                             << QList<int>{5, 10, 15, 20, 30, 0} << "OFF";
    // Relay 1 has words 12 to 15 and relay 2 words 16 to 19, in the same order: function,
    // reaction, hold, start. Both share the lists above.
    QTest::newRow("Rel1Fnc") << int(Rel1Fnc) << "CmbBoxRel1Fnc" << 12 << function << functionCodes << "None";
    QTest::newRow("Rel1TimeReact") << int(Rel1TimeReact) << "CmbBoxRel1TimeReact" << 13 << reaction << reactionCodes
                                   << "1 Sec.";
    QTest::newRow("Rel1TimeHold") << int(Rel1TimeHold) << "CmbBoxRel1TimeHold" << 14 << hold << holdCodes << "5 Sec.";
    QTest::newRow("Rel1TimeStart") << int(Rel1TimeStart) << "CmbBoxRel1TimeStart" << 15 << start << startCodes
                                   << "2 Sec.";
    QTest::newRow("Rel2Fnc") << int(Rel2Fnc) << "CmbBoxRel2Fnc" << 16 << function << functionCodes << "None";
    QTest::newRow("Rel2TimeReact") << int(Rel2TimeReact) << "CmbBoxRel2TimeReact" << 17 << reaction << reactionCodes
                                   << "1 Sec.";
    QTest::newRow("Rel2TimeHold") << int(Rel2TimeHold) << "CmbBoxRel2TimeHold" << 18 << hold << holdCodes << "5 Sec.";
    QTest::newRow("Rel2TimeStart") << int(Rel2TimeStart) << "CmbBoxRel2TimeStart" << 19 << start << startCodes
                                   << "2 Sec.";
}

void CatalogueTest::settings()
{
    QFETCH(int, id);
    QFETCH(QString, control);
    QFETCH(int, word);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, codes);
    QFETCH(QString, defaultText);

    // The setting's id is the index into the catalogue, so the entries have to stand in the order
    // of the ids. A swapped pair is caught by the control name below.
    const Setting& setting = BuiltInCatalogue()[size_t(id)];
    // The length is passed on, so the conversion does not depend on a terminating zero after the
    // name.
    QCOMPARE(QString::fromLatin1(setting.Control.data(), qsizetype(setting.Control.size())), control);
    QCOMPARE(setting.Word, word);
    QCOMPARE(Texts(setting), texts);
    QCOMPARE(Codes(setting), codes);
    QCOMPARE(Q(setting.Default), defaultText);
    // "OFF" always stores 0.
    const int off = texts.indexOf("OFF");
    // The index is -1 for the lists without an "OFF", such as the nominal values and the relay
    // lists.
    if (off >= 0)
        QCOMPARE(codes[off], 0);
}

void CatalogueTest::nominalVoltageFactors()
{
    // The factor is 1000 x nominal / base, rounded.
    const Setting& setting = BuiltInCatalogue()[VoltNom];
    QCOMPARE(setting.Kind, SettingKind::NominalVoltage);
    QList<int> factors;
    for (const Choice& choice : setting.Choices) {
        factors << choice.Factor;
        // The first three characters of the text are the voltage. For "220 VAC" that gives 1000 x
        // 220 / 230 = 956.52, rounded to 957; for "415 VAC" 1000 x 415 / 400 = 1037.5, which
        // lround takes up to 1038.
        const int nominal = Q(choice.Text).left(3).toInt();
        QCOMPARE(int(choice.Factor), int(std::lround(1000.0 * nominal / choice.Code)));
    }
    // The factors are pinned as plain numbers too. Within one base voltage they all differ, which
    // is what lets the pair of words name one choice.
    QCOMPARE(factors, (QList<int>{957, 1000, 1043, 950, 1000, 1038}));
}

void CatalogueTest::portNames()
{
    QStringList names;
    for (std::string_view name : PortNames)
        names << QString::fromLatin1(name.data(), qsizetype(name.size()));
    QCOMPARE(names, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
}

// The separator replaces a dot only where it is a decimal point. The rows that stay as they are
// show what does not count as one: the dot of an abbreviation, a range, and a dot without a digit
// before it.
void CatalogueTest::localize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("freq") << "-0.2 Hz"
                          << ","
                          << "-0,2 Hz";
    QTest::newRow("df/dt") << "1.0 Hz / S"
                           << ","
                           << "1,0 Hz / S";
    QTest::newRow("time") << "0.7 Sec."
                          << ","
                          << "0,7 Sec.";
    // The first dot has a digit before it but another dot after it, so it belongs to a range.
    QTest::newRow("double dot") << "50..60 Hz"
                                << ","
                                << "50..60 Hz";
    QTest::newRow("last char") << "1 Sec."
                               << ","
                               << "1 Sec.";
    QTest::newRow("last char 2") << "10 Min."
                                 << ","
                                 << "10 Min.";
    QTest::newRow("deg") << "5 deg."
                         << ","
                         << "5 deg.";
    QTest::newRow("no dot") << "OFF"
                            << ","
                            << "OFF";
    QTest::newRow("first position") << ".5"
                                    << ","
                                    << ".5";
    QTest::newRow("letter before") << "a.5"
                                   << ","
                                   << "a.5";
    // The search ends at the first dot. That one follows a letter and stays, and the "2.3" behind
    // it is not looked at.
    QTest::newRow("only first dot") << "x.1 2.3"
                                    << ","
                                    << "x.1 2.3";
    QTest::newRow("empty") << ""
                           << ","
                           << "";
    // The separator may have more than one character, so the text can grow: "0.5" with three
    // characters becomes "0<>5" with four.
    QTest::newRow("longer separator") << "0.5"
                                      << "<>"
                                      << "0<>5";
}

void CatalogueTest::localize()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(Q(LocalizeDecimalPoint(text.toStdU16String(), separator.toStdU16String())), expected);
}

void CatalogueTest::localizedCatalogue()
{
    const Catalogue catalogue = LocalizedCatalogue(u",");
    // The fourth text, "-1 Hz", has no decimal point and stays the same.
    QCOMPARE(Texts(catalogue[FreqMin]).mid(0, 4), (QStringList{"-0,2 Hz", "-0,3 Hz", "-0,5 Hz", "-1 Hz"}));
    QCOMPARE(Texts(catalogue[FreqNom])[0], QString("50..60 Hz"));
    QCOMPARE(Texts(catalogue[FreqDfDt])[1], QString("1,0 Hz / S"));
    QCOMPARE(Texts(catalogue[Rel2TimeReact])[4], QString("0,7 Sec."));
    QCOMPARE(Texts(catalogue[Rel1TimeHold])[15], QString("10 Min."));
    // Codes and defaults stay; the default image is the same.
    for (int id = 0; id < SettingCount; ++id) {
        QCOMPARE(Codes(catalogue[size_t(id)]), Codes(BuiltInCatalogue()[size_t(id)]));
        QCOMPARE(catalogue[size_t(id)].Default, BuiltInCatalogue()[size_t(id)].Default);
    }
    // None of the default texts has a decimal point ("1 Sec.", "50 Hz", "OFF"), so they name the
    // same choices in a localized list and lead to the same words.
    QVERIFY(DefaultImage(catalogue) == DefaultImage());
}

void CatalogueTest::choiceOfImage_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("word");
    // Used by the nominal voltage alone, whose choice takes two words; the other rows leave it 0.
    QTest::addColumn<int>("nextWord");
    QTest::addColumn<int>("choice");
    QTest::newRow("230/957") << int(VoltNom) << 230 << 957 << 0;
    QTest::newRow("400/1038") << int(VoltNom) << 400 << 1038 << 5;
    // Both numbers occur in the list, but not together: 950 is the factor of "380 VAC", which goes
    // with 400. The pair has to match, so there is no choice.
    QTest::newRow("230/950 no row") << int(VoltNom) << 230 << 950 << -1;
    QTest::newRow("400/1043 no row") << int(VoltNom) << 400 << 1043 << -1;
    QTest::newRow("erased voltage") << int(VoltNom) << 0xFFFF << 0xFFFF << -1;
    QTest::newRow("hold 1000 first item") << int(Rel1TimeHold) << 1000 << 0 << 5;
    QTest::newRow("hold 1500") << int(Rel1TimeHold) << 1500 << 0 << -1;
    QTest::newRow("min OFF") << int(VoltMin) << 0 << 0 << 6;
    // 15 is a code of the min. and max. voltage limits but not of the asymmetry, so the value
    // gives -1 and not the nearest choice.
    QTest::newRow("asym 15 none") << int(VoltAsym) << 15 << 0 << -1;
    QTest::newRow("freq nom 55") << int(FreqNom) << 55 << 0 << 0;
    // 0xC004 is two boxes, 0xC000, and the function code 4. The boxes are masked off before the
    // code is looked up, which leaves "Latch", choice 3.
    QTest::newRow("function latch with boxes") << int(Rel1Fnc) << 0xC004 << 0 << 3;
    QTest::newRow("function erased") << int(Rel2Fnc) << 0xFFFF << 0 << -1;
    // 0x0003 sets the bits of "Enable" and "Auto" at once. No choice has that code, and neither of
    // the two is preferred.
    QTest::newRow("function two bits") << int(Rel1Fnc) << 0x0003 << 0 << -1;
}

void CatalogueTest::choiceOfImage()
{
    QFETCH(int, id);
    QFETCH(int, word);
    QFETCH(int, nextWord);
    QFETCH(int, choice);
    const Setting& setting = BuiltInCatalogue()[size_t(id)];
    ImageWords image = Erased();
    image[size_t(setting.Word)] = uint16_t(word);
    // Only the nominal voltage has its factor in the next word. For the others that word belongs
    // to something else and stays erased.
    if (setting.Kind == SettingKind::NominalVoltage)
        image[size_t(setting.Word + 1)] = uint16_t(nextWord);
    QCOMPARE(ChoiceOfImage(setting, image), choice);
}

void CatalogueTest::storeChoiceKeepsRelayBits()
{
    const Catalogue& c = BuiltInCatalogue();
    ImageWords image = Erased();
    // Function "Enable" (0x0001) with boxes in 0x4280. Storing "Latch" has to replace the 1 by a 4
    // and leave the boxes, giving 0x4284.
    image[16] = 0x4281;
    StoreChoice(c[Rel2Fnc], 3, image); // Latch
    QCOMPARE(image[16], uint16_t(0x4284));
    // Choice 2 is "240 VAC": one call writes the base voltage 230 to word 2 and the factor 1043 to
    // word 3.
    StoreChoice(c[VoltNom], 2, image);
    QCOMPARE(image[2], uint16_t(230));
    QCOMPARE(image[3], uint16_t(1043));
    // Choice 6 is the second "10 Sec."; it stores 1000 just as choice 5 does.
    StoreChoice(c[Rel1TimeHold], 6, image);
    QCOMPARE(image[14], uint16_t(1000));
    // A list with one word leaves the word after it alone.
    QCOMPARE(image[15], ErasedWord);
}

void CatalogueTest::defaultImage()
{
    const ImageWords image = DefaultImage();
    // The first twenty words. Words 2 to 19 follow from the default texts of the lists: "400 VAC"
    // gives 400 and 1000 in words 2 and 3, "50 Hz" gives 50 in word 7, and "1 Sec.", "5 Sec." and
    // "2 Sec." give 100, 500 and 200 for each relay.
    const uint16_t settings[20] = {22, 1, 400, 1000, 0, 0, 0, 50, 0, 0, 0, 0, 0, 100, 500, 200, 0, 100, 500, 200};
    for (int i = 0; i < ImageSize; ++i) {
        // Each word not named below has to be erased, so a stray write anywhere in the image fails
        // the test.
        uint16_t expected = ErasedWord;
        if (i < 20)
            expected = settings[i];
        else if (i == 31)
            expected = 0;
        else if (i == 80)
            expected = 0x0020;
        else if (i == 96)
            expected = 0x00FF;
        QVERIFY2(image[size_t(i)] == expected, qPrintable(QString("word %1 = %2").arg(i).arg(image[size_t(i)], 0, 16)));
    }
    QCOMPARE(DescriptionOf(image), std::string());
}

// The function takes the low six bits and the ten boxes the bits above them. The old boxes are
// always replaced by the ones passed, while the old function survives only when none is selected
// (-1).
void CatalogueTest::relayWord_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("expected");
    QTest::newRow("None to Latch keeps nothing else") << 0x0000 << 4 << 0x0000 << 0x0004;
    QTest::newRow("function replaced, boxes set") << 0x0008 << 4 << 0x0840 << 0x0844;
    // 0xFFFF without a selection keeps its six function bits and loses all its boxes: 0xFFFF &
    // 0x003F = 0x003F. Blanking the pages relies on this result.
    QTest::newRow("no selection keeps erased function") << 0xFFFF << -1 << 0x0000 << 0x003F;
    QTest::newRow("boxes cleared") << 0xFFC1 << -1 << 0x0000 << 0x0001;
    QTest::newRow("all ten boxes") << 0x0002 << 2 << 0xFFC0 << 0xFFC2;
}

void CatalogueTest::relayWord()
{
    QFETCH(int, word);
    QFETCH(int, function);
    QFETCH(int, boxes);
    QFETCH(int, expected);
    QCOMPARE(int(EncodeRelayWord(uint16_t(word), function, uint16_t(boxes))), expected);
}

// All four combinations of the rule and the box. The box is checked only at the moment it is first
// offered, enabled exactly while the rule is on, and unchecked whenever the rule is off.
void CatalogueTest::ruleOnBox_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checkFirst");
    QTest::addColumn<bool>("enable");
    QTest::addColumn<bool>("uncheck");
    QTest::newRow("newly offered") << true << false << true << true << false;
    // Not checked again while it stays offered; otherwise each new value of the limit would undo
    // the user's unchecking.
    QTest::newRow("stays offered") << true << true << false << true << false;
    QTest::newRow("withdrawn") << false << true << false << false << true;
    QTest::newRow("stays withdrawn") << false << false << false << false << true;
}

void CatalogueTest::ruleOnBox()
{
    QFETCH(bool, on);
    QFETCH(bool, enabled);
    const BoxChange change = ApplyRuleToBox(on, enabled);
    QTEST(change.CheckFirst, "checkFirst");
    QTEST(change.Enable, "enable");
    QTEST(change.UncheckAfter, "uncheck");
}

void CatalogueTest::rulesOrder()
{
    // Each rule follows the word of its last list; neutral detect follows
    // the max-voltage rule.
    QList<int> after;
    QList<int> boxes;
    // The rules are applied in the order of this table, so the order of both lists below matters,
    // not only what they contain.
    for (const MasterRule& rule : MasterRules) {
        after << rule.AppliesAfter();
        boxes << rule.Box;
    }
    // VoltMax stands twice: once for its own box and once for neutral detect, which depends on
    // both voltage limits and so waits for the later one.
    QCOMPARE(after, (QList<int>{VoltMin, VoltMax, VoltMax, VoltAsym, FreqMin, FreqMax, FreqDfDt, PhShift}));
    QCOMPARE(boxes, (QList<int>{BoxVoltMin, BoxVoltMax, BoxNeutrDet, BoxAsym, BoxFreqMin, BoxFreqMax, BoxFreqDfDt,
                                BoxPhShift}));
    // The masks start just above the six function bits: the first box is bit 6 (0x0040), the last
    // bit 15 (0x8000).
    QCOMPARE(RelayBoxMask(BoxVoltMin), uint16_t(0x0040));
    QCOMPARE(RelayBoxMask(BoxNeutrDet), uint16_t(0x0200));
    QCOMPARE(RelayBoxMask(BoxPhSeqRev), uint16_t(0x8000));
    QVERIFY(LimitIsOn(true, u"-5 %"));
    QVERIFY(!LimitIsOn(true, u"OFF"));
    QVERIFY(LimitIsOn(true, u"off")); // only the exact text is off
    // A list without a selection counts as off, whatever text is passed with it.
    QVERIFY(!LimitIsOn(false, u""));
}

// Word 30 has three possible values. Dynamic enable gives the marker, Calibrate with the option
// but without Dynamic enable gives 0, and anything else leaves it erased. Word 31 follows
// Calibrate alone.
void CatalogueTest::calibrationWords_data()
{
    QTest::addColumn<bool>("calibrate");
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<bool>("option");
    QTest::addColumn<int>("word30");
    QTest::addColumn<int>("word31");
    QTest::newRow("all off") << false << false << false << 0xFFFF << 0;
    QTest::newRow("calibrate, option off") << true << false << false << 0xFFFF << 0xA55A;
    QTest::newRow("calibrate, option on") << true << false << true << 0 << 0xA55A;
    // The option has no effect unless Calibrate is on.
    QTest::newRow("option alone") << false << false << true << 0xFFFF << 0;
    QTest::newRow("dynamic") << true << true << false << 0xA55A << 0xA55A;
    QTest::newRow("dynamic, option on") << true << true << true << 0xA55A << 0xA55A;
}

void CatalogueTest::calibrationWords()
{
    QFETCH(bool, calibrate);
    QFETCH(bool, dynamic);
    QFETCH(bool, option);
    const CalibrationWords words = EncodeCalibration(calibrate, dynamic, option);
    QTEST(int(words.DynEnb), "word30");
    QTEST(int(words.Calibrate), "word31");
}

// Two things make the settings invalid: a list without a selection, and calibration without
// Dynamic enable while the phase shift or the df/dt limit is on.
void CatalogueTest::invalidSettings_data()
{
    QTest::addColumn<bool>("unselected");
    QTest::addColumn<bool>("calibrate");
    QTest::addColumn<bool>("dynamic");
    QTest::addColumn<QString>("phShift");
    QTest::addColumn<QString>("dfDt");
    QTest::addColumn<bool>("invalid");
    QTest::newRow("defaults") << false << false << false << "OFF"
                              << "OFF" << false;
    QTest::newRow("a list unselected") << true << false << false << "OFF"
                                       << "OFF" << true;
    QTest::newRow("calibration, both off") << false << true << false << "OFF"
                                           << "OFF" << false;
    // The limit counts as on because its text is not "OFF", so the localized "0,5 Hz / S" needs no
    // parsing.
    QTest::newRow("calibration, df/dt on") << false << true << false << "OFF"
                                           << "0,5 Hz / S" << true;
    QTest::newRow("calibration, phase shift on") << false << true << false << "5 deg."
                                                 << "OFF" << true;
    QTest::newRow("calibration with dynamic") << false << true << true << "5 deg."
                                              << "0.5 Hz / S" << false;
    QTest::newRow("no calibration, limits on") << false << false << false << "5 deg."
                                               << "0.5 Hz / S" << false;
}

void CatalogueTest::invalidSettings()
{
    QFETCH(bool, unselected);
    QFETCH(bool, calibrate);
    QFETCH(bool, dynamic);
    QFETCH(QString, phShift);
    QFETCH(QString, dfDt);
    QTEST(SettingsAreInvalid(unselected, calibrate, dynamic, phShift.toStdU16String(), dfDt.toStdU16String()),
          "invalid");
}

void CatalogueTest::dataViewTexts()
{
    QCOMPARE(DataAddressText(0), std::string("0000:"));
    QCOMPARE(DataAddressText(1), std::string("0008:"));
    QCOMPARE(DataAddressText(2), std::string("0010:"));
    // The address is the row times 8, the number of words in a row, as four hex digits: 15 x 8 =
    // 120 = 0x0078.
    QCOMPARE(DataAddressText(15), std::string("0078:"));
    QCOMPARE(DataWordText(0x0016), std::string(" 0016"));
    QCOMPARE(DataWordText(10), std::string(" 000A"));
    QCOMPARE(DataWordText(0xA55A), std::string(" A55A"));
    QCOMPARE(DataWordText(0xFFFF), std::string(" FFFF"));
    QCOMPARE(DataWordIndex(1, 0), 0);
    // Column 0 shows the address, so the words start at column 1: index = row x 8 + column - 1,
    // here 1 x 8 + 2 - 1 = 9.
    QCOMPARE(DataWordIndex(2, 1), 9);
    QCOMPARE(DataWordIndex(8, 15), 127);
}

void CatalogueTest::dataViewMarks()
{
    DataMarks marks;
    // Filled with 1 beforehand, so that a cleared mark can be told from one that was not touched.
    FillDataMarks(marks, 1);
    std::array<uint8_t, ImageSize> verify{};
    // By the index rule, word 9 is column 2 and word 10 column 3 of row 1, and word 127 is column
    // 8 of row 15, the last cell of the grid.
    verify[9] = 1;
    verify[10] = 1;
    verify[127] = 1;
    RefreshDataMarks(marks, verify, DataViewRows);
    for (int r = 0; r < MarkRows; ++r) {
        for (int c = 0; c < MarkColumns; ++c) {
            uint8_t expected = 1; // outside the grid: left as they were
            // The address column has no word, so its mark is expected to be 0. Testing c > 0 first
            // also keeps the index in range: column 0 of row 0 would give -1.
            if (r < DataViewRows && c < DataViewColumns)
                expected = (c > 0 && verify[size_t(DataWordIndex(c, r))]) ? 1 : 0;
            QVERIFY2(marks[c][r] == expected, qPrintable(QString("column %1 row %2").arg(c).arg(r)));
        }
    }
    QCOMPARE(int(marks[2][1]), 1);
    QCOMPARE(int(marks[3][1]), 1);
    QCOMPARE(int(marks[8][15]), 1);
    QCOMPARE(int(marks[0][1]), 0);
}

// No application object is created; what is tested here needs neither an event loop nor a window.
QTEST_APPLESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"

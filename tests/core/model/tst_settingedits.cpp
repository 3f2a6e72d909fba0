// The setting pages' state without a window: the master limits offering the
// relay boxes, the phase sequence pair, Calibrate and Dynamic enable, what
// makes the settings invalid, decoding and blanking, and the changes by a
// setting's name with their refusals.
#include <QList>
#include <QStringList>
#include <QTest>

#include "core/model/SettingEdits.h"
#include "core/model/SettingRules.h"
#include "core/model/SetupImage.h"

namespace
{

QString Q(std::u16string_view text)
{
    return QString::fromStdU16String(std::u16string(text));
}

std::u16string U(const QString& text)
{
    return text.toStdU16String();
}

// An overload for whole lists, so that QCOMPARE can compare them as QStringList and tell which
// entry differs.
QStringList Q(const std::vector<std::u16string>& texts)
{
    QStringList list;
    for (const std::u16string& text : texts)
        list << Q(text);
    return list;
}

// The list with the control name, by its catalogue entry.
SettingId ListNamed(const QString& control)
{
    const Catalogue& settings = BuiltInCatalogue();
    for (int id = 0; id < SettingCount; ++id)
        if (QLatin1String(settings[size_t(id)].Control.data(), qsizetype(settings[size_t(id)].Control.size())) ==
            control)
            return SettingId(id);
    // Ends the program: a wrong control name is a mistake in the test itself. As qFatal does not
    // return, no value is needed after the loop.
    qFatal("no list %s", qPrintable(control));
}

// A user's pick of the choice with the text, as the list shows it.
void Pick(SettingEdits& pages, const QString& control, const QString& text)
{
    const SettingId list = ListNamed(control);
    // Looked up in the choices the pages hold themselves, so the text has to be written as those
    // pages show it.
    const int choice = FindChoiceText(pages.Choices()[size_t(list)], U(text));
    // On a text that is not in the list this marks the test as failed and leaves the helper before
    // anything is picked. The macro returns without a value, so the helper has to be void.
    QVERIFY2(choice >= 0, qPrintable(control + QLatin1Char('=') + text));
    pages.Pick(list, choice);
}

// "CmbBoxVoltMin=-5 %" picks, one after the other.
void PickAll(SettingEdits& pages, const QStringList& picks)
{
    for (const QString& pick : picks) {
        // Splits at the first equals sign: the control name before it, the text of the choice
        // after it.
        const qsizetype equals = pick.indexOf(QLatin1Char('='));
        Pick(pages, pick.left(equals), pick.mid(equals + 1));
    }
}

bool Bit(uint16_t word, int box)
{
    return (word & RelayBoxMask(box)) != 0;
}

// The phase sequence boxes, offered whatever the limits.
const QList<int> PhaseSequence = {int(BoxPhSeqNorm), int(BoxPhSeqRev)};

} // namespace

class SettingEditsTest : public QObject
{
    Q_OBJECT

  private slots:
    void limitsOfferBoxes_data();
    void limitsOfferBoxes();
    void offeredBoxKeepsTheUsersClick();
    void withdrawnBoxRefusesClicks();
    void phaseSequenceExcludes_data();
    void phaseSequenceExcludes();
    void calibration_data();
    void calibration();
    void dynamicEnableFollowsCalibrate();
    void invalid_data();
    void invalid();
    void decodeRunsNoHandler_data();
    void decodeRunsNoHandler();
    void blank_data();
    void blank();
    void findNamedSetting_data();
    void findNamedSetting();
    void editByName_data();
    void editByName();
    void editDescription_data();
    void editDescription();
    void editByNameRefuses_data();
    void editByNameRefuses();
};

// Each row gives the picks and the boxes that must be offered afterwards. All boxes not named must
// be withdrawn, on both relays.
void SettingEditsTest::limitsOfferBoxes_data()
{
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QList<int>>("offered");
    QTest::newRow("defaults: every limit OFF") << QStringList{} << PhaseSequence;
    QTest::newRow("min voltage") << QStringList{"CmbBoxVoltMin=-5 %"} << (QList<int>{BoxVoltMin} + PhaseSequence);
    QTest::newRow("max voltage") << QStringList{"CmbBoxVoltMax=+3 %"} << (QList<int>{BoxVoltMax} + PhaseSequence);
    // Neutral detect is the one box that hangs on two limits; either of them alone, as in the two
    // rows before, does not offer it.
    QTest::newRow("both voltage limits: neutral detect too")
        << QStringList{"CmbBoxVoltMin=-5 %", "CmbBoxVoltMax=+10 %"}
        << (QList<int>{BoxVoltMin, BoxVoltMax, BoxNeutrDet} + PhaseSequence);
    // The picks run in order, so the min. limit is on first and then OFF again. That takes back
    // its own box and neutral detect, while the box of the max. limit stays.
    QTest::newRow("either voltage limit OFF withdraws neutral detect")
        << QStringList{"CmbBoxVoltMin=-5 %", "CmbBoxVoltMax=+10 %", "CmbBoxVoltMin=OFF"}
        << (QList<int>{BoxVoltMax} + PhaseSequence);
    QTest::newRow("asymmetry") << QStringList{"CmbBoxVoltAsym=3 %"} << (QList<int>{BoxAsym} + PhaseSequence);
    QTest::newRow("min frequency") << QStringList{"CmbBoxFreqMin=-2 Hz"} << (QList<int>{BoxFreqMin} + PhaseSequence);
    QTest::newRow("max frequency") << QStringList{"CmbBoxFreqMax=+0.2 Hz"} << (QList<int>{BoxFreqMax} + PhaseSequence);
    QTest::newRow("df / dt") << QStringList{"CmbBoxFreqDfDt=1.0 Hz / S"} << (QList<int>{BoxFreqDfDt} + PhaseSequence);
    QTest::newRow("phase shift") << QStringList{"CmbBoxPhShift=30 deg."} << (QList<int>{BoxPhShift} + PhaseSequence);
    QTest::newRow("a limit on and OFF again")
        << QStringList{"CmbBoxFreqMin=-1 Hz", "CmbBoxFreqMin=OFF"} << PhaseSequence;
    QTest::newRow("a relay list changes no offer")
        << QStringList{"CmbBoxRel1Fnc=Latch", "CmbBoxRel2TimeHold=1 Min."} << PhaseSequence;
}

// A newly offered box comes checked on both relays, a withdrawn one
// unchecked; the relay words carry exactly the checked boxes.
void SettingEditsTest::limitsOfferBoxes()
{
    QFETCH(QStringList, picks);
    QFETCH(QList<int>, offered);
    // The default image has every limit OFF, so whatever is offered besides the phase sequence
    // pair comes from the picks.
    SettingEdits pages(BuiltInCatalogue(), false, DefaultImage());
    PickAll(pages, picks);
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box) {
            const bool on = offered.contains(box);
            const bool phaseSequence = PhaseSequence.contains(box);
            // The failure message, as relay/box, since one test run goes through all the boxes of
            // both relays.
            const QByteArray where = QByteArray::number(relay) + '/' + QByteArray::number(box);
            QVERIFY2(pages.Offered(relay, RelayBox(box)) == on, where);
            // The phase sequence boxes are offered from the start and not by a rule, so nothing
            // has checked them.
            QVERIFY2(pages.Checked(relay, RelayBox(box)) == (on && !phaseSequence), where);
            QVERIFY2(Bit(pages.Image()[size_t(RelayWord(relay))], box) == (on && !phaseSequence), where);
        }
}

void SettingEditsTest::offeredBoxKeepsTheUsersClick()
{
    SettingEdits pages(BuiltInCatalogue(), false, DefaultImage());
    Pick(pages, "CmbBoxFreqMin", "-1 Hz");
    QVERIFY(pages.ClickRelayBox(0, BoxFreqMin, false));
    // Word 12 is the relay word of relay 1, word 16 that of relay 2. The click is encoded at once.
    QVERIFY(!Bit(pages.Image()[12], BoxFreqMin));
    // Another value of a limit that stays on: the box was offered already.
    Pick(pages, "CmbBoxFreqMin", "-2 Hz");
    // The new value did reach the image, 2 Hz as 20 tenths, so the rules ran again and still left
    // the box unchecked.
    QCOMPARE(pages.Image()[8], uint16_t(20));
    QVERIFY(!pages.Checked(0, BoxFreqMin));
    // The click went to relay 1 alone; the other relay keeps the check that came with the offer.
    QVERIFY(pages.Checked(1, BoxFreqMin));
    QVERIFY(!Bit(pages.Image()[12], BoxFreqMin));
    QVERIFY(Bit(pages.Image()[16], BoxFreqMin));
}

void SettingEditsTest::withdrawnBoxRefusesClicks()
{
    SettingEdits pages(BuiltInCatalogue(), false, DefaultImage());
    const ImageWords before = pages.Image();
    // A copy of the counters. Comparing it later shows that no handler ran, which an unchanged
    // image alone would not prove, as a handler may encode the same words again.
    const SettingEdits::HandlerRuns runs = pages.Runs();
    // The return value tells whether the box is in the wanted state afterwards. Here it is
    // refused: box, image and counters stay as they were.
    QVERIFY(!pages.ClickRelayBox(1, BoxPhShift, true));
    QVERIFY(!pages.Checked(1, BoxPhShift));
    QVERIFY(pages.Image() == before);
    QVERIFY(pages.Runs() == runs);
    // A click into the state the box is in needs nothing.
    QVERIFY(pages.ClickRelayBox(1, BoxPhShift, false));
    QVERIFY(pages.Runs() == runs);
}

void SettingEditsTest::phaseSequenceExcludes_data()
{
    QTest::addColumn<int>("relay");
    QTest::newRow("relay 1") << 0;
    QTest::newRow("relay 2") << 1;
}

void SettingEditsTest::phaseSequenceExcludes()
{
    QFETCH(int, relay);
    SettingEdits pages(BuiltInCatalogue(), false, DefaultImage());
    // A reference into the live image, so it shows each later change. The word of the other relay
    // is copied instead, to have its old value at the end.
    const uint16_t& word = pages.Image()[size_t(RelayWord(relay))];
    const uint16_t other = pages.Image()[size_t(RelayWord(1 - relay))];
    QVERIFY(pages.ClickRelayBox(relay, BoxPhSeqRev, true));
    QCOMPARE(word, uint16_t(0x8000));
    QVERIFY(pages.ClickRelayBox(relay, BoxPhSeqNorm, true));
    // Checking one box of the pair unchecks the other in the same click, so the word goes from
    // 0x8000 to 0x4000 and not to 0xC000.
    QVERIFY(!pages.Checked(relay, BoxPhSeqRev));
    QCOMPARE(word, uint16_t(0x4000));
    // Unchecking one leaves the other alone.
    QVERIFY(pages.ClickRelayBox(relay, BoxPhSeqNorm, false));
    QVERIFY(!pages.Checked(relay, BoxPhSeqRev));
    QCOMPARE(word, uint16_t(0x0000));
    // The pair excludes each other within one relay only.
    QCOMPARE(pages.Image()[size_t(RelayWord(1 - relay))], other);

    // The window's click: the box is in its new state already, its
    // handler unchecks the other.
    pages.SetRelayBoxState(relay, BoxPhSeqRev, true, true);
    // Both boxes are now checked, a state that ClickRelayBox() does not leave behind. The window
    // is in it for a moment, between the box changing and its handler running.
    pages.SetRelayBoxState(relay, BoxPhSeqNorm, true, true);
    // The box passed is the one just clicked and therefore the one that stays.
    pages.PhaseSequenceClick(relay, BoxPhSeqNorm);
    QVERIFY(!pages.Checked(relay, BoxPhSeqRev));
    QCOMPARE(word, uint16_t(0x4000));
}

void SettingEditsTest::calibration_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("calibrate");
    QTest::addColumn<bool>("dynEnb");
    QTest::addColumn<int>("word30");
    QTest::addColumn<int>("word31");
    QTest::newRow("both off") << false << false << false << int(ErasedWord) << 0;
    QTest::newRow("both off, INI option on") << true << false << false << int(ErasedWord) << 0;
    QTest::newRow("Calibrate") << false << true << false << int(ErasedWord) << int(CalibrationMarker);
    // The option changes only this case: without it word 30 would stay erased.
    QTest::newRow("Calibrate, INI option on: Dynamic stored as 0")
        << true << true << false << 0 << int(CalibrationMarker);
    QTest::newRow("Calibrate and Dynamic") << false << true << true << int(CalibrationMarker) << int(CalibrationMarker);
    QTest::newRow("Calibrate and Dynamic, INI option on")
        << true << true << true << int(CalibrationMarker) << int(CalibrationMarker);
}

void SettingEditsTest::calibration()
{
    QFETCH(bool, option);
    QFETCH(bool, calibrate);
    QFETCH(bool, dynEnb);
    QFETCH(int, word30);
    QFETCH(int, word31);
    SettingEdits pages(BuiltInCatalogue(), option, DefaultImage());
    QVERIFY(!pages.DynEnbShown());
    pages.ClickCalibrate(calibrate);
    // Dynamic enable is on view exactly while Calibrate is on.
    QCOMPARE(pages.DynEnbShown(), calibrate);
    // Also true in the rows where Calibrate is off: Dynamic enable is hidden there, but it is
    // unchecked already, so a click to false has nothing to change and is not refused.
    QVERIFY(pages.ClickDynEnb(dynEnb));
    QCOMPARE(int(pages.Image()[DynEnbWord]), word30);
    QCOMPARE(int(pages.Image()[CalibrateWord]), word31);
}

void SettingEditsTest::dynamicEnableFollowsCalibrate()
{
    SettingEdits pages(BuiltInCatalogue(), false, DefaultImage());
    // Not shown: it cannot be clicked.
    QVERIFY(!pages.ClickDynEnb(true));
    // The refused click leaves both the control and its word as they were.
    QVERIFY(!pages.DynEnb());
    QCOMPARE(pages.Image()[DynEnbWord], ErasedWord);

    pages.ClickCalibrate(true);
    QVERIFY(pages.ClickDynEnb(true));
    // Unchecking Calibrate unchecks Dynamic enable, whose handler runs
    // nested in the master handler.
    const unsigned before = pages.Runs().Master;
    pages.ClickCalibrate(false);
    // One run for the click on Calibrate and one for Dynamic enable, which that run unchecks. A
    // single run would mean that its handler was skipped.
    QCOMPARE(pages.Runs().Master, before + 2);
    QVERIFY(!pages.DynEnb());
    QVERIFY(!pages.DynEnbShown());
    // Erased again and not 0, because the option is off.
    QCOMPARE(pages.Image()[DynEnbWord], ErasedWord);
    QCOMPARE(pages.Image()[CalibrateWord], uint16_t(0));

    // Shown or hidden is the master handler's verdict: the controls set
    // alone do not change it.
    pages.SetCalibrationState(true, false);
    // Calibrate is set but the master handler has not run yet, so its last verdict still holds.
    QVERIFY(!pages.DynEnbShown());
    pages.MasterChange();
    QVERIFY(pages.DynEnbShown());
}

void SettingEditsTest::invalid_data()
{
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<bool>("calibrate");
    QTest::addColumn<bool>("dynEnb");
    // The control name of a list to leave without a selection; empty for none.
    QTest::addColumn<QString>("unselected");
    QTest::addColumn<bool>("invalid");
    QTest::newRow("defaults") << QStringList{} << false << false << QString() << false;
    QTest::newRow("a list without a selection") << QStringList{} << false << false << "CmbBoxRel2TimeStart" << true;
    QTest::newRow("calibration, phase shift and df / dt OFF") << QStringList{} << true << false << QString() << false;
    QTest::newRow("calibration without Dynamic, phase shift on")
        << QStringList{"CmbBoxPhShift=5 deg."} << true << false << QString() << true;
    QTest::newRow("calibration without Dynamic, df / dt on")
        << QStringList{"CmbBoxFreqDfDt=0.5 Hz / S"} << true << false << QString() << true;
    // Dynamic enable lifts the refusal of both limits, so this row differs from the two before it
    // only in that box being on as well.
    QTest::newRow("calibration with Dynamic, both on")
        << QStringList{"CmbBoxPhShift=5 deg.", "CmbBoxFreqDfDt=0.5 Hz / S"} << true << true << QString() << false;
    QTest::newRow("no calibration, both on")
        << QStringList{"CmbBoxPhShift=5 deg.", "CmbBoxFreqDfDt=0.5 Hz / S"} << false << false << QString() << false;
}

void SettingEditsTest::invalid()
{
    QFETCH(QStringList, picks);
    QFETCH(bool, calibrate);
    QFETCH(bool, dynEnb);
    QFETCH(QString, unselected);
    QFETCH(bool, invalid);
    SettingEdits pages(BuiltInCatalogue(), false, DefaultImage());
    PickAll(pages, picks);
    pages.ClickCalibrate(calibrate);
    // Calibrate has to be clicked first, since Dynamic enable refuses to be checked while it is
    // hidden.
    QVERIFY(pages.ClickDynEnb(dynEnb));
    if (!unselected.isEmpty())
        pages.Select(ListNamed(unselected), -1);
    // Asked after all the steps, so the verdict is on the final state of the lists and the two
    // boxes.
    QCOMPARE(pages.Invalid(), invalid);
}

void SettingEditsTest::decodeRunsNoHandler_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("choice");
    QTest::newRow("a value of the list") << 8 << 3 << "CmbBoxFreqMin" << 1;
    // Hold times 5 and 6 both store 1000; decoding takes the first, so the second "10 Sec." comes
    // back as choice 5.
    QTest::newRow("hold 10 s: the first of its two choices") << 14 << 1000 << "CmbBoxRel1TimeHold" << 5;
    QTest::newRow("no choice has the value") << 6 << 15 << "CmbBoxVoltAsym" << -1;
    QTest::newRow("a function of two bits") << 16 << 0x0003 << "CmbBoxRel2Fnc" << -1;
    // This row spoils no list, so it looks at one that must still decode: 400 VAC, choice 4. Its
    // effect is on Calibrate, which then has to be off.
    QTest::newRow("the calibration words erased") << 31 << int(ErasedWord) << "CmbBoxVoltNom" << 4;
}

// Decoding shows the image as it is: the offers stay as the rules left
// them, the image is not encoded again and no handler runs.
void SettingEditsTest::decodeRunsNoHandler()
{
    QFETCH(int, word);
    QFETCH(int, value);
    QFETCH(QString, list);
    QFETCH(int, choice);
    SettingEdits pages(BuiltInCatalogue(), false, DefaultImage());
    ImageWords image = DefaultImage();
    // The default limits are all OFF, so the min. voltage box is checked in the image without
    // being offered. The phase sequence box next to it is always offered.
    image[12] = 0x8000 | RelayBoxMask(BoxVoltMin); // a box the limits do not offer
    image[CalibrateWord] = CalibrationMarker;
    image[DynEnbWord] = 0;
    // Set last, so that the row's value wins over the words prepared above; the row for word 31
    // depends on that.
    image[size_t(word)] = uint16_t(value);
    // Written straight into the pages' image, which runs no handler. The lists and boxes show the
    // old state until Decode().
    pages.Image() = image;
    const SettingEdits::HandlerRuns runs = pages.Runs();
    // False when at least one list has no choice for its word. The other controls are decoded all
    // the same, as the checks below hold for every row.
    QCOMPARE(pages.Decode(), choice >= 0);
    QCOMPARE(pages.Selected(ListNamed(list)), choice);
    QVERIFY(pages.Checked(0, BoxVoltMin));
    QVERIFY(!pages.Offered(0, BoxVoltMin));
    QVERIFY(pages.Checked(0, BoxPhSeqRev));
    // The marker in word 31 means checked. An erased word is not the marker, so that row expects
    // Calibrate to be off.
    QCOMPARE(pages.Calibrate(), word != CalibrateWord);
    QVERIFY(!pages.DynEnb());
    // Still hidden even where Calibrate has just been checked: showing it is left to the master
    // handler, which decoding does not run.
    QVERIFY(!pages.DynEnbShown());
    QVERIFY(pages.Image() == image);
    QVERIFY(pages.Runs() == runs);

    // The master handler then withdraws the box the limits do not offer.
    pages.MasterChange();
    // The rules see the limit OFF and uncheck the box, and the relay word is encoded again without
    // it.
    QVERIFY(!pages.Checked(0, BoxVoltMin));
    QVERIFY(!Bit(pages.Image()[12], BoxVoltMin));
    // The phase sequence boxes hang on no limit, so this one survives.
    QVERIFY(Bit(pages.Image()[12], BoxPhSeqRev));
}

void SettingEditsTest::blank_data()
{
    QTest::addColumn<bool>("boxChecked");
    QTest::addColumn<int>("word12");
    QTest::addColumn<bool>("handlerRan");
    // The handler finds an erased word and no function selected. It keeps the six function bits
    // and clears the boxes, so 0xFFFF becomes 0x003F and not the erased word.
    QTest::newRow("a relay 1 box checked") << true << 0x003F << true;
    QTest::newRow("no box checked") << false << int(ErasedWord) << false;
}

// Blanking erases the image and the selections; a box that it unchecks
// runs its handler, which encodes its relay's word without a function.
void SettingEditsTest::blank()
{
    QFETCH(bool, boxChecked);
    QFETCH(int, word12);
    QFETCH(bool, handlerRan);
    // Built without an image, so the defaults are selected by hand before the box is set.
    SettingEdits pages(BuiltInCatalogue(), false);
    pages.SelectDefaults();
    if (boxChecked)
        pages.SetRelayBoxState(0, BoxFreqMin, true, true);
    const SettingEdits::HandlerRuns runs = pages.Runs();
    pages.Blank();
    QCOMPARE(int(pages.Image()[12]), word12);
    // No box of relay 2 was checked, so none had to be unchecked, its handler did not run and its
    // word stays erased.
    QCOMPARE(pages.Image()[16], ErasedWord);
    QCOMPARE(pages.Image()[CalibrateWord], ErasedWord);
    for (int id = 0; id < SettingCount; ++id)
        QCOMPARE(pages.Selected(SettingId(id)), -1);
    QVERIFY(!pages.Checked(0, BoxFreqMin));
    QCOMPARE(pages.Runs() != runs, handlerRan);
    // No list has a selection after blanking, and one such list is enough to make the settings
    // invalid.
    QVERIFY(pages.Invalid());
}

void SettingEditsTest::findNamedSetting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    QTest::newRow("as show prints it") << "Master / Voltage / Min. limit"
                                       << "Master / Voltage / Min. limit";
    // Letter case and the blanks around each part are ignored, but the setting found carries its
    // name in the usual spelling.
    QTest::newRow("letter case and blanks") << "  relay 2 /TIMER/  hold "
                                            << "Relay 2 / Timer / Hold";
    QTest::newRow("a relay's box") << "Relay 1 / Voltage / Min. limit"
                                   << "Relay 1 / Voltage / Min. limit";
    QTest::newRow("the description") << "master / desciption"
                                     << "Master / Desciption";
    // The parts are matched one by one and their number has to agree; a shortened name is not
    // completed, even where only one setting could be meant.
    QTest::newRow("a part missing") << "Master / Min. limit" << QString();
    QTest::newRow("a part more") << "Master / Voltage / Min. limit / x" << QString();
    QTest::newRow("a page alone") << "Relay 1" << QString();
    QTest::newRow("empty") << "" << QString();
}

void SettingEditsTest::findNamedSetting()
{
    QFETCH(QString, name);
    QFETCH(QString, found);
    const ImageNames names(BuiltInCatalogue(), false);
    const NamedSetting* setting = FindNamedSetting(names, U(name));
    // The pointer is null when no setting has the name. It then becomes an empty text, which is
    // what the rows for unknown names expect.
    QCOMPARE(setting ? Q(setting->Name()) : QString(), found);
}

void SettingEditsTest::editByName_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("expected");
    QTest::newRow("a list, its text") << "."
                                      << "Master / Frequency / Min. limit"
                                      << "-2 Hz" << 8 << 20;
    QTest::newRow("a list, letter case ignored") << "."
                                                 << "Master / Voltage / Min. limit"
                                                 << "off" << 4 << 0;
    QTest::newRow("the pages' separator") << ","
                                          << "Relay 1 / Timer / Reaction"
                                          << "0,7 Sec." << 13 << 70;
    // The pages show "0,7 Sec." here, yet the same value with a decimal point is taken as well.
    // Both ways store 70.
    QTest::newRow("a decimal point where the pages show another") << ","
                                                                  << "Relay 1 / Timer / Reaction"
                                                                  << "0.7 Sec." << 13 << 70;
    // Blanks around the value are dropped before it is compared with the list.
    QTest::newRow("the value's blanks") << "."
                                        << "Relay 2 / Control 2 Function"
                                        << "  Latch " << 16 << 0x0004;
    // A box takes "on" in any letter case. Word 12 was 0 before, so only the box's own bit 0x4000
    // is in it afterwards.
    QTest::newRow("a box, on") << "."
                               << "Relay 1 / Phase sequence / Normal"
                               << "ON" << 12 << 0x4000;
}

void SettingEditsTest::editByName()
{
    QFETCH(QString, separator);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, word);
    QFETCH(int, expected);
    // The names, the pages and the default image are all built from this one localized catalogue,
    // so that the value is compared with the texts the pages show.
    const Catalogue settings = LocalizedCatalogue(U(separator));
    const ImageNames names(settings, false);
    SettingEdits pages(settings, false, DefaultImage(settings));
    const NamedEdit edit = EditByName(names, pages, U(name), U(value));
    QVERIFY2(edit.Done, qPrintable(Q(edit.Error)));
    QVERIFY(edit.Error.empty());
    QCOMPARE(int(pages.Image()[size_t(word)]), expected);
}

void SettingEditsTest::editDescription_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("as typed") << "Plant A" << QByteArray("Plant A");
    // The quotes that surround a description when it is printed may be typed back; they are not
    // stored.
    QTest::newRow("in double quotes") << "\"Plant A\"" << QByteArray("Plant A");
    // The longest description that is taken; the refusals below have the same text with 64
    // characters.
    QTest::newRow("63 characters") << QString(63, u'x') << QByteArray(63, 'x');
    // The device keeps the description in Windows-1252: the euro sign is
    // its byte 0x80.
    QTest::newRow("Windows-1252") << "\u20AC 5 \u00E9t\u00E9" << QByteArray("\x80 5 \xE9t\xE9");
}

void SettingEditsTest::editDescription()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);
    const ImageNames names(BuiltInCatalogue(), false);
    SettingEdits pages(BuiltInCatalogue(), false, DefaultImage());
    const NamedEdit edit = EditByName(names, pages, u"Master / Desciption", U(value));
    QVERIFY2(edit.Done, qPrintable(Q(edit.Error)));
    // Compared as bytes and not as decoded text, so the test sees the very encoding the image
    // holds.
    QCOMPARE(QByteArray::fromStdString(DescriptionOf(pages.Image())), bytes);
}

void SettingEditsTest::editByNameRefuses_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    // What the refusal offers instead: names when the name is unknown, values when the value is.
    // It is empty where another value or name would not help.
    QTest::addColumn<QStringList>("valid");
    // In the order of the pages' controls.
    const QStringList voltage = {"Master / Voltage / Nominal", "Master / Voltage / Asymmetry",
                                 "Master / Voltage / Min. limit", "Master / Voltage / Max. limit"};
    // The page and the group are found, only the last part is not, so the names of that group
    // alone are offered. The message repeats the name as it was typed.
    QTest::newRow("unknown name: its group's names") << QStringList{} << "master / voltage / minimum"
                                                     << "-5 %"
                                                     << "No setting is named \"master / voltage / minimum\"" << voltage;
    // "Volt" is no group, so the search gets no further than the page, and all 14 names of relay 2
    // are offered: its ten boxes and four lists.
    QTest::newRow("unknown name: its page's names") << QStringList{} << "Relay 2 / Volt / Min"
                                                    << "on"
                                                    << "No setting is named \"Relay 2 / Volt / Min\""
                                                    << QStringList{"Relay 2 / Control 2 Function",
                                                                   "Relay 2 / Voltage / Min. limit",
                                                                   "Relay 2 / Voltage / Max. limit",
                                                                   "Relay 2 / Voltage / Neutral detect",
                                                                   "Relay 2 / Voltage / Asymmetry",
                                                                   "Relay 2 / Frequency / Min. limit",
                                                                   "Relay 2 / Frequency / Max. limit",
                                                                   "Relay 2 / Frequency / df / dt",
                                                                   "Relay 2 / Frequency / Phase shift",
                                                                   "Relay 2 / Phase sequence / Normal",
                                                                   "Relay 2 / Phase sequence / Revers",
                                                                   "Relay 2 / Timer / Reaction",
                                                                   "Relay 2 / Timer / Hold",
                                                                   "Relay 2 / Timer / Start"};
    // No part of the name is known, so every name is offered, which the "*" stands for. In the
    // message the 90 characters are cut to the first 80 and three dots.
    QTest::newRow("a long unknown name is cut short")
        << QStringList{} << QString(90, u'x') << "1"
        << "No setting is named \"" + QString(80, u'x') + "...\"" << QStringList{"*"};
    QTest::newRow("unknown value: the list's values") << QStringList{} << "Master / Voltage / Asymmetry"
                                                      << "6 %"
                                                      << "Master / Voltage / Asymmetry has no value \"6 %\""
                                                      << QStringList{"3 %", "4 %", "5 %", "7 %", "10 %", "OFF"};
    // The pick offers the box first; otherwise the change would be refused for the withdrawn box
    // and not for the value.
    QTest::newRow("a box takes on or off")
        << QStringList{"CmbBoxFreqMin=-1 Hz"} << "Relay 1 / Frequency / Min. limit"
        << "yes"
        << "Relay 1 / Frequency / Min. limit has no value \"yes\"" << QStringList{"on", "off"};
    QTest::newRow("a withdrawn box")
        << QStringList{} << "Relay 2 / Frequency / Phase shift"
        << "on"
        << "Relay 2 / Frequency / Phase shift is not offered while Master / Frequency / Phase shift is OFF"
        << QStringList{};
    // The min. limit is on here and only the max. limit is OFF, yet the message names both, as the
    // box needs the two together.
    QTest::newRow("neutral detect names both its limits")
        << QStringList{"CmbBoxVoltMin=-5 %"} << "Relay 1 / Voltage / Neutral detect"
        << "on"
        << "Relay 1 / Voltage / Neutral detect is not offered while Master / Voltage / Min. limit or Master / "
           "Voltage / Max. limit is OFF"
        << QStringList{};
    QTest::newRow("Dynamic enable without Calibrate")
        << QStringList{} << "Master / Dynamic enable"
        << "on"
        << "Master / Dynamic enable is shown only while Master / Calibrate is on" << QStringList{};
    QTest::newRow("description too long")
        << QStringList{} << "Master / Desciption" << QString(64, u'x')
        << "The description has 64 characters; it may have at most 63" << QStringList{};
    // U+4E00 has no byte in Windows-1252. The whole text is refused and the character is not
    // replaced by another one.
    QTest::newRow("description the device cannot keep")
        << QStringList{} << "Master / Desciption"
        << "Plant \u4E00"
        << "The description holds a character the device cannot keep: \"Plant \u4E00\"" << QStringList{};
    QTest::newRow("a word") << QStringList{} << "word 0x25"
                            << "0"
                            << "word 0x25 is a word no setting covers; it is not changed by name" << QStringList{};
}

// A refused change says why, names what would be taken, and changes
// nothing.
void SettingEditsTest::editByNameRefuses()
{
    QFETCH(QStringList, before);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, error);
    QFETCH(QStringList, valid);
    const ImageNames names(BuiltInCatalogue(), true);
    SettingEdits pages(BuiltInCatalogue(), false, DefaultImage());
    PickAll(pages, before);
    // Copied after the picks of the row, so that only what EditByName() does can make a
    // difference.
    const ImageWords image = pages.Image();
    const NamedEdit edit = EditByName(names, pages, U(name), U(value));
    QVERIFY(!edit.Done);
    QCOMPARE(Q(edit.Error), error);
    // The count is made up of the description, the master lists, Calibrate and Dynamic enable (the
    // 2), and for each relay its four lists and its boxes.
    if (valid == QStringList{"*"}) {
        // Every setting's name but the words'.
        QCOMPARE(Q(edit.Valid).size(), qsizetype(1 + MasterSettingCount + 2 + RelayCount * (4 + RelayBoxCount)));
        QCOMPARE(Q(edit.Valid).front(), QString("Master / Desciption"));
    } else {
        // The order is compared too: the names and values are offered in the order of the pages.
        QCOMPARE(Q(edit.Valid), valid);
    }
    // A refusal may not leave half a change behind, so the whole image is compared and not only
    // the word of the setting.
    QVERIFY(pages.Image() == image);
}

QTEST_APPLESS_MAIN(SettingEditsTest)
#include "tst_settingedits.moc"

// The parameter model in the window: lists and defaults, decoding, the
// setting rules driven as a user drives them, and the data view.
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QTableWidget>

#include "core/model/ParameterCatalogue.h"
#include "core/model/SetupImage.h"

namespace
{

QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// Picks an item as the user does: the selection changes and the list
// reports it as activated.
void Choose(QComboBox* list, const QString& text)
{
    const int index = list->findText(text, Qt::MatchExactly);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

bool OwnEnabled(const QWidget* box)
{
    return box->isEnabledTo(box->parentWidget());
}

bool Bit(uint16_t word, int box)
{
    return (word & RelayBoxMask(box)) != 0;
}

// A window after start-up with the setting rules applied, as the finished
// start-up leaves it.
std::unique_ptr<TMVQ40Setup> OpenWithRules(const TestFolder& folder)
{
    auto w = folder.Open();
    WindowProbe::ControlsMasterChange(*w);
    return w;
}

enum class Ink { None, Red, Black, Both };

// What colour the text of a cell is painted in, read from the rendered grid.
Ink CellInk(const QImage& image, const QRect& rect)
{
    bool red = false;
    bool black = false;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() - c.green() > 60 && c.red() - c.blue() > 60)
                red = true;
            else if (std::max({c.red(), c.green(), c.blue()}) < 170 && std::abs(c.red() - c.green()) < 30 &&
                     std::abs(c.red() - c.blue()) < 30)
                black = true;
        }
    }
    return red && black ? Ink::Both : red ? Ink::Red : black ? Ink::Black : Ink::None;
}

class PaintCounter final : public QObject
{
  public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

} // namespace

class ModelWindowTest : public QObject
{
    Q_OBJECT

  private slots:
    void controlsByCatalogue();
    void startUpDefaults();
    void localizedLists();
    void decodeErasedImage();
    void decodeNoMatch_data();
    void decodeNoMatch();
    void blankSettings_data();
    void blankSettings();
    void limitTransitions_data();
    void limitTransitions();
    void allLimitsOff();
    void neutralDetectFollowsBothLimits();
    void rulesWhilePanelDisabled();
    void projectAfterLimitOff_data();
    void projectAfterLimitOff();
    void relayFunctionKeepsBoxes();
    void phaseSequenceExcludes_data();
    void phaseSequenceExcludes();
    void calibration_data();
    void calibration();
    void dynamicEnableShownByMasterHandler();
    void dataViewTexts();
    void dataViewPaintsMarkedCellsRed();
};

void ModelWindowTest::controlsByCatalogue()
{
    TestFolder folder;
    auto w = folder.Open();
    for (int id = 0; id < SettingCount; ++id) {
        const std::string_view control = WindowProbe::Model(*w).Settings[size_t(id)].Control;
        QCOMPARE(WindowProbe::Model(*w).Lists[size_t(id)]->objectName(),
                 QString::fromLatin1(control.data(), qsizetype(control.size())));
    }
    const QStringList boxes = {"VoltMin", "VoltMax",  "Asym",    "NeutrDet",  "FreqMin",
                               "FreqMax", "FreqDfDt", "PhShift", "PhSeqNorm", "PhSeqRev"};
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box)
            QCOMPARE(WindowProbe::Model(*w).RelayBoxes[size_t(relay)][size_t(box)]->objectName(),
                     QString("ChkBoxRel%1%2").arg(relay + 1).arg(boxes[box]));
}

void ModelWindowTest::startUpDefaults()
{
    TestFolder folder;
    auto w = folder.Open();
    const Catalogue& catalogue = BuiltInCatalogue();
    for (int id = 0; id < SettingCount; ++id) {
        const QComboBox* list = WindowProbe::Model(*w).Lists[size_t(id)];
        QStringList texts;
        for (const Choice& choice : catalogue[size_t(id)].Choices)
            texts << QString::fromStdU16String(choice.Text);
        QCOMPARE(Items(list), texts);
        QCOMPARE(list->currentText(), QString::fromStdU16String(catalogue[size_t(id)].Default));
    }
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxRel1TimeHold->currentIndex(), 3);
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    QCOMPARE(w->findChildren<QCheckBox*>().size(), 22);
    QVERIFY(WindowProbe::SetupImage(*w) == DefaultImage());
    QVERIFY(!WindowProbe::SettingsInvalid(*w));
    QCOMPARE(Items(WindowProbe::Form(*w)->CmbBoxPort).size(), 9);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->itemText(8), QString("COM9"));
}

void ModelWindowTest::localizedLists()
{
    TestFolder folder;
    Environment env = folder.Env();
    env.DecimalSeparator = QLatin1Char(',');
    auto w = folder.Open(env);
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*w);
    QCOMPARE(Items(f.CmbBoxFreqMin).mid(0, 4), (QStringList{"-0,2 Hz", "-0,3 Hz", "-0,5 Hz", "-1 Hz"}));
    QCOMPARE(f.CmbBoxFreqNom->itemText(0), QString("50..60 Hz"));
    QCOMPARE(f.CmbBoxFreqDfDt->itemText(1), QString("1,0 Hz / S"));
    QCOMPARE(f.CmbBoxRel2TimeReact->itemText(4), QString("0,7 Sec."));
    QCOMPARE(f.CmbBoxRel1TimeHold->itemText(15), QString("10 Min."));
    QCOMPARE(f.CmbBoxPhShift->itemText(0), QString("5 deg."));
    QVERIFY(WindowProbe::SetupImage(*w) == DefaultImage());

    // Lookups use the localized texts both ways.
    WindowProbe::SetupImage(*w)[8] = 3;
    WindowProbe::SetupImage(*w)[13] = 70;
    WindowProbe::DecodeSetupImage(*w);
    QCOMPARE(f.CmbBoxFreqMin->currentText(), QString("-0,3 Hz"));
    QCOMPARE(f.CmbBoxRel1TimeReact->currentText(), QString("0,7 Sec."));
    QVERIFY(!WindowProbe::SettingsInvalid(*w));
    Choose(f.CmbBoxFreqMax, "+0,5 Hz");
    QCOMPARE(WindowProbe::SetupImage(*w)[9], uint16_t(5));

    // Calibration without the dynamic option refuses df / dt.
    f.ChkBoxCalibrate->setChecked(true);
    Choose(f.CmbBoxFreqDfDt, "0,5 Hz / S");
    WindowProbe::CheckSettings(*w);
    QVERIFY(WindowProbe::SettingsInvalid(*w));
    f.ChkBoxDynEnb->setChecked(true);
    WindowProbe::CheckSettings(*w);
    QVERIFY(!WindowProbe::SettingsInvalid(*w));
}

void ModelWindowTest::decodeErasedImage()
{
    TestFolder folder;
    auto w = OpenWithRules(folder);
    WindowProbe::SetupImage(*w).fill(ErasedWord);
    WindowProbe::DecodeSetupImage(*w);
    for (QComboBox* list : WindowProbe::Model(*w).Lists)
        QVERIFY2(list->currentIndex() == -1, qPrintable(list->objectName()));
    QVERIFY(WindowProbe::SettingsInvalid(*w));
    for (const auto& relay : WindowProbe::Model(*w).RelayBoxes)
        for (QCheckBox* box : relay)
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
    QVERIFY(!WindowProbe::Form(*w)->ChkBoxCalibrate->isChecked());
    QVERIFY(!WindowProbe::Form(*w)->ChkBoxDynEnb->isChecked());
    // No handler ran: the image is untouched and the rules' enabled states
    // stay as they were.
    for (uint16_t word : WindowProbe::SetupImage(*w))
        QCOMPARE(word, ErasedWord);
    QVERIFY(!OwnEnabled(WindowProbe::Form(*w)->ChkBoxRel1VoltMin));
    QVERIFY(OwnEnabled(WindowProbe::Form(*w)->ChkBoxRel1PhSeqNorm));

    // The handlers are connected again afterwards.
    WindowProbe::Form(*w)->ChkBoxRel2PhSeqRev->setChecked(false);
    QCOMPARE(WindowProbe::SetupImage(*w)[16], uint16_t(0x7FFF));
}

void ModelWindowTest::decodeNoMatch_data()
{
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("word2");
    QTest::addColumn<int>("value2");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::newRow("230/950") << 2 << 230 << 3 << 950 << "CmbBoxVoltNom" << -1;
    QTest::newRow("400/1043") << 2 << 400 << 3 << 1043 << "CmbBoxVoltNom" << -1;
    QTest::newRow("230/1043") << 2 << 230 << 3 << 1043 << "CmbBoxVoltNom" << 2;
    QTest::newRow("hold 1000") << 14 << 1000 << 14 << 1000 << "CmbBoxRel1TimeHold" << 5;
    QTest::newRow("hold 1500") << 14 << 1500 << 14 << 1500 << "CmbBoxRel1TimeHold" << -1;
    QTest::newRow("relay 2 hold 1000") << 18 << 1000 << 18 << 1000 << "CmbBoxRel2TimeHold" << 5;
    QTest::newRow("asymmetry 15") << 6 << 15 << 6 << 15 << "CmbBoxVoltAsym" << -1;
    QTest::newRow("function two bits") << 16 << 0x0003 << 16 << 0x0003 << "CmbBoxRel2Fnc" << -1;
    QTest::newRow("function reset, boxes") << 12 << 0x8208 << 12 << 0x8208 << "CmbBoxRel1Fnc" << 4;
}

void ModelWindowTest::decodeNoMatch()
{
    QFETCH(int, word);
    QFETCH(int, value);
    QFETCH(int, word2);
    QFETCH(int, value2);
    QFETCH(QString, list);
    QFETCH(int, index);
    TestFolder folder;
    auto w = OpenWithRules(folder);
    WindowProbe::SetupImage(*w)[size_t(word)] = uint16_t(value);
    WindowProbe::SetupImage(*w)[size_t(word2)] = uint16_t(value2);
    const ImageWords before = WindowProbe::SetupImage(*w);
    WindowProbe::DecodeSetupImage(*w);
    QCOMPARE(w->findChild<QComboBox*>(list)->currentIndex(), index);
    QCOMPARE(WindowProbe::SettingsInvalid(*w), index < 0);
    WindowProbe::CheckSettings(*w);
    QCOMPARE(WindowProbe::SettingsInvalid(*w), index < 0);
    QVERIFY(WindowProbe::SetupImage(*w) == before);
}

void ModelWindowTest::blankSettings_data()
{
    QTest::addColumn<bool>("boxChecked");
    QTest::addColumn<int>("word12");
    QTest::newRow("a relay 1 box checked") << true << 0x003F;
    QTest::newRow("no box checked") << false << 0xFFFF;
}

void ModelWindowTest::blankSettings()
{
    QFETCH(bool, boxChecked);
    QFETCH(int, word12);
    TestFolder folder;
    auto w = folder.Open();
    if (boxChecked) {
        WindowProbe::Form(*w)->ChkBoxRel1FreqMin->setChecked(true);
        QCOMPARE(WindowProbe::SetupImage(*w)[12], uint16_t(0x0400));
    }
    WindowProbe::BlankSettings(*w);
    QCOMPARE(int(WindowProbe::SetupImage(*w)[12]), word12);
    QCOMPARE(WindowProbe::SetupImage(*w)[13], ErasedWord);
    QCOMPARE(WindowProbe::SetupImage(*w)[16], ErasedWord);
    for (QComboBox* list : WindowProbe::Model(*w).Lists)
        QCOMPARE(list->currentIndex(), -1);
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        QVERIFY(!box->isChecked());
    QVERIFY(WindowProbe::SettingsInvalid(*w));
    // The marks stay all set until a handler refreshes the view.
    QCOMPARE(int(WindowProbe::DataCellMarks(*w)[0][0]), boxChecked ? 0 : 1);
    QCOMPARE(int(WindowProbe::DataCellMarks(*w)[9][16]), 1);
}

void ModelWindowTest::limitTransitions_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("firstCode");
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("secondCode");
    QTest::newRow("min voltage") << "CmbBoxVoltMin" << 4 << int(BoxVoltMin) << "-5 %" << 5 << "-3 %" << 3;
    QTest::newRow("max voltage") << "CmbBoxVoltMax" << 5 << int(BoxVoltMax) << "+5 %" << 5 << "+3 %" << 3;
    QTest::newRow("asymmetry") << "CmbBoxVoltAsym" << 6 << int(BoxAsym) << "5 %" << 5 << "3 %" << 3;
    QTest::newRow("min frequency") << "CmbBoxFreqMin" << 8 << int(BoxFreqMin) << "-0.5 Hz" << 5 << "-2 Hz" << 20;
    QTest::newRow("max frequency") << "CmbBoxFreqMax" << 9 << int(BoxFreqMax) << "+5 Hz" << 50 << "+0.2 Hz" << 2;
    QTest::newRow("df/dt") << "CmbBoxFreqDfDt" << 10 << int(BoxFreqDfDt) << "1.0 Hz / S" << 10 << "3 Hz / S" << 30;
    QTest::newRow("phase shift") << "CmbBoxPhShift" << 11 << int(BoxPhShift) << "10 deg." << 10 << "5 deg." << 5;
}

void ModelWindowTest::limitTransitions()
{
    QFETCH(QString, list);
    QFETCH(int, word);
    QFETCH(int, box);
    QFETCH(QString, first);
    QFETCH(int, firstCode);
    QFETCH(QString, second);
    QFETCH(int, secondCode);
    TestFolder folder;
    auto w = OpenWithRules(folder);
    QComboBox* limit = w->findChild<QComboBox*>(list);
    QCheckBox* box1 = WindowProbe::Model(*w).RelayBoxes[0][size_t(box)];
    QCheckBox* box2 = WindowProbe::Model(*w).RelayBoxes[1][size_t(box)];

    // A selection made by code alone runs no handler.
    limit->setCurrentIndex(0);
    QCOMPARE(int(WindowProbe::SetupImage(*w)[size_t(word)]), 0);
    QVERIFY(!OwnEnabled(box1));

    Choose(limit, first);
    QCOMPARE(int(WindowProbe::SetupImage(*w)[size_t(word)]), firstCode);
    for (QCheckBox* b : {box1, box2}) {
        QVERIFY(OwnEnabled(b));
        QVERIFY(b->isChecked());
    }
    QVERIFY(Bit(WindowProbe::SetupImage(*w)[12], box));
    QVERIFY(Bit(WindowProbe::SetupImage(*w)[16], box));

    // The user unchecks relay 1's box; a new limit value keeps that.
    box1->setChecked(false);
    QVERIFY(!Bit(WindowProbe::SetupImage(*w)[12], box));
    Choose(limit, second);
    QCOMPARE(int(WindowProbe::SetupImage(*w)[size_t(word)]), secondCode);
    QVERIFY(OwnEnabled(box1));
    QVERIFY(!box1->isChecked());
    QVERIFY(box2->isChecked());
    QVERIFY(!Bit(WindowProbe::SetupImage(*w)[12], box));
    QVERIFY(Bit(WindowProbe::SetupImage(*w)[16], box));

    Choose(limit, "OFF");
    QCOMPARE(int(WindowProbe::SetupImage(*w)[size_t(word)]), 0);
    for (QCheckBox* b : {box1, box2}) {
        QVERIFY(!OwnEnabled(b));
        QVERIFY(!b->isChecked());
    }
    QVERIFY(!Bit(WindowProbe::SetupImage(*w)[12], box));
    QVERIFY(!Bit(WindowProbe::SetupImage(*w)[16], box));
    // The data view follows at once.
    QCOMPARE(WindowProbe::Form(*w)->StringGridData->item(word / 8, word % 8 + 1)->text(), QString(" 0000"));
}

void ModelWindowTest::allLimitsOff()
{
    TestFolder folder;
    auto w = folder.Open();
    // Start from boxes that a user could touch, one of them checked.
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box)
            WindowProbe::Model(*w).RelayBoxes[size_t(relay)][size_t(box)]->setEnabled(true);
    WindowProbe::Form(*w)->ChkBoxRel1PhShift->setChecked(true);
    WindowProbe::Form(*w)->ChkBoxRel2PhSeqNorm->setChecked(true);
    WindowProbe::ControlsMasterChange(*w);
    for (int relay = 0; relay < RelayCount; ++relay) {
        for (int box = 0; box < RelayBoxCount; ++box) {
            QCheckBox* b = WindowProbe::Model(*w).RelayBoxes[size_t(relay)][size_t(box)];
            const bool phaseSequence = box == BoxPhSeqNorm || box == BoxPhSeqRev;
            QCOMPARE(OwnEnabled(b), phaseSequence);
            if (!phaseSequence)
                QVERIFY(!b->isChecked());
        }
        QCOMPARE(WindowProbe::SetupImage(*w)[size_t(RelayWord(relay))] & 0x3FC0, 0);
    }
    QCOMPARE(WindowProbe::SetupImage(*w)[16], uint16_t(0x4000));
    QVERIFY(WindowProbe::Form(*w)->ChkBoxRel2PhSeqNorm->isChecked());
}

void ModelWindowTest::neutralDetectFollowsBothLimits()
{
    TestFolder folder;
    auto w = OpenWithRules(folder);
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*w);
    Choose(f.CmbBoxVoltMin, "-7 %");
    QVERIFY(!OwnEnabled(f.ChkBoxRel1NeutrDet));
    QVERIFY(!OwnEnabled(f.ChkBoxRel2NeutrDet));
    QVERIFY(!Bit(WindowProbe::SetupImage(*w)[12], BoxNeutrDet));

    Choose(f.CmbBoxVoltMax, "+10 %");
    for (QCheckBox* b : {f.ChkBoxRel1NeutrDet, f.ChkBoxRel2NeutrDet, f.ChkBoxRel1VoltMax, f.ChkBoxRel2VoltMax}) {
        QVERIFY2(OwnEnabled(b) && b->isChecked(), qPrintable(b->objectName()));
    }
    QCOMPARE(WindowProbe::SetupImage(*w)[12], uint16_t(0x02C0));
    QCOMPARE(WindowProbe::SetupImage(*w)[16], uint16_t(0x02C0));

    // Either limit off withdraws neutral detect.
    Choose(f.CmbBoxVoltMin, "OFF");
    QVERIFY(!OwnEnabled(f.ChkBoxRel1NeutrDet) && !f.ChkBoxRel1NeutrDet->isChecked());
    QVERIFY(!OwnEnabled(f.ChkBoxRel2NeutrDet) && !f.ChkBoxRel2NeutrDet->isChecked());
    QVERIFY(OwnEnabled(f.ChkBoxRel1VoltMax) && f.ChkBoxRel1VoltMax->isChecked());
    QCOMPARE(WindowProbe::SetupImage(*w)[12], uint16_t(0x0080));
    Choose(f.CmbBoxVoltMin, "-3 %");
    QVERIFY(f.ChkBoxRel1NeutrDet->isChecked() && f.ChkBoxRel2NeutrDet->isChecked());
    Choose(f.CmbBoxVoltMax, "OFF");
    QVERIFY(!OwnEnabled(f.ChkBoxRel2NeutrDet) && !f.ChkBoxRel2NeutrDet->isChecked());
    QCOMPARE(WindowProbe::SetupImage(*w)[16], uint16_t(0x0040));
}

void ModelWindowTest::rulesWhilePanelDisabled()
{
    // The relay panels are disabled as a whole in some screen states; the
    // rules still see and keep each box's own state.
    TestFolder folder;
    auto w = OpenWithRules(folder);
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*w);
    Choose(f.CmbBoxFreqMin, "-1 Hz");
    f.ChkBoxRel1FreqMin->setChecked(false);
    f.PanelRelay1->setEnabled(false);
    f.PanelRelay2->setEnabled(false);
    Choose(f.CmbBoxFreqMin, "-2 Hz");
    QVERIFY(!f.ChkBoxRel1FreqMin->isChecked()); // the user's choice holds
    QVERIFY(f.ChkBoxRel2FreqMin->isChecked());
    Choose(f.CmbBoxPhShift, "15 deg."); // newly offered while the panel is off
    QVERIFY(f.ChkBoxRel1PhShift->isChecked());
    Choose(f.CmbBoxFreqMin, "OFF");
    f.PanelRelay1->setEnabled(true);
    QVERIFY(!f.ChkBoxRel1FreqMin->isEnabled());
    QVERIFY(f.ChkBoxRel1PhShift->isEnabled());
    QCOMPARE(WindowProbe::SetupImage(*w)[12], uint16_t(0x2000));
}

void ModelWindowTest::projectAfterLimitOff_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("checked");
    QTest::newRow("limit was OFF") << "OFF" << true;
    QTest::newRow("limit was on") << "+1 Hz" << false;
}

void ModelWindowTest::projectAfterLimitOff()
{
    QFETCH(QString, before);
    QFETCH(bool, checked);
    TestFolder folder;
    auto w = OpenWithRules(folder);
    Choose(WindowProbe::Form(*w)->CmbBoxFreqMax, before);

    // A project with max frequency on, but neither relay triggering on it.
    ImageWords project = DefaultImage();
    project[9] = 5;
    project[12] = 0x4001;
    project[16] = 0x0002;
    WindowProbe::SetupImage(*w) = project;
    WindowProbe::DecodeSetupImage(*w);
    WindowProbe::CheckSettings(*w);
    QVERIFY(!WindowProbe::SettingsInvalid(*w));
    QVERIFY(!WindowProbe::Form(*w)->ChkBoxRel1FreqMax->isChecked());
    WindowProbe::ControlsMasterChange(*w);
    QCOMPARE(WindowProbe::Form(*w)->ChkBoxRel1FreqMax->isChecked(), checked);
    QCOMPARE(WindowProbe::Form(*w)->ChkBoxRel2FreqMax->isChecked(), checked);
    QCOMPARE(Bit(WindowProbe::SetupImage(*w)[12], BoxFreqMax), checked);
    QCOMPARE(Bit(WindowProbe::SetupImage(*w)[16], BoxFreqMax), checked);
    QCOMPARE(WindowProbe::SetupImage(*w)[12] & ~RelayBoxMask(BoxFreqMax), 0x4001);
    QCOMPARE(WindowProbe::SetupImage(*w)[16] & ~RelayBoxMask(BoxFreqMax), 0x0002);
}

void ModelWindowTest::relayFunctionKeepsBoxes()
{
    TestFolder folder;
    auto w = OpenWithRules(folder);
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*w);
    Choose(f.CmbBoxVoltMin, "-5 %");
    f.ChkBoxRel1PhSeqRev->setChecked(true);
    QCOMPARE(WindowProbe::SetupImage(*w)[12], uint16_t(0x8040));
    Choose(f.CmbBoxRel1Fnc, "Latch");
    QCOMPARE(WindowProbe::SetupImage(*w)[12], uint16_t(0x8044));
    Choose(f.CmbBoxRel1TimeHold, "10 Sec.");
    QCOMPARE(WindowProbe::SetupImage(*w)[14], uint16_t(1000));
    f.CmbBoxRel1TimeHold->setCurrentIndex(6);
    emit f.CmbBoxRel1TimeHold->activated(6);
    QCOMPARE(WindowProbe::SetupImage(*w)[14], uint16_t(1000));
    Choose(f.CmbBoxRel2TimeStart, "7 Sec.");
    QCOMPARE(WindowProbe::SetupImage(*w)[19], uint16_t(700));
    QCOMPARE(WindowProbe::SetupImage(*w)[15], uint16_t(200));
    QCOMPARE(WindowProbe::SetupImage(*w)[16], uint16_t(0x0040));
}

void ModelWindowTest::phaseSequenceExcludes_data()
{
    QTest::addColumn<int>("relay");
    QTest::newRow("relay 1") << 0;
    QTest::newRow("relay 2") << 1;
}

void ModelWindowTest::phaseSequenceExcludes()
{
    QFETCH(int, relay);
    TestFolder folder;
    auto w = OpenWithRules(folder);
    QCheckBox* normal = WindowProbe::Model(*w).RelayBoxes[size_t(relay)][BoxPhSeqNorm];
    QCheckBox* revers = WindowProbe::Model(*w).RelayBoxes[size_t(relay)][BoxPhSeqRev];
    const uint16_t& word = WindowProbe::SetupImage(*w)[size_t(RelayWord(relay))];
    const uint16_t& other = WindowProbe::SetupImage(*w)[size_t(RelayWord(1 - relay))];

    QTest::mouseClick(revers, Qt::LeftButton, {}, QPoint(4, revers->height() / 2));
    QVERIFY(revers->isChecked());
    QCOMPARE(word, uint16_t(0x8000));
    QTest::mouseClick(normal, Qt::LeftButton, {}, QPoint(4, normal->height() / 2));
    QVERIFY(normal->isChecked());
    QVERIFY(!revers->isChecked());
    QCOMPARE(word, uint16_t(0x4000));
    revers->setChecked(true);
    QVERIFY(!normal->isChecked());
    QCOMPARE(word, uint16_t(0x8000));
    // Unchecking one leaves the other alone.
    revers->setChecked(false);
    QVERIFY(!normal->isChecked());
    QCOMPARE(word, uint16_t(0x0000));
    QCOMPARE(other, uint16_t(0x0000));
}

void ModelWindowTest::calibration_data()
{
    QTest::addColumn<bool>("option");
    QTest::newRow("INI option off") << false;
    QTest::newRow("INI option on") << true;
}

void ModelWindowTest::calibration()
{
    QFETCH(bool, option);
    TestFolder folder;
    if (option)
        folder.WriteIni("[Setup]\r\nCalibrate=1\r\n");
    auto w = OpenWithRules(folder);
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*w);
    QCOMPARE(WindowProbe::Calibrate(*w), option);
    QVERIFY(f.ChkBoxDynEnb->isHidden());
    QVERIFY(f.LabelDynEnb->isHidden());
    QCOMPARE(WindowProbe::SetupImage(*w)[30], ErasedWord);
    QCOMPARE(WindowProbe::SetupImage(*w)[31], uint16_t(0));

    f.ChkBoxCalibrate->setChecked(true);
    QVERIFY(!f.ChkBoxDynEnb->isHidden());
    QVERIFY(!f.LabelDynEnb->isHidden());
    QCOMPARE(WindowProbe::SetupImage(*w)[31], CalibrationMarker);
    QCOMPARE(WindowProbe::SetupImage(*w)[30], option ? uint16_t(0) : ErasedWord);

    f.ChkBoxDynEnb->setChecked(true);
    QCOMPARE(WindowProbe::SetupImage(*w)[30], CalibrationMarker);
    QCOMPARE(WindowProbe::Form(*w)->StringGridData->item(3, 7)->text(), QString(" A55A"));

    // Unchecking Calibrate withdraws Dynamic (its handler runs nested).
    f.ChkBoxCalibrate->setChecked(false);
    QVERIFY(f.ChkBoxDynEnb->isHidden());
    QVERIFY(f.LabelDynEnb->isHidden());
    QVERIFY(!f.ChkBoxDynEnb->isChecked());
    QCOMPARE(WindowProbe::SetupImage(*w)[31], uint16_t(0));
    QCOMPARE(WindowProbe::SetupImage(*w)[30], ErasedWord);

    // Decoding shows the words as they are: calibration on, dynamic off.
    WindowProbe::SetupImage(*w)[31] = CalibrationMarker;
    WindowProbe::SetupImage(*w)[30] = 0;
    WindowProbe::DecodeSetupImage(*w);
    QVERIFY(f.ChkBoxCalibrate->isChecked());
    QVERIFY(!f.ChkBoxDynEnb->isChecked());
    QCOMPARE(WindowProbe::SetupImage(*w)[30], uint16_t(0));
    WindowProbe::ControlsMasterChange(*w);
    QCOMPARE(WindowProbe::SetupImage(*w)[30], option ? uint16_t(0) : ErasedWord);
    QVERIFY(!f.ChkBoxDynEnb->isHidden());
}

// The screen states show Dynamic enable while it is checked; only the
// master handler hides it again, a relay's handler and decoding leave it.
void ModelWindowTest::dynamicEnableShownByMasterHandler()
{
    TestFolder folder;
    auto w = OpenWithRules(folder);
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*w);
    // A device's words: Dynamic enable on without Calibrate.
    WindowProbe::SetupImage(*w)[30] = CalibrationMarker;
    WindowProbe::SetupImage(*w)[31] = 0;
    WindowProbe::DecodeSetupImage(*w);
    QVERIFY(f.ChkBoxDynEnb->isHidden());
    WindowProbe::UpdateControlStates(*w);
    QVERIFY(!f.ChkBoxDynEnb->isHidden());
    QVERIFY(!f.LabelDynEnb->isHidden());

    f.ChkBoxRel1PhSeqNorm->setChecked(true);
    Choose(f.CmbBoxRel2Fnc, "Auto");
    WindowProbe::DecodeSetupImage(*w);
    QVERIFY(!f.ChkBoxDynEnb->isHidden());
    QVERIFY(!f.LabelDynEnb->isHidden());
    QVERIFY(f.ChkBoxDynEnb->isChecked());

    WindowProbe::ControlsMasterChange(*w);
    QVERIFY(f.ChkBoxDynEnb->isHidden());
    QVERIFY(f.LabelDynEnb->isHidden());
    QVERIFY(!f.ChkBoxDynEnb->isChecked());
    QCOMPARE(WindowProbe::SetupImage(*w)[30], ErasedWord);
}

void ModelWindowTest::dataViewTexts()
{
    TestFolder folder;
    auto w = OpenWithRules(folder);
    const QTableWidget* grid = WindowProbe::Form(*w)->StringGridData;
    QCOMPARE(grid->columnCount(), 9);
    QCOMPARE(grid->rowCount(), 16);
    QVERIFY(!grid->showGrid());
    for (int c = 0; c < 9; ++c)
        QCOMPARE(grid->columnWidth(c), 45);
    for (int r = 0; r < 16; ++r) {
        QCOMPARE(grid->rowHeight(r), 18);
        QCOMPARE(grid->item(r, 0)->text(), QString("%1:").arg(8 * r, 4, 16, QChar('0')).toUpper());
    }
    QCOMPARE(grid->item(15, 0)->text(), QString("0078:"));
    QCOMPARE(grid->item(0, 1)->text(), QString(" 0016"));
    QCOMPARE(grid->item(0, 2)->text(), QString(" 0001"));
    QCOMPARE(grid->item(0, 3)->text(), QString(" 0190"));
    QCOMPARE(grid->item(1, 6)->text(), QString(" 0064"));
    QCOMPARE(grid->item(10, 1)->text(), QString(" 0020"));
    QCOMPARE(grid->item(12, 1)->text(), QString(" 00FF"));
    QCOMPARE(grid->item(15, 8)->text(), QString(" FFFF"));

    Choose(WindowProbe::Form(*w)->CmbBoxVoltAsym, "10 %");
    QCOMPARE(grid->item(0, 7)->text(), QString(" 000A"));
    QCOMPARE(grid->item(1, 5)->text(), QString(" 0100")); // word 12: asymmetry box of relay 1
}

void ModelWindowTest::dataViewPaintsMarkedCellsRed()
{
    TestFolder folder;
    folder.WriteIni("[Setup]\r\nDebug=1\r\n");
    auto w = OpenWithRules(folder);
    QTableWidget* grid = WindowProbe::Form(*w)->StringGridData;
    WindowProbe::Form(*w)->TabSetMain->setCurrentIndex(3);
    QCOMPARE(WindowProbe::Form(*w)->NotebookMain->currentWidget(), WindowProbe::Form(*w)->Data);

    auto render = [&] {
        QCoreApplication::processEvents();
        return grid->viewport()->grab().toImage();
    };
    auto inks = [&](const QImage& image) {
        QList<Ink> result;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 9; ++c) {
                const QRect rect = grid->visualRect(grid->model()->index(r, c));
                const qreal ratio = image.devicePixelRatio();
                result << CellInk(image, QRect(rect.topLeft() * ratio, rect.size() * ratio));
            }
        return result;
    };
    auto cell = [](int column, int row) { return row * 9 + column; };

    QImage image = render();
    QList<Ink> painted = inks(image);
    for (Ink ink : painted)
        QCOMPARE(ink, Ink::Black);
    const QRect first = grid->visualRect(grid->model()->index(0, 1));
    QCOMPARE(image.pixelColor(first.topLeft() * image.devicePixelRatio()),
             grid->palette().color(QPalette::Active, QPalette::Base));

    // The last verify found words 9 and 10 different. Their texts stay, yet
    // the grid repaints for the new marks.
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.Paints = 0;
    WindowProbe::VerifyErrors(*w)[9] = 1;
    WindowProbe::VerifyErrors(*w)[10] = 1;
    WindowProbe::RefreshDataView(*w);
    QTRY_VERIFY(counter.Paints > 0);
    painted = inks(render());
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 9; ++c) {
            const bool red = r == 1 && (c == 2 || c == 3);
            QVERIFY2(painted[cell(c, r)] == (red ? Ink::Red : Ink::Black), qPrintable(QString("%1,%2").arg(c).arg(r)));
        }

    // A read blanks everything: all red until the next refresh, after which
    // only the verify marks are.
    WindowProbe::BlankSettings(*w);
    painted = inks(render());
    for (Ink ink : painted)
        QCOMPARE(ink, Ink::Red);
    WindowProbe::SetupImage(*w)[9] = 0x1234;
    WindowProbe::RefreshDataView(*w);
    painted = inks(render());
    QCOMPARE(grid->item(1, 2)->text(), QString(" 1234"));
    QCOMPARE(painted[cell(2, 1)], Ink::Red);
    QCOMPARE(painted[cell(3, 1)], Ink::Red);
    QCOMPARE(painted[cell(0, 1)], Ink::Black);
    QCOMPARE(painted[cell(4, 1)], Ink::Black);
}

QTEST_MAIN(ModelWindowTest)
#include "tst_model_window.moc"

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
    w->ControlsMasterChange();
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
    void dataViewTexts();
    void dataViewPaintsMarkedCellsRed();
};

void ModelWindowTest::controlsByCatalogue()
{
    TestFolder folder;
    auto w = folder.Open();
    for (int id = 0; id < SettingCount; ++id) {
        const std::string_view control = w->Model.Settings[size_t(id)].Control;
        QCOMPARE(w->Model.Lists[size_t(id)]->objectName(),
                 QString::fromLatin1(control.data(), qsizetype(control.size())));
    }
    const QStringList boxes = {"VoltMin", "VoltMax",  "Asym",    "NeutrDet",  "FreqMin",
                               "FreqMax", "FreqDfDt", "PhShift", "PhSeqNorm", "PhSeqRev"};
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box)
            QCOMPARE(w->Model.RelayBoxes[size_t(relay)][size_t(box)]->objectName(),
                     QString("ChkBoxRel%1%2").arg(relay + 1).arg(boxes[box]));
}

void ModelWindowTest::startUpDefaults()
{
    TestFolder folder;
    auto w = folder.Open();
    const Catalogue& catalogue = BuiltInCatalogue();
    for (int id = 0; id < SettingCount; ++id) {
        const QComboBox* list = w->Model.Lists[size_t(id)];
        QStringList texts;
        for (const Choice& choice : catalogue[size_t(id)].Choices)
            texts << QString::fromStdU16String(choice.Text);
        QCOMPARE(Items(list), texts);
        QCOMPARE(list->currentText(), QString::fromStdU16String(catalogue[size_t(id)].Default));
    }
    QCOMPARE(w->ui->CmbBoxRel1TimeHold->currentIndex(), 3);
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    QCOMPARE(w->findChildren<QCheckBox*>().size(), 22);
    QVERIFY(w->SetupImage == DefaultImage());
    QVERIFY(!w->SettingsInvalid);
    QCOMPARE(Items(w->ui->CmbBoxPort).size(), 9);
    QCOMPARE(w->ui->CmbBoxPort->itemText(8), QString("COM9"));
}

void ModelWindowTest::localizedLists()
{
    TestFolder folder;
    Environment env = folder.Env();
    env.DecimalSeparator = QLatin1Char(',');
    auto w = folder.Open(env);
    Ui::TMVQ40Setup& f = *w->ui;
    QCOMPARE(Items(f.CmbBoxFreqMin).mid(0, 4), (QStringList{"-0,2 Hz", "-0,3 Hz", "-0,5 Hz", "-1 Hz"}));
    QCOMPARE(f.CmbBoxFreqNom->itemText(0), QString("50..60 Hz"));
    QCOMPARE(f.CmbBoxFreqDfDt->itemText(1), QString("1,0 Hz / S"));
    QCOMPARE(f.CmbBoxRel2TimeReact->itemText(4), QString("0,7 Sec."));
    QCOMPARE(f.CmbBoxRel1TimeHold->itemText(15), QString("10 Min."));
    QCOMPARE(f.CmbBoxPhShift->itemText(0), QString("5 deg."));
    QVERIFY(w->SetupImage == DefaultImage());

    // Lookups use the localized texts both ways.
    w->SetupImage[8] = 3;
    w->SetupImage[13] = 70;
    w->DecodeSetupImage();
    QCOMPARE(f.CmbBoxFreqMin->currentText(), QString("-0,3 Hz"));
    QCOMPARE(f.CmbBoxRel1TimeReact->currentText(), QString("0,7 Sec."));
    QVERIFY(!w->SettingsInvalid);
    Choose(f.CmbBoxFreqMax, "+0,5 Hz");
    QCOMPARE(w->SetupImage[9], uint16_t(5));

    // Calibration without the dynamic option refuses df / dt.
    f.ChkBoxCalibrate->setChecked(true);
    Choose(f.CmbBoxFreqDfDt, "0,5 Hz / S");
    w->CheckSettings();
    QVERIFY(w->SettingsInvalid);
    f.ChkBoxDynEnb->setChecked(true);
    w->CheckSettings();
    QVERIFY(!w->SettingsInvalid);
}

void ModelWindowTest::decodeErasedImage()
{
    TestFolder folder;
    auto w = OpenWithRules(folder);
    w->SetupImage.fill(ErasedWord);
    w->DecodeSetupImage();
    for (QComboBox* list : w->Model.Lists)
        QVERIFY2(list->currentIndex() == -1, qPrintable(list->objectName()));
    QVERIFY(w->SettingsInvalid);
    for (const auto& relay : w->Model.RelayBoxes)
        for (QCheckBox* box : relay)
            QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
    QVERIFY(!w->ui->ChkBoxCalibrate->isChecked());
    QVERIFY(!w->ui->ChkBoxDynEnb->isChecked());
    // No handler ran: the image is untouched and the rules' enabled states
    // stay as they were.
    for (uint16_t word : w->SetupImage)
        QCOMPARE(word, ErasedWord);
    QVERIFY(!OwnEnabled(w->ui->ChkBoxRel1VoltMin));
    QVERIFY(OwnEnabled(w->ui->ChkBoxRel1PhSeqNorm));

    // The handlers are connected again afterwards.
    w->ui->ChkBoxRel2PhSeqRev->setChecked(false);
    QCOMPARE(w->SetupImage[16], uint16_t(0x7FFF));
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
    w->SetupImage[size_t(word)] = uint16_t(value);
    w->SetupImage[size_t(word2)] = uint16_t(value2);
    const ImageWords before = w->SetupImage;
    w->DecodeSetupImage();
    QCOMPARE(w->findChild<QComboBox*>(list)->currentIndex(), index);
    QCOMPARE(w->SettingsInvalid, index < 0);
    w->CheckSettings();
    QCOMPARE(w->SettingsInvalid, index < 0);
    QVERIFY(w->SetupImage == before);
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
        w->ui->ChkBoxRel1FreqMin->setChecked(true);
        QCOMPARE(w->SetupImage[12], uint16_t(0x0400));
    }
    w->BlankSettings();
    QCOMPARE(int(w->SetupImage[12]), word12);
    QCOMPARE(w->SetupImage[13], ErasedWord);
    QCOMPARE(w->SetupImage[16], ErasedWord);
    for (QComboBox* list : w->Model.Lists)
        QCOMPARE(list->currentIndex(), -1);
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        QVERIFY(!box->isChecked());
    QVERIFY(w->SettingsInvalid);
    // The marks stay all set until a handler refreshes the view.
    QCOMPARE(int(w->DataCellMarks[0][0]), boxChecked ? 0 : 1);
    QCOMPARE(int(w->DataCellMarks[9][16]), 1);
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
    QCheckBox* box1 = w->Model.RelayBoxes[0][size_t(box)];
    QCheckBox* box2 = w->Model.RelayBoxes[1][size_t(box)];

    // A selection made by code alone runs no handler.
    limit->setCurrentIndex(0);
    QCOMPARE(int(w->SetupImage[size_t(word)]), 0);
    QVERIFY(!OwnEnabled(box1));

    Choose(limit, first);
    QCOMPARE(int(w->SetupImage[size_t(word)]), firstCode);
    for (QCheckBox* b : {box1, box2}) {
        QVERIFY(OwnEnabled(b));
        QVERIFY(b->isChecked());
    }
    QVERIFY(Bit(w->SetupImage[12], box));
    QVERIFY(Bit(w->SetupImage[16], box));

    // The user unchecks relay 1's box; a new limit value keeps that.
    box1->setChecked(false);
    QVERIFY(!Bit(w->SetupImage[12], box));
    Choose(limit, second);
    QCOMPARE(int(w->SetupImage[size_t(word)]), secondCode);
    QVERIFY(OwnEnabled(box1));
    QVERIFY(!box1->isChecked());
    QVERIFY(box2->isChecked());
    QVERIFY(!Bit(w->SetupImage[12], box));
    QVERIFY(Bit(w->SetupImage[16], box));

    Choose(limit, "OFF");
    QCOMPARE(int(w->SetupImage[size_t(word)]), 0);
    for (QCheckBox* b : {box1, box2}) {
        QVERIFY(!OwnEnabled(b));
        QVERIFY(!b->isChecked());
    }
    QVERIFY(!Bit(w->SetupImage[12], box));
    QVERIFY(!Bit(w->SetupImage[16], box));
    // The data view follows at once.
    QCOMPARE(w->ui->StringGridData->item(word / 8, word % 8 + 1)->text(), QString(" 0000"));
}

void ModelWindowTest::allLimitsOff()
{
    TestFolder folder;
    auto w = folder.Open();
    // Start from boxes that a user could touch, one of them checked.
    for (int relay = 0; relay < RelayCount; ++relay)
        for (int box = 0; box < RelayBoxCount; ++box)
            w->Model.RelayBoxes[size_t(relay)][size_t(box)]->setEnabled(true);
    w->ui->ChkBoxRel1PhShift->setChecked(true);
    w->ui->ChkBoxRel2PhSeqNorm->setChecked(true);
    w->ControlsMasterChange();
    for (int relay = 0; relay < RelayCount; ++relay) {
        for (int box = 0; box < RelayBoxCount; ++box) {
            QCheckBox* b = w->Model.RelayBoxes[size_t(relay)][size_t(box)];
            const bool phaseSequence = box == BoxPhSeqNorm || box == BoxPhSeqRev;
            QCOMPARE(OwnEnabled(b), phaseSequence);
            if (!phaseSequence)
                QVERIFY(!b->isChecked());
        }
        QCOMPARE(w->SetupImage[size_t(RelayWord(relay))] & 0x3FC0, 0);
    }
    QCOMPARE(w->SetupImage[16], uint16_t(0x4000));
    QVERIFY(w->ui->ChkBoxRel2PhSeqNorm->isChecked());
}

void ModelWindowTest::neutralDetectFollowsBothLimits()
{
    TestFolder folder;
    auto w = OpenWithRules(folder);
    Ui::TMVQ40Setup& f = *w->ui;
    Choose(f.CmbBoxVoltMin, "-7 %");
    QVERIFY(!OwnEnabled(f.ChkBoxRel1NeutrDet));
    QVERIFY(!OwnEnabled(f.ChkBoxRel2NeutrDet));
    QVERIFY(!Bit(w->SetupImage[12], BoxNeutrDet));

    Choose(f.CmbBoxVoltMax, "+10 %");
    for (QCheckBox* b : {f.ChkBoxRel1NeutrDet, f.ChkBoxRel2NeutrDet, f.ChkBoxRel1VoltMax, f.ChkBoxRel2VoltMax}) {
        QVERIFY2(OwnEnabled(b) && b->isChecked(), qPrintable(b->objectName()));
    }
    QCOMPARE(w->SetupImage[12], uint16_t(0x02C0));
    QCOMPARE(w->SetupImage[16], uint16_t(0x02C0));

    // Either limit off withdraws neutral detect.
    Choose(f.CmbBoxVoltMin, "OFF");
    QVERIFY(!OwnEnabled(f.ChkBoxRel1NeutrDet) && !f.ChkBoxRel1NeutrDet->isChecked());
    QVERIFY(!OwnEnabled(f.ChkBoxRel2NeutrDet) && !f.ChkBoxRel2NeutrDet->isChecked());
    QVERIFY(OwnEnabled(f.ChkBoxRel1VoltMax) && f.ChkBoxRel1VoltMax->isChecked());
    QCOMPARE(w->SetupImage[12], uint16_t(0x0080));
    Choose(f.CmbBoxVoltMin, "-3 %");
    QVERIFY(f.ChkBoxRel1NeutrDet->isChecked() && f.ChkBoxRel2NeutrDet->isChecked());
    Choose(f.CmbBoxVoltMax, "OFF");
    QVERIFY(!OwnEnabled(f.ChkBoxRel2NeutrDet) && !f.ChkBoxRel2NeutrDet->isChecked());
    QCOMPARE(w->SetupImage[16], uint16_t(0x0040));
}

void ModelWindowTest::rulesWhilePanelDisabled()
{
    // The relay panels are disabled as a whole in some screen states; the
    // rules still see and keep each box's own state.
    TestFolder folder;
    auto w = OpenWithRules(folder);
    Ui::TMVQ40Setup& f = *w->ui;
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
    QCOMPARE(w->SetupImage[12], uint16_t(0x2000));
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
    Choose(w->ui->CmbBoxFreqMax, before);

    // A project with max frequency on, but neither relay triggering on it.
    ImageWords project = DefaultImage();
    project[9] = 5;
    project[12] = 0x4001;
    project[16] = 0x0002;
    w->SetupImage = project;
    w->DecodeSetupImage();
    w->CheckSettings();
    QVERIFY(!w->SettingsInvalid);
    QVERIFY(!w->ui->ChkBoxRel1FreqMax->isChecked());
    w->ControlsMasterChange();
    QCOMPARE(w->ui->ChkBoxRel1FreqMax->isChecked(), checked);
    QCOMPARE(w->ui->ChkBoxRel2FreqMax->isChecked(), checked);
    QCOMPARE(Bit(w->SetupImage[12], BoxFreqMax), checked);
    QCOMPARE(Bit(w->SetupImage[16], BoxFreqMax), checked);
    QCOMPARE(w->SetupImage[12] & ~RelayBoxMask(BoxFreqMax), 0x4001);
    QCOMPARE(w->SetupImage[16] & ~RelayBoxMask(BoxFreqMax), 0x0002);
}

void ModelWindowTest::relayFunctionKeepsBoxes()
{
    TestFolder folder;
    auto w = OpenWithRules(folder);
    Ui::TMVQ40Setup& f = *w->ui;
    Choose(f.CmbBoxVoltMin, "-5 %");
    f.ChkBoxRel1PhSeqRev->setChecked(true);
    QCOMPARE(w->SetupImage[12], uint16_t(0x8040));
    Choose(f.CmbBoxRel1Fnc, "Latch");
    QCOMPARE(w->SetupImage[12], uint16_t(0x8044));
    Choose(f.CmbBoxRel1TimeHold, "10 Sec.");
    QCOMPARE(w->SetupImage[14], uint16_t(1000));
    f.CmbBoxRel1TimeHold->setCurrentIndex(6);
    emit f.CmbBoxRel1TimeHold->activated(6);
    QCOMPARE(w->SetupImage[14], uint16_t(1000));
    Choose(f.CmbBoxRel2TimeStart, "7 Sec.");
    QCOMPARE(w->SetupImage[19], uint16_t(700));
    QCOMPARE(w->SetupImage[15], uint16_t(200));
    QCOMPARE(w->SetupImage[16], uint16_t(0x0040));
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
    QCheckBox* normal = w->Model.RelayBoxes[size_t(relay)][BoxPhSeqNorm];
    QCheckBox* revers = w->Model.RelayBoxes[size_t(relay)][BoxPhSeqRev];
    const uint16_t& word = w->SetupImage[size_t(RelayWord(relay))];
    const uint16_t& other = w->SetupImage[size_t(RelayWord(1 - relay))];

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
    Ui::TMVQ40Setup& f = *w->ui;
    QCOMPARE(w->Calibrate, option);
    QVERIFY(f.ChkBoxDynEnb->isHidden());
    QVERIFY(f.LabelDynEnb->isHidden());
    QCOMPARE(w->SetupImage[30], ErasedWord);
    QCOMPARE(w->SetupImage[31], uint16_t(0));

    f.ChkBoxCalibrate->setChecked(true);
    QVERIFY(!f.ChkBoxDynEnb->isHidden());
    QVERIFY(!f.LabelDynEnb->isHidden());
    QCOMPARE(w->SetupImage[31], CalibrationMarker);
    QCOMPARE(w->SetupImage[30], option ? uint16_t(0) : ErasedWord);

    f.ChkBoxDynEnb->setChecked(true);
    QCOMPARE(w->SetupImage[30], CalibrationMarker);
    QCOMPARE(w->ui->StringGridData->item(3, 7)->text(), QString(" A55A"));

    // Unchecking Calibrate withdraws Dynamic (its handler runs nested).
    f.ChkBoxCalibrate->setChecked(false);
    QVERIFY(f.ChkBoxDynEnb->isHidden());
    QVERIFY(f.LabelDynEnb->isHidden());
    QVERIFY(!f.ChkBoxDynEnb->isChecked());
    QCOMPARE(w->SetupImage[31], uint16_t(0));
    QCOMPARE(w->SetupImage[30], ErasedWord);

    // Decoding shows the words as they are: calibration on, dynamic off.
    w->SetupImage[31] = CalibrationMarker;
    w->SetupImage[30] = 0;
    w->DecodeSetupImage();
    QVERIFY(f.ChkBoxCalibrate->isChecked());
    QVERIFY(!f.ChkBoxDynEnb->isChecked());
    QCOMPARE(w->SetupImage[30], uint16_t(0));
    w->ControlsMasterChange();
    QCOMPARE(w->SetupImage[30], option ? uint16_t(0) : ErasedWord);
    QVERIFY(!f.ChkBoxDynEnb->isHidden());
}

void ModelWindowTest::dataViewTexts()
{
    TestFolder folder;
    auto w = OpenWithRules(folder);
    const QTableWidget* grid = w->ui->StringGridData;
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

    Choose(w->ui->CmbBoxVoltAsym, "10 %");
    QCOMPARE(grid->item(0, 7)->text(), QString(" 000A"));
    QCOMPARE(grid->item(1, 5)->text(), QString(" 0100")); // word 12: asymmetry box of relay 1
}

void ModelWindowTest::dataViewPaintsMarkedCellsRed()
{
    TestFolder folder;
    folder.WriteIni("[Setup]\r\nDebug=1\r\n");
    auto w = OpenWithRules(folder);
    QTableWidget* grid = w->ui->StringGridData;
    w->ui->TabSetMain->setCurrentIndex(3);
    QCOMPARE(w->ui->NotebookMain->currentWidget(), w->ui->Data);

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
    w->VerifyErrors[9] = 1;
    w->VerifyErrors[10] = 1;
    w->RefreshDataView();
    QTRY_VERIFY(counter.Paints > 0);
    painted = inks(render());
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 9; ++c) {
            const bool red = r == 1 && (c == 2 || c == 3);
            QVERIFY2(painted[cell(c, r)] == (red ? Ink::Red : Ink::Black), qPrintable(QString("%1,%2").arg(c).arg(r)));
        }

    // A read blanks everything: all red until the next refresh, after which
    // only the verify marks are.
    w->BlankSettings();
    painted = inks(render());
    for (Ink ink : painted)
        QCOMPARE(ink, Ink::Red);
    w->SetupImage[9] = 0x1234;
    w->RefreshDataView();
    painted = inks(render());
    QCOMPARE(grid->item(1, 2)->text(), QString(" 1234"));
    QCOMPARE(painted[cell(2, 1)], Ink::Red);
    QCOMPARE(painted[cell(3, 1)], Ink::Red);
    QCOMPARE(painted[cell(0, 1)], Ink::Black);
    QCOMPARE(painted[cell(4, 1)], Ink::Black);
}

QTEST_MAIN(ModelWindowTest)
#include "tst_model_window.moc"

// The demo's simulated device starts holding data/demo/device.DHX: settings
// chosen and saved through the window itself, valid, under a description of
// their own. The walk-through of the README works on it: the first Read
// shows them, Save keeps them as a project, Write stores and verifies them.
#include "support/LinkBench.h"

#include <QComboBox>
#include <QLineEdit>

#include "DhxFile.h"

namespace
{

const QString DemoDescription = QStringLiteral("Demo - Riverside substation, feeder 2");

// Picks an item of a list as the user does.
void Pick(QComboBox* list, const QString& text)
{
    const int index = list->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

} // namespace

class DemoDeviceTest : public QObject
{
    Q_OBJECT

  private slots:
    void fileIsWhatTheWindowSaves();
    void walkThrough();
};

// The demo's settings, chosen as a user would choose them on a window with
// no projects yet, and saved: the file in data/demo/ is exactly that.
void DemoDeviceTest::fileIsWhatTheWindowSaves()
{
    TestFolder folder;
    auto w = folder.Open();
    QCOMPARE(WindowProbe::ScreenState(*w), ScreenState::NewProject);
    QLineEdit* edit = WindowProbe::Form(*w)->CmbBoxDescription->lineEdit();
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, DemoDescription);
    const auto& ui = *WindowProbe::Form(*w);
    // Master page: 230 V with limits of -10 % / +10 % and 5 % asymmetry;
    // 50 Hz with -2 Hz / +1 Hz and 1 Hz/s; no phase-shift limit.
    const QList<QPair<QComboBox*, QString>> master = {
        {ui.CmbBoxVoltNom, "230 VAC"}, {ui.CmbBoxVoltMin, "-10 %"},       {ui.CmbBoxVoltMax, "+10 %"},
        {ui.CmbBoxVoltAsym, "5 %"},    {ui.CmbBoxFreqNom, "50 Hz"},       {ui.CmbBoxFreqMin, "-2 Hz"},
        {ui.CmbBoxFreqMax, "+1 Hz"},   {ui.CmbBoxFreqDfDt, "1.0 Hz / S"}, {ui.CmbBoxPhShift, "OFF"},
    };
    for (const auto& [list, text] : master)
        Pick(list, text);
    // Both relays trigger on every limit that is on: a Read into a window
    // that showed other limits checks the boxes of each limit newly on, so
    // only such settings are shown exactly as the device holds them by the
    // first Read of a demo. Relay 1 reconnects by itself after a minute;
    // relay 2 latches, and also trips on a reversed phase sequence.
    Pick(ui.CmbBoxRel1Fnc, "Auto");
    Pick(ui.CmbBoxRel1TimeReact, "0.1 Sec.");
    Pick(ui.CmbBoxRel1TimeHold, "1 Min.");
    Pick(ui.CmbBoxRel1TimeStart, "5 Sec.");
    Pick(ui.CmbBoxRel2Fnc, "Latch");
    Pick(ui.CmbBoxRel2TimeReact, "1 Sec.");
    Pick(ui.CmbBoxRel2TimeHold, "10 Sec.");
    Pick(ui.CmbBoxRel2TimeStart, "2 Sec.");
    const QList<QPair<QCheckBox*, bool>> boxes = {
        {ui.ChkBoxRel1VoltMin, true},    {ui.ChkBoxRel1VoltMax, true},  {ui.ChkBoxRel1Asym, true},
        {ui.ChkBoxRel1NeutrDet, true},   {ui.ChkBoxRel1FreqMin, true},  {ui.ChkBoxRel1FreqMax, true},
        {ui.ChkBoxRel1FreqDfDt, true},   {ui.ChkBoxRel1PhShift, false}, {ui.ChkBoxRel1PhSeqNorm, false},
        {ui.ChkBoxRel1PhSeqRev, false},  {ui.ChkBoxRel2VoltMin, true},  {ui.ChkBoxRel2VoltMax, true},
        {ui.ChkBoxRel2Asym, true},       {ui.ChkBoxRel2NeutrDet, true}, {ui.ChkBoxRel2FreqMin, true},
        {ui.ChkBoxRel2FreqMax, true},    {ui.ChkBoxRel2FreqDfDt, true}, {ui.ChkBoxRel2PhShift, false},
        {ui.ChkBoxRel2PhSeqNorm, false}, {ui.ChkBoxRel2PhSeqRev, true},
    };
    for (const auto& [box, checked] : boxes)
        box->setChecked(checked);
    for (const auto& [box, checked] : boxes)
        QVERIFY2(box->isChecked() == checked, qPrintable(box->objectName()));
    WindowProbe::ButtonProjectSaveClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{"All data is written to disk.\r\n"});
    QVERIFY(!WindowProbe::SettingsInvalid(*w));

    const QByteArray saved = TestFolder::ReadFile(folder.Dir() + "0001.DHX");
    QVERIFY(!saved.isEmpty());
    if (const QString out = qEnvironmentVariable("MVQ_DEMO_DEVICE_OUT"); !out.isEmpty())
        TestFolder::WriteFile(out, saved);
    QVERIFY2(TestFolder::ReadFile(MVQ_DEMO_DEVICE) == saved,
             qPrintable(QStringLiteral("data/demo/device.DHX is not what the window saves for the demo's settings; "
                                       "run with MVQ_DEMO_DEVICE_OUT=FILE to get that file:\n") +
                        QString::fromLatin1(saved)));
}

// The README's walk-through against the simulated device holding the file:
// Read shows the settings (no blank device), Save keeps them, Write stores
// and verifies them.
void DemoDeviceTest::walkThrough()
{
    ImageWords memory;
    memory.fill(ErasedWord);
    std::string error;
    QVERIFY2(Zqt52::LoadDhx(MVQ_DEMO_DEVICE, memory, error), error.c_str());
    LinkBench bench;
    bench.Unit.SetMemory(memory);
    TMVQ40Setup& w = bench.W();
    RecordingDialogs& boxes = *bench.Folder.Dialogs;

    WindowProbe::ButtonReadClick(w);
    QCOMPARE(boxes.Texts(), QStringList{"All data is read from Target   \r\n"});
    QCOMPARE(WindowProbe::SetupImage(w), memory);
    QVERIFY(!WindowProbe::SettingsInvalid(w));
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->currentText(), DemoDescription);
    QCOMPARE(WindowProbe::Form(w)->CmbBoxVoltNom->currentText(), QStringLiteral("230 VAC"));
    QCOMPARE(WindowProbe::Form(w)->CmbBoxRel2Fnc->currentText(), QStringLiteral("Latch"));
    // Not yet a project: Write waits for Save.
    QCOMPARE(WindowProbe::ScreenState(w), ScreenState::NewProject);
    QVERIFY(!WindowProbe::Form(w)->ButtonWrite->isEnabledTo(&w));

    boxes.Boxes.clear();
    WindowProbe::ButtonProjectSaveClick(w);
    QCOMPARE(boxes.Texts(), QStringList{"All data is written to disk.\r\n"});
    QCOMPARE(WindowProbe::ScreenState(w), ScreenState::ViewProject);
    QVERIFY(WindowProbe::Form(w)->ButtonWrite->isEnabledTo(&w));

    // A change, saved, then written to the device.
    WindowProbe::ButtonProjectEditClick(w);
    Pick(WindowProbe::Form(w)->CmbBoxRel1TimeHold, "2 Min.");
    WindowProbe::ButtonProjectSaveClick(w);
    boxes.Boxes.clear();
    WindowProbe::ButtonWriteClick(w);
    QCOMPARE(boxes.Texts(), QStringList{"All data is written to target   \r\n"});
    QCOMPARE(bench.Unit.Memory(), WindowProbe::SetupImage(w));
    QCOMPARE(bench.Unit.Memory()[14], uint16_t(12000));
}

QTEST_MAIN(DemoDeviceTest)
#include "tst_demodevice.moc"

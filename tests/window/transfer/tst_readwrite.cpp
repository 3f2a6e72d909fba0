// Read and Write against a simulated programmer unit: what the user sees,
// what the window ends in, and what the device holds afterwards. The unit
// answers inside the process, on its line's own clock; the progress shown
// while a Read runs, a relative [Ports] entry and the port's errors are
// seen on a real pseudo-terminal.
#include "support/LinkBench.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <chrono>
#include <optional>
#include <sys/stat.h>

#include "core/model/SetupImage.h"

namespace
{

const QString NotPressed = QStringLiteral("No responce from target\r\n\r\nOr the target button was not pressed   ");
const QString Released = QStringLiteral("No responce from target\r\n\r\nOr the target button was released   ");
const QString ReadOk = QStringLiteral("All data is read from Target   \r\n");
const QString Different = QStringLiteral("All data is read from target\r\n\r\nBut some data is different from   \r\n"
                                         "another saved Project with\r\nthe same Desciption");
const QString OutOfRange =
    QStringLiteral("All data is read from target\r\n\r\nBut some data values is out of range   ");
const QString OutOfRangeAndDifferent =
    QStringLiteral("All data is read from target\r\n\r\nBut some data values is out of range   \r\n\r\n"
                   "And some data is different from\r\nanother saved Project with\r\nthe same Desciption");
const QString Blank = QStringLiteral("The Target setup data is blank   \r\n");
const QString WrittenOk = QStringLiteral("All data is written to target   \r\n");
const QString Unsupported = QStringLiteral("Targets software version\r\nis not supported\r\n");

ImageWords Project(const char* description)
{
    ImageWords image = DefaultImage();
    SetDescription(image, description);
    return image;
}

// A saved project whose words without a setting (20 to 95, but for the
// calibration words) all differ, so that words of another block, or none,
// show.
ImageWords Patterned(const char* description)
{
    ImageWords image = Project(description);
    for (int i = 20; i < 96; ++i)
        if (i != 30 && i != 31)
            image[size_t(i)] = uint16_t(0x1000 + i * 0x0101);
    return image;
}

// A window on the simulated unit whose program folder holds these saved
// projects.
class Bench : public LinkBench
{
  public:
    explicit Bench(Zqt52::Options options = {}, const QList<QPair<QString, ImageWords>>& projects = {},
                   UnitLine where = UnitLine::InProcess)
        : LinkBench(std::move(options), ProjectFiles(projects), where)
    {
    }
    QStringList Boxes() const { return Folder.Dialogs->Texts(); }
    bool LastBoxIsError() const { return Folder.Dialogs->Boxes.last().Kind == IDialogs::Kind::Error; }
    // The block requests the unit saw, without the identification.
    QStringList BlockRequests() const
    {
        QStringList lines = Requests();
        lines.removeIf([](const QString& line) { return line.startsWith('s'); });
        return lines;
    }
};

// Every distinct text a label shows while `action` runs.
QStringList TextsWhile(QLabel* label, const std::function<void()>& action)
{
    QStringList texts;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (texts.isEmpty() || texts.last() != label->text())
            texts << label->text();
    });
    poll.start();
    action();
    poll.stop();
    if (texts.isEmpty() || texts.last() != label->text())
        texts << label->text();
    return texts;
}

} // namespace

Q_DECLARE_METATYPE(Zqt52::Options)

class ReadWriteTest : public QObject
{
    Q_OBJECT

  private slots:
    void readSavedProject();
    void readChangedProject();
    void relativePortsEntry();
    void portsEditedWhileRunning();
    void readUnknownDescription();
    void readOutOfRange();
    void readErasedDevice();
    void erasedWordsAboveTheSettings();
    void readFallsSilentAt0x40();
    void silenceDetails_data();
    void silenceDetails();
    void readRefusesVersion2();
    void readProgress();
    void progressTexts_data();
    void progressTexts();
    void actionTexts_data();
    void actionTexts();
    void failedOpenShowsNoUnit();
    void writeRefusesInvalidSettings();
    void writeVerifiesClean();
    void writeFallsSilent_data();
    void writeFallsSilent();
    void verifyFindsChangedWord();
    void portVanishes_data();
    void portVanishes();
    void portErrorEndsTheTransferAtOnce_data();
    void portErrorEndsTheTransferAtOnce();
    void linesDuringPauses_data();
    void linesDuringPauses();
    void onlyWord19Erased();
    void portClosedBehindEveryBox_data();
    void portClosedBehindEveryBox();
};

void ReadWriteTest::readSavedProject()
{
    Zqt52::Options options;
    Bench bench(options, {{"0001.DHX", Project("Plant A")}, {"0002.DHX", Project("Plant B")}});
    bench.SetMemory(Project("Plant B"));
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(bench.Boxes(), QStringList{ReadOk});
    QVERIFY(!bench.LastBoxIsError());
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->mode(), DescriptionComboBox::ListMode);
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->currentText(), QStringLiteral("Plant B"));
    QCOMPARE(WindowProbe::CurrentProjectFile(w), QStringLiteral("0002.DHX"));
    QCOMPARE(w.windowTitle(), QStringLiteral("0002.DHX - MVQ40 Setup - 1.20"));
    QCOMPARE(WindowProbe::ScreenState(w), ScreenState::ViewProject);
    QCOMPARE(WindowProbe::TargetActivity(w), TargetActivity::TargetIdle);
    QVERIFY(!WindowProbe::Link(w).IsOpen());
    QCOMPARE(WindowProbe::Form(w)->NotebookStatus->currentWidget(), WindowProbe::Form(w)->Status);
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtTarget->text(), QStringLiteral("ZQT52"));
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtSoft->text(), QStringLiteral("1"));
}

// A [Ports] entry with a relative path stands for the device it names
// from the INI file's folder, wherever the program was started from; the
// port list's tooltip names that device.
void ReadWriteTest::relativePortsEntry()
{
    Bench bench({}, {{"0001.DHX", Project("Plant A")}}, UnitLine::Pty);
    bench.SetMemory(Project("Plant A"));
    const QString folder = bench.Folder.Dir();
    QVERIFY(QDir(folder).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(QString::fromUtf8(bench.Device()), folder + QStringLiteral("sub/unit")));
    bench.Window.reset();
    bench.Folder.WriteIni("[Ports]\r\nCOM3=sub/unit\r\n[Setup]\r\nCommPort=COM3\r\n");
    bench.Window = bench.Folder.Open();
    bench.Folder.Dialogs->Boxes.clear();
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
    TMVQ40Setup& w = bench.W();
    QCOMPARE(WindowProbe::Form(w)->CmbBoxPort->toolTip(), folder + QStringLiteral("sub/unit"));
    WindowProbe::ButtonReadClick(w);
    QDir::setCurrent(before);
    QCOMPARE(bench.Boxes(), QStringList{ReadOk});
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->currentText(), QStringLiteral("Plant A"));
}

// The user edits [Ports] while the program runs: the next Read goes through
// the new mapping and the open port list names the new device. A file that
// cannot be read meanwhile (a FIFO in its place) leaves the mapping last
// read; none of it touches what the start-up took from the file.
void ReadWriteTest::portsEditedWhileRunning()
{
    Bench bench({}, {{"0001.DHX", Project("Plant A")}}, UnitLine::Pty);
    bench.SetMemory(Project("Plant A"));
    const QString folder = bench.Folder.Dir();
    const QByteArray unit = bench.Device();
    bench.Window.reset();
    bench.Folder.WriteIni("[Ports]\r\nCOM3=" + QFile::encodeName(folder) + "absent\r\n[Setup]\r\nCommPort=COM3\r\n");
    bench.Window = bench.Folder.Open();
    bench.Folder.Dialogs->Boxes.clear();
    TMVQ40Setup& w = bench.W();
    QComboBox* list = WindowProbe::Form(w)->CmbBoxPort;
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(bench.Boxes(), QStringList{QStringLiteral("Can't find COM3 port")});
    bench.Folder.Dialogs->Boxes.clear();

    bench.Folder.WriteIni("[Ports]\r\nCOM3=" + unit + "\r\n[Setup]\r\nCommPort=COM3\r\n[Trace]\r\nEnabled=1\r\n");
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(bench.Boxes(), QStringList{ReadOk});
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->currentText(), QStringLiteral("Plant A"));
    QCOMPARE(list->toolTip(), QString::fromUtf8(unit));
    // The open list names the device of the mapping as it is now.
    bench.Folder.WriteIni("[Ports]\r\nCOM3=" + QFile::encodeName(folder) + "absent\r\n");
    list->showPopup();
    QTRY_COMPARE_WITH_TIMEOUT(list->itemData(2, Qt::ToolTipRole).toString(),
                              folder + QStringLiteral("absent (not present)"), 5000);
    list->hidePopup();
    bench.Folder.WriteIni("[Ports]\r\nCOM3=" + unit + "\r\n[Setup]\r\nCommPort=COM3\r\n[Trace]\r\nEnabled=1\r\n");
    list->showPopup();
    QTRY_COMPARE_WITH_TIMEOUT(list->itemData(2, Qt::ToolTipRole).toString(),
                              QString::fromUtf8(unit) + QStringLiteral(" (present)"), 5000);
    list->hidePopup();
    // The trace is the start-up's choice.
    QVERIFY(!QFile::exists(WindowProbe::LineTracePath(w)));
    bench.Folder.Dialogs->Boxes.clear();

    const QString ini = bench.Folder.Ini();
    QVERIFY(QFile::remove(ini));
    QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(bench.Boxes(), QStringList{ReadOk});
    QVERIFY(QFileInfo(ini).isFile() == false);
}

void ReadWriteTest::readChangedProject()
{
    Bench bench({}, {{"0001.DHX", Project("Plant A")}});
    ImageWords device = Project("Plant A");
    device[4] = 5; // Min. limit "-5 %"
    bench.SetMemory(device);
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(bench.Boxes(), QStringList{Different});
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->mode(), DescriptionComboBox::EntryMode);
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->currentText(), QStringLiteral("Plant A"));
    QVERIFY(WindowProbe::CurrentProjectFile(w).isEmpty());
    QCOMPARE(w.windowTitle(), WindowProbe::BaseTitle(w));
    QCOMPARE(WindowProbe::ScreenState(w), ScreenState::NewProject);
    QCOMPARE(WindowProbe::SavedDescription(w), QStringLiteral("Plant A"));
    QCOMPARE(WindowProbe::Form(w)->CmbBoxVoltMin->currentText(), QStringLiteral("-5 %"));
    QCOMPARE(WindowProbe::SetupImage(w)[4], uint16_t(5));
}

void ReadWriteTest::readUnknownDescription()
{
    Bench bench({}, {{"0001.DHX", Project("Plant A")}});
    bench.SetMemory(Project("Substation 7"));
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(bench.Boxes(), QStringList{ReadOk});
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->mode(), DescriptionComboBox::EntryMode);
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->currentText(), QStringLiteral("Substation 7"));
    QCOMPARE(WindowProbe::ScreenState(w), ScreenState::NewProject);
    QVERIFY(WindowProbe::CurrentProjectFile(w).isEmpty());
}

void ReadWriteTest::readOutOfRange()
{
    // Alone: the device's description is not saved.
    {
        Bench bench({}, {{"0001.DHX", Project("Plant A")}});
        ImageWords device = Project("Other");
        device[14] = 1500; // no Hold choice
        bench.SetMemory(device);
        WindowProbe::ButtonReadClick(bench.W());
        QCOMPARE(bench.Boxes(), QStringList{OutOfRange});
        QCOMPARE(WindowProbe::ScreenState(bench.W()), ScreenState::NewProject);
        QCOMPARE(WindowProbe::Form(bench.W())->CmbBoxRel1TimeHold->currentIndex(), -1);
        QCOMPARE(WindowProbe::SetupImage(bench.W())[14], uint16_t(1500));
    }
    // With a difference from the saved project of the same description.
    {
        Bench bench({}, {{"0001.DHX", Project("Plant A")}});
        ImageWords device = Project("Plant A");
        device[14] = 1500;
        bench.SetMemory(device);
        WindowProbe::ButtonReadClick(bench.W());
        QCOMPARE(bench.Boxes(), QStringList{OutOfRangeAndDifferent});
        QCOMPARE(WindowProbe::ScreenState(bench.W()), ScreenState::NewProject);
    }
    // The saved project of its description, unchanged, holds the value out
    // of range too: shown as that project while the box is open, a new
    // project once it is closed.
    {
        ImageWords saved = Project("Plant A");
        saved[14] = 1500;
        Bench bench({}, {{"0001.DHX", saved}});
        bench.SetMemory(saved);
        ScreenState duringBox = ScreenState::Exiting;
        bench.Folder.Dialogs->Shown = [&](const RecordedBox&) { duringBox = WindowProbe::ScreenState(bench.W()); };
        WindowProbe::ButtonReadClick(bench.W());
        QCOMPARE(bench.Boxes(), QStringList{OutOfRange});
        QCOMPARE(duringBox, ScreenState::ViewProject);
        QCOMPARE(WindowProbe::ScreenState(bench.W()), ScreenState::NewProject);
    }
}

void ReadWriteTest::readErasedDevice()
{
    ImageWords erased;
    erased.fill(ErasedWord);
    // Projects saved: the project shown before comes back.
    {
        Bench bench({}, {{"0001.DHX", Project("Plant A")}, {"0002.DHX", Project("Plant B")}});
        TMVQ40Setup& w = bench.W();
        WindowProbe::Form(w)->CmbBoxDescription->setCurrentIndex(1);
        WindowProbe::CmbBoxDescriptionChange(w);
        bench.SetMemory(erased);
        WindowProbe::ButtonReadClick(w);
        QCOMPARE(bench.Boxes(), QStringList{Blank});
        QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->mode(), DescriptionComboBox::ListMode);
        QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->currentText(), QStringLiteral("Plant B"));
        QCOMPARE(WindowProbe::ScreenState(w), ScreenState::ViewProject);
        QCOMPARE(WindowProbe::SetupImage(w), Project("Plant B"));
        QCOMPARE(WindowProbe::Form(w)->CmbBoxVoltNom->currentText(), QStringLiteral("400 VAC"));
    }
    // No project saved: the erased data stays, every list without a choice.
    {
        Bench bench;
        bench.SetMemory(erased);
        TMVQ40Setup& w = bench.W();
        WindowProbe::ButtonReadClick(w);
        QCOMPARE(bench.Boxes(), QStringList{Blank});
        // The setting rules that end every Read re-encode the relay words
        // (condition boxes off) and the calibration word; the rest stays
        // erased.
        for (int i = 0; i < ImageSize; ++i)
            if (i != 12 && i != 16 && i != 31)
                QCOMPARE(WindowProbe::SetupImage(w)[size_t(i)], ErasedWord);
        QCOMPARE(WindowProbe::SetupImage(w)[12], uint16_t(0xC03F));
        QCOMPARE(WindowProbe::Form(w)->CmbBoxVoltNom->currentIndex(), -1);
        QCOMPARE(WindowProbe::Form(w)->CmbBoxRel2TimeStart->currentIndex(), -1);
        QVERIFY(WindowProbe::SettingsInvalid(w));
    }
}

void ReadWriteTest::erasedWordsAboveTheSettings()
{
    Bench bench;
    ImageWords device = Project("Plant A");
    device[20] = ErasedWord;
    device[45] = 0x1234;
    bench.SetMemory(device);
    WindowProbe::ButtonReadClick(bench.W());
    QCOMPARE(bench.Boxes(), QStringList{ReadOk});
    QCOMPARE(WindowProbe::SetupImage(bench.W())[20], ErasedWord);
    QCOMPARE(WindowProbe::SetupImage(bench.W())[45], uint16_t(0x1234));
}

void ReadWriteTest::readFallsSilentAt0x40()
{
    Zqt52::Options options;
    options.SilentReadFrom = 0x40;
    Bench bench(options, {{"0001.DHX", Project("Plant A")}});
    ImageWords device = Project("Plant A");
    device[5] = 7;
    bench.SetMemory(device);
    TMVQ40Setup& w = bench.W();
    const QStringList progress =
        TextsWhile(WindowProbe::Form(w)->LabelStatTxtAddress, [&] { WindowProbe::ButtonReadClick(w); });
    QCOMPARE(bench.Boxes(), QStringList{NotPressed});
    QVERIFY2(progress.contains("37%") && !progress.contains("50%"), qPrintable(progress.join(',')));
    // The earlier project is shown again.
    QCOMPARE(WindowProbe::SetupImage(w), Project("Plant A"));
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->currentText(), QStringLiteral("Plant A"));
    QCOMPARE(WindowProbe::ScreenState(w), ScreenState::ViewProject);
    QCOMPARE(WindowProbe::CurrentProjectFile(w), QStringLiteral("0001.DHX"));
    QVERIFY(!WindowProbe::Link(w).IsOpen());
}

// The details of a box that says the unit did not answer name the port and
// its device, how often and over how long the unit was asked, and what to
// check; on a real pseudo-terminal, so that the time is the real one.
void ReadWriteTest::silenceDetails_data()
{
    QTest::addColumn<int>("buttonAfterMs");
    QTest::addColumn<int>("silentFrom");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("askedFor");
    QTest::newRow("no identification") << -1 << -1 << NotPressed << QStringLiteral("its identification");
    QTest::newRow("a block") << 0 << 0x40 << NotPressed << QStringLiteral("a block of the device's data");
}

void ReadWriteTest::silenceDetails()
{
    QFETCH(int, buttonAfterMs);
    QFETCH(int, silentFrom);
    QFETCH(QString, message);
    QFETCH(QString, askedFor);
    Zqt52::Options options;
    options.ButtonAfterMs = buttonAfterMs;
    options.SilentReadFrom = silentFrom;
    Bench bench(options, {{"0001.DHX", Project("Plant A")}}, UnitLine::Pty);
    bench.SetMemory(Project("Plant A"));
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(bench.Boxes(), QStringList{message});
    const QString details = bench.Folder.Dialogs->Boxes[0].Details;
    const QString device = QString::fromUtf8(bench.Device());
    // As often as the unit saw the request it did not answer: the run of
    // that request at the end of what it was sent.
    const QStringList requests = bench.Requests();
    qsizetype asked = 0;
    while (asked < requests.size() && requests[requests.size() - 1 - asked] == requests.last())
        ++asked;
    for (const QString& part :
         {QStringLiteral("COM3 stands for ") + device + QLatin1Char('.'),
          QStringLiteral(" asked %1 times over ").arg(asked),
          QStringLiteral(" seconds for ") + askedFor + QStringLiteral(" and did not answer."),
          QStringLiteral("has power and its cable is plugged in"), QStringLiteral("the target button is pressed"),
          QStringLiteral("no other program holds the port")})
        QVERIFY2(details.contains(part), qPrintable(part + QStringLiteral(" in: ") + details));
    // Each request waits 100 ms for its answer at least.
    const QRegularExpressionMatch over = QRegularExpression(QStringLiteral("over (\\d+\\.\\d) seconds")).match(details);
    QVERIFY2(over.hasMatch() && over.captured(1).toDouble() >= 0.8, qPrintable(details));
}

void ReadWriteTest::readRefusesVersion2()
{
    Zqt52::Options options;
    options.Version = 2;
    Bench bench(options);
    const ImageWords before = WindowProbe::SetupImage(bench.W());
    WindowProbe::ButtonReadClick(bench.W());
    QCOMPARE(bench.Boxes(), QStringList{Unsupported});
    QVERIFY(bench.BlockRequests().isEmpty());
    QCOMPARE(WindowProbe::SetupImage(bench.W()), before);
    QCOMPARE(WindowProbe::Form(bench.W())->LabelStatTxtTarget->text(), QStringLiteral("ZQT52"));
    QCOMPARE(WindowProbe::Form(bench.W())->LabelStatTxtSoft->text(), QStringLiteral("2"));
}

void ReadWriteTest::readProgress()
{
    Bench bench({}, {}, UnitLine::Pty);
    bench.SetMemory(Project("Plant A"));
    TMVQ40Setup& w = bench.W();
    QStringList progress =
        TextsWhile(WindowProbe::Form(w)->LabelStatTxtAddress, [&] { WindowProbe::ButtonReadClick(w); });
    progress.removeAll(QString());
    QCOMPARE(progress, (QStringList{"0%", "12%", "25%", "37%", "50%", "62%", "75%", "87%", "100%"}));
}

void ReadWriteTest::progressTexts_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("text");
    const char* texts[] = {"0%", "12%", "25%", "37%", "50%", "62%", "75%", "87%"};
    for (int i = 0; i < 8; ++i)
        QTest::addRow("%02X", i * 16) << i * 16 << texts[i];
}

void ReadWriteTest::progressTexts()
{
    QFETCH(int, address);
    QFETCH(QString, text);
    TestFolder folder;
    auto w = folder.Open();
    WindowProbe::ShowBlockProgress(*w, QStringLiteral("Verifying"), address);
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtAction->text(), QStringLiteral("Verifying"));
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtAddress->text(), text);
}

void ReadWriteTest::actionTexts_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("Read") << false << QStringList{"Press target button", "Reading"};
    QTest::newRow("Write") << true << QStringList{"Press target button", "Writing", "Verifying"};
}

// The status line's action while a transfer runs: the connect's steps,
// then the word of each pass; on a real pseudo-terminal, in real time.
void ReadWriteTest::actionTexts()
{
    QFETCH(bool, write);
    QFETCH(QStringList, texts);
    // The unit's memory is blank.
    Bench bench({}, {}, UnitLine::Pty);
    TMVQ40Setup& w = bench.W();
    QStringList shown = TextsWhile(WindowProbe::Form(w)->LabelStatTxtAction, [&] {
        if (write)
            WindowProbe::ButtonWriteClick(w);
        else
            WindowProbe::ButtonReadClick(w);
    });
    shown.removeAll(QString());
    QCOMPARE(bench.Boxes(), QStringList{write ? WrittenOk : Blank});
    // In this order, each long enough to be seen ("Opening port", before
    // them, may come and go between two looks).
    shown.removeAll(QStringLiteral("Opening port"));
    QCOMPARE(shown.mid(0, texts.size()), texts);
}

// A Read whose port does not open: no unit and no version shown.
void ReadWriteTest::failedOpenShowsNoUnit()
{
    TestFolder folder;
    folder.WriteIni(PortsIni(QFile::encodeName(folder.Dir()) + "gone"));
    auto w = folder.Open();
    WindowProbe::TargetVersion(*w) = 1;
    WindowProbe::Form(*w)->LabelStatTxtSoft->setText(QStringLiteral("1"));
    WindowProbe::ButtonReadClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{"Can't find COM3 port"});
    QCOMPARE(WindowProbe::TargetVersion(*w), 0);
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtTarget->text(), QStringLiteral("Not found"));
    QCOMPARE(WindowProbe::Form(*w)->LabelStatTxtSoft->text(), QStringLiteral("?"));
}

void ReadWriteTest::writeRefusesInvalidSettings()
{
    Bench bench;
    TMVQ40Setup& w = bench.W();
    WindowProbe::Form(w)->CmbBoxVoltAsym->setCurrentIndex(-1);
    QWidget* page = WindowProbe::Form(w)->NotebookStatus->currentWidget();
    WindowProbe::ButtonWriteClick(w);
    QCOMPARE(bench.Boxes(), QStringList{"Error in settings     \r\n\r\n"});
    QVERIFY(bench.Requests().isEmpty());
    QCOMPARE(WindowProbe::Form(w)->NotebookStatus->currentWidget(), page);
    QCOMPARE(WindowProbe::TargetActivity(w), TargetActivity::TargetIdle);
}

void ReadWriteTest::writeVerifiesClean()
{
    Bench bench;
    TMVQ40Setup& w = bench.W();
    WindowProbe::SetupImage(w)[45] = 0xBEEF;
    WindowProbe::ButtonWriteClick(w);
    QCOMPARE(bench.Boxes(), QStringList{WrittenOk});
    QVERIFY(!bench.LastBoxIsError());
    const QStringList requests = bench.BlockRequests();
    QCOMPARE(requests.size(), 32);
    QVERIFY2(requests.first().startsWith("w000800160001"), qPrintable(requests.first()));
    QCOMPARE(requests.first().size(), 39);
    QVERIFY(requests[16].startsWith("r0008"));
    QCOMPARE(bench.Memory(), WindowProbe::SetupImage(w));
    QCOMPARE(WindowProbe::Form(w)->LabelStatTxtAddress->text(), QStringLiteral("100%"));
    QCOMPARE(WindowProbe::Form(w)->NotebookStatus->currentWidget(), WindowProbe::Form(w)->Status);
    QVERIFY(!WindowProbe::Link(w).IsOpen());
}

void ReadWriteTest::writeFallsSilent_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("message");
    QTest::newRow("first block") << 0x00 << NotPressed;
    QTest::newRow("second block") << 0x08 << Released;
    QTest::newRow("last block") << 0x78 << Released;
}

void ReadWriteTest::writeFallsSilent()
{
    QFETCH(int, from);
    QFETCH(QString, message);
    Zqt52::Options options;
    options.SilentWriteFrom = from;
    Bench bench(options);
    WindowProbe::ButtonWriteClick(bench.W());
    QCOMPARE(bench.Boxes(), QStringList{message});
    for (const QString& request : bench.BlockRequests())
        QVERIFY2(request.startsWith('w'), "no verify after a failed write");
}

void ReadWriteTest::verifyFindsChangedWord()
{
    Zqt52::Options options;
    options.ChangedWords[9] = std::nullopt;
    Bench bench(options);
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonWriteClick(w);
    QCOMPARE(bench.Boxes(), QStringList{"Found 1 errors verifying data in target   \r\n"});
    QCOMPARE(WindowProbe::VerifyErrors(w)[9], uint8_t(1));
    QCOMPARE(std::count(WindowProbe::VerifyErrors(w).begin(), WindowProbe::VerifyErrors(w).end(), 1), 1);
    QCOMPARE(WindowProbe::DataCellMarks(w)[2][1], uint8_t(1)); // word 9: column 2, row 1
    QCOMPARE(WindowProbe::DataCellMarks(w)[3][1], uint8_t(0));

    // The device stores right again: a second Write clears the mark.
    Bench clean;
    WindowProbe::VerifyErrors(clean.W()) = WindowProbe::VerifyErrors(w);
    WindowProbe::ButtonWriteClick(clean.W());
    QCOMPARE(clean.Boxes(), QStringList{WrittenOk});
    QCOMPARE(std::count(WindowProbe::VerifyErrors(clean.W()).begin(), WindowProbe::VerifyErrors(clean.W()).end(), 1),
             0);
    QCOMPARE(WindowProbe::DataCellMarks(clean.W())[2][1], uint8_t(0));
}

void ReadWriteTest::portVanishes_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("message");
    QTest::newRow("read") << false << 6 << NotPressed;
    QTest::newRow("write") << true << 6 << Released;
    QTest::newRow("verify") << true << 22 << Released;
}

// The adapter pulled in the middle of a transfer: the action ends as a
// silent target does, the port is closed, the window usable again and the
// project files untouched.
void ReadWriteTest::portVanishes()
{
    QFETCH(bool, write);
    QFETCH(int, after);
    QFETCH(QString, message);
    Zqt52::Options options;
    options.HangUpAfter = after;
    Bench bench(options, {{"0001.DHX", Project("Plant A")}});
    bench.SetMemory(Project("Plant A"));
    const QByteArray file = TestFolder::ReadFile(bench.Folder.Dir() + "0001.DHX");
    TMVQ40Setup& w = bench.W();
    if (write)
        WindowProbe::ButtonWriteClick(w);
    else
        WindowProbe::ButtonReadClick(w);
    QCOMPARE(bench.Boxes(), QStringList{message});
    QVERIFY(!WindowProbe::Link(w).IsOpen());
    QCOMPARE(WindowProbe::TargetActivity(w), TargetActivity::TargetIdle);
    QVERIFY(WindowProbe::Form(w)->ButtonRead->isEnabled());
    QCOMPARE(TestFolder::ReadFile(bench.Folder.Dir() + "0001.DHX"), file);
    QCOMPARE(WindowProbe::SetupImage(w), Project("Plant A"));
}

void ReadWriteTest::portErrorEndsTheTransferAtOnce_data()
{
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("request"); // the first one the device leaves unanswered
    QTest::addColumn<QString>("message");
    QTest::newRow("read") << "read"
                          << "r2008" << NotPressed;
    QTest::newRow("write") << "write"
                           << "w2008" << Released;
    QTest::newRow("verify") << "verify"
                            << "r2008" << Released;
}

// The adapter pulled while a block's request is on its way: the device
// answers no more and the port reports a resource error (what a write into
// a device that is gone gives). The port is closed on that error, nothing
// more is sent, and the transfer ends within the attempt that was running
// instead of waiting through the block's remaining attempts.
void ReadWriteTest::portErrorEndsTheTransferAtOnce()
{
    QFETCH(QString, pass);
    QFETCH(QString, request);
    QFETCH(QString, message);
    using Clock = std::chrono::steady_clock;
    Zqt52::Options options;
    if (pass == "write")
        options.SilentWriteFrom = 0x20;
    else
        options.SilentReadFrom = 0x20;
    Bench bench(options, {{"0001.DHX", Project("Plant A")}}, UnitLine::Pty);
    TMVQ40Setup& w = bench.W();
    std::optional<Clock::time_point> pulled;
    std::optional<Clock::time_point> boxShown;
    bool openAtBox = true;
    bench.Folder.Dialogs->Shown = [&](const RecordedBox&) {
        boxShown = Clock::now();
        openAtBox = WindowProbe::Link(w).IsOpen();
    };
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (pulled || bench.Requests().filter(QRegularExpression("^" + request)).isEmpty())
            return;
        pulled = Clock::now();
        emit WindowProbe::Link(w).SerialPort()->errorOccurred(QSerialPort::ResourceError);
    });
    watch.start();
    if (pass == "read")
        WindowProbe::ButtonReadClick(w);
    else
        WindowProbe::ButtonWriteClick(w);
    watch.stop();
    QVERIFY(pulled && boxShown);
    QCOMPARE(bench.Boxes(), QStringList{message});
    QVERIFY(!openAtBox);
    QCOMPARE(bench.Requests().filter(QRegularExpression("^" + request)).size(), 1);
    // The attempt running when the port went: the answer timer (200 ms),
    // the reply wait (100, or 200 for the verify) and the pause (25). Each
    // further attempt would add another wait and pause: going on through
    // the block's eight attempts takes seven more. The bound lies halfway,
    // so that a loaded machine's delays do not count as attempts.
    const double waitedMs = std::chrono::duration<double, std::milli>(*boxShown - *pulled).count();
    const double attemptMs = (pass == "verify" ? 200 : 100) + 25;
    QVERIFY2(waitedMs < 200 + 4 * attemptMs,
             qPrintable(QStringLiteral("the transfer ended %1 ms after the port went").arg(waitedMs)));
}

Q_DECLARE_METATYPE(Zqt52::Trailer)

void ReadWriteTest::linesDuringPauses_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<Zqt52::Trailer>("trailer");
    QTest::addColumn<int>("changedWord"); // the device stores it as 0x1234
    using Zqt52::TrailerKind;
    // Behind an accepted reply the block's exchange pauses 25 ms, then the
    // block loop 25 ms more; after the identification Read and Write pause
    // 25 ms before the first block.
    struct Row {
        const char* name;
        TrailerKind kind;
        int delayMs;
        int reply; // -1: every reply
    };
    const Row rows[] = {
        {"lone CR in the exchange's pause", TrailerKind::LoneCr, 8, -1},
        {"lone CR in the loop's pause", TrailerKind::LoneCr, 35, -1},
        {"noise and CR", TrailerKind::NoiseCr, 8, -1},
        {"reply to the next block", TrailerKind::OtherBlock, 8, -1},
        {"reply to the next block, loop's pause", TrailerKind::OtherBlock, 35, -1},
        {"stale answer", TrailerKind::Stale, 20, -1},
        {"noise without CR once", TrailerKind::Noise, 12, 5},
    };
    for (const bool write : {false, true}) {
        for (const Row& row : rows) {
            Zqt52::Trailer trailer;
            trailer.Kind = row.kind;
            trailer.DelayMs = row.delayMs;
            trailer.Reply = row.reply;
            QTest::addRow("%s: %s", write ? "write" : "read", row.name) << write << trailer << -1;
        }
    }
    Zqt52::Trailer cr;
    QTest::addRow("verify: a stored word differs, lone CR behind every reply") << true << cr << 40;
}

// Lines that arrive in the pauses after a reply was accepted: the words of
// the block are those of the line that was checked, whatever comes later.
void ReadWriteTest::linesDuringPauses()
{
    QFETCH(bool, write);
    QFETCH(Zqt52::Trailer, trailer);
    QFETCH(int, changedWord);
    Zqt52::Options options;
    options.Trailers = {trailer};
    if (changedWord >= 0)
        options.ChangedWords[changedWord] = 0x1234;
    const ImageWords device = Patterned("Plant A");
    Bench bench(options, {{"0001.DHX", device}});
    TMVQ40Setup& w = bench.W();
    if (!write) {
        bench.SetMemory(device);
        WindowProbe::ButtonReadClick(w);
        QCOMPARE(bench.Boxes(), QStringList{ReadOk});
        QCOMPARE(WindowProbe::SetupImage(w), device);
        QCOMPARE(WindowProbe::ScreenState(w), ScreenState::ViewProject);
        return;
    }
    QCOMPARE(WindowProbe::SetupImage(w), device);
    WindowProbe::ButtonWriteClick(w);
    if (changedWord < 0) {
        QCOMPARE(bench.Boxes(), QStringList{WrittenOk});
        QCOMPARE(bench.Memory(), device);
        QCOMPARE(std::count(WindowProbe::VerifyErrors(w).begin(), WindowProbe::VerifyErrors(w).end(), 1), 0);
    } else {
        QCOMPARE(bench.Boxes(), QStringList{"Found 1 errors verifying data in target   \r\n"});
        QCOMPARE(std::count(WindowProbe::VerifyErrors(w).begin(), WindowProbe::VerifyErrors(w).end(), 1), 1);
        QCOMPARE(WindowProbe::VerifyErrors(w)[size_t(changedWord)], uint8_t(1));
    }
}

// Words 0 to 19 hold the header and the settings: one of them erased makes
// the device blank, the last of them too.
void ReadWriteTest::onlyWord19Erased()
{
    Bench bench({}, {{"0001.DHX", Project("Plant A")}});
    ImageWords device = Project("Plant B");
    device[19] = ErasedWord;
    bench.SetMemory(device);
    TMVQ40Setup& w = bench.W();
    WindowProbe::ButtonReadClick(w);
    QCOMPARE(bench.Boxes(), QStringList{Blank});
    // The project shown before comes back.
    QCOMPARE(WindowProbe::SetupImage(w), Project("Plant A"));
}

void ReadWriteTest::portClosedBehindEveryBox_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<Zqt52::Options>("options");
    QTest::addColumn<int>("boxes");
    Zqt52::Options o;
    QTest::newRow("read") << false << o << 1;
    QTest::newRow("write") << true << o << 1;
    o.ButtonAfterMs = -1;
    QTest::newRow("read, no target") << false << o << 1;
    QTest::newRow("write, no target") << true << o << 1;
    o = {};
    o.Version = 2;
    QTest::newRow("write, version 2") << true << o << 1;
    o = {};
    o.SilentReadFrom = 0x40;
    QTest::newRow("read falls silent") << false << o << 1;
    QTest::newRow("verify falls silent") << true << o << 1;
    o.ChangedWords[3] = std::nullopt;
    QTest::newRow("verify finds a difference, then falls silent") << true << o << 2;
    o = {};
    o.IdentifyText = "S1601";
    QTest::newRow("unknown unit") << false << o << 1;
}

// Once nothing more is exchanged the port is closed: no message box keeps
// it open while it waits for its OK.
void ReadWriteTest::portClosedBehindEveryBox()
{
    QFETCH(bool, write);
    QFETCH(Zqt52::Options, options);
    QFETCH(int, boxes);
    Bench bench(options, {{"0001.DHX", Project("Plant A")}});
    bench.SetMemory(Project("Plant A"));
    TMVQ40Setup& w = bench.W();
    QList<bool> openAtBox;
    bench.Folder.Dialogs->Shown = [&](const RecordedBox&) {
        openAtBox << (WindowProbe::Link(w).IsOpen() || bench.Line->IsOpen());
    };
    if (write)
        WindowProbe::ButtonWriteClick(w);
    else
        WindowProbe::ButtonReadClick(w);
    QCOMPARE(openAtBox, QList<bool>(boxes, false));
    QVERIFY(!bench.Boxes().isEmpty());
}

QTEST_MAIN(ReadWriteTest)
#include "tst_readwrite.moc"

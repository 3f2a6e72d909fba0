// The History page of the real window, driven by keys and clicks: its
// table and the details of each record against what mvq40-cli's `history`
// and `history N` print for the same history, the device and text
// filters, the refresh after a transfer, the rows read as the view needs
// them, Print against mvq40-cli's print of the same image, Open as project
// against mvq40-cli's diff, the controls as a screen reader finds them,
// and the window without the page ([Setup] History=0).
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <utility>

#include "SimulatedLine.h"
#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "history/History.h"
#include "history/TransferRecords.h"
#include "session/Messages.h"
#include "support/PdfWords.h"
#include "support/ProjectFixture.h"
#include "support/TestWindow.h"
#include "support/WindowProbe.h"
#include "window/history/CompareDialog.h"
#include "window/history/HistoryPage.h"
#include "window/history/RecordDialog.h"

namespace
{

const QString HistoryTab = QStringLiteral("    &History    ");

// A window with its History page whose COM3 is a simulated unit inside the
// process, and a project "Plant A" in its folder.
class Bench
{
  public:
    // realBoxes: the program's own message boxes instead of recorded ones.
    explicit Bench(const QByteArray& iniExtra = {}, bool realBoxes = false)
    {
        TestFolder::WriteFile(Folder.Dir() + QStringLiteral("0001.DHX"),
                              HexFile(ProjectWith(QStringLiteral("Plant A"))));
        Folder.WriteIni("[Ports]\r\nCOM3=" + QByteArray(Zqt52::SimulatedLine::DeviceName) +
                        "\r\n[Setup]\r\nCommPort=COM3\r\n" + iniExtra);
        Environment env = Folder.Env();
        env.HistoryPage = true;
        if (realBoxes)
            env.Dialogs = nullptr;
        env.LinkLine = [this] {
            auto line = std::make_unique<Zqt52::SimulatedLine>();
            line->Engine.Memory = NextMemory;
            Line = line.get();
            return line;
        };
        env.RunPrintDialog = [this](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(PrintedPdf);
            return !PrintedPdf.isEmpty();
        };
        Window = Folder.Open(env);
        Folder.Dialogs->Boxes.clear();
    }
    ~Bench()
    {
        if (Window)
            WindowProbe::ClosePort(*Window);
    }
    TMVQ40Setup& W() { return *Window; }
    Ui::TMVQ40Setup& F() { return *WindowProbe::Form(*Window); }
    HistoryPage& Page() { return *F().History; }
    QTableView& Table() { return *Page().Table(); }
    // Reads the device, holding `memory`.
    void Read(const ImageWords& memory)
    {
        NextMemory = memory;
        if (Line)
            Line->Engine.Memory = memory;
        WindowProbe::ButtonReadClick(W());
    }
    QString HistoryFolder() const { return Folder.Dir() + QStringLiteral("history/"); }
    // mvq40-cli on the same INI file; its standard output's lines.
    QStringList Cli(const QStringList& arguments, int* status = nullptr, QString* error = nullptr) const
    {
        QProcess process;
        process.setWorkingDirectory(Folder.Dir());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), Folder.Dir() + QStringLiteral("data"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MVQ40_CLI), QStringList{QStringLiteral("--ini"), Folder.Ini()} + arguments);
        process.waitForFinished(30000);
        if (status)
            *status = process.exitCode();
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    // Opens the page as the user does: Alt+H.
    void OpenPage()
    {
        Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Window.get()));
        QTest::keyClick(Window.get(), Qt::Key_H, Qt::AltModifier);
        QCOMPARE(F().NotebookMain->currentWidget(), static_cast<QWidget*>(F().History));
    }
    // The table's rows as `history` lists them.
    QStringList Rows()
    {
        QStringList rows;
        QAbstractItemModel& model = *Table().model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const auto cell = [&](int column) { return model.index(row, column).data().toString(); };
            QString line =
                QStringLiteral("%1  %2  %3  %4  %5  \"%6\"")
                    .arg(model.headerData(row, Qt::Vertical).toString(), cell(0), cell(1), cell(2), cell(4), cell(3));
            if (!cell(5).isEmpty())
                line += QStringLiteral("  ") + cell(5);
            rows << line;
        }
        return rows;
    }
    void ClickRow(int row)
    {
        const QRect at = Table().visualRect(Table().model()->index(row, 1));
        QTest::mouseClick(Table().viewport(), Qt::LeftButton, {}, at.center());
    }
    QPushButton* Button(const char* name) { return Page().findChild<QPushButton*>(QString::fromLatin1(name)); }

    TestFolder Folder;
    Zqt52::SimulatedLine* Line = nullptr;
    ImageWords NextMemory = DefaultImage();
    QString PrintedPdf;
    std::unique_ptr<TMVQ40Setup> Window;
};

// Reads, a write of what was read, and another read on COM3; then a read
// on another port and device, as another program on this folder left it.
void MakeRecords(Bench& bench)
{
    bench.Read(ProjectWith(QStringLiteral("Plant A"), 10));
    WindowProbe::ButtonWriteClick(bench.W());
    bench.Read(ProjectWith(QStringLiteral("Plant C"), 5));
    History::Log other(bench.HistoryFolder());
    History::Transfer transfer;
    transfer.Program = QStringLiteral("mvq40-cli");
    transfer.Version = QStringLiteral("1.20");
    transfer.Port = QStringLiteral("COM7");
    transfer.Device = QStringLiteral("/dev/ttyOTHER7");
    transfer.Operation = QStringLiteral("read");
    transfer.Outcome = QStringLiteral("read");
    transfer.Image = ProjectWith(QStringLiteral("Other plant"));
    QCOMPARE(other.Append(transfer).Status, History::AppendStatus::Appended);
    bench.Folder.Dialogs->Boxes.clear();
}

// The text of pages `first` to `last` of a PDF (0: to its end).
QString PdfText(const QString& pdf, int first, int last = 0)
{
    QStringList arguments{QStringLiteral("-f"), QString::number(first)};
    if (last > 0)
        arguments << QStringLiteral("-l") << QString::number(last);
    QProcess process;
    process.start(QStringLiteral("pdftotext"), arguments << pdf << QStringLiteral("-"));
    process.waitForFinished(30000);
    // Ligatures ("ﬀ") as the letters they stand for.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Runs `step` on the modal widget of type T once it is open.
template <typename T> void WhenOpen(const std::function<void(T*)>& step)
{
    QTimer::singleShot(0, [step] {
        T* widget = nullptr;
        QTRY_VERIFY((widget = qobject_cast<T*>(QApplication::activeModalWidget())) != nullptr);
        step(widget);
    });
}

// MakeRecords, then the page opened; false when that failed.
bool WithRecordsOpen(Bench& bench)
{
    MakeRecords(bench);
    if (!QTest::currentTestFailed())
        bench.OpenPage();
    return !QTest::currentTestFailed();
}

// The words of a PDF above its footer line.
QStringList BodyWords(const QString& pdf)
{
    const QList<PdfWord> footer = FooterWords(pdf);
    QStringList words;
    for (const PdfWord& word : PdfWords(pdf))
        if (footer.isEmpty() || word.YMin < footer.first().YMin - 1)
            words << word.Text;
    return words;
}

} // namespace

class HistoryPageTest : public QObject
{
    Q_OBJECT
  private slots:
    void tableAndDetailsAsTheCommandLine();
    void filters_data();
    void filters();
    void refreshedAfterTransfer();
    void notReadWhileATransferRuns();
    void rowsReadAsTheViewNeedsThem();
    void printAsTheCommandLine();
    void openAsProject();
    void recordAsTheCommandLine();
    void compareAsTheCommandLine();
    void recordOfAMissingImage();
    void readersFindEveryControl();
    void enterIsAnOrdinaryKey();
    void damagedHistory();
    void historyOff_data();
    void historyOff();
    void readBeforeWriteAsks_data();
    void readBeforeWriteAsks();
    void readBeforeWriteWithoutQuestion_data();
    void readBeforeWriteWithoutQuestion();
    void readBeforeWriteThatFails();
    void readBeforeWriteOfAnUnsavedProject();
    void readBeforeWriteOfManyChanges();
    void readBeforeWriteClosed_data();
    void readBeforeWriteClosed();
    void readBeforeWriteAsTheUserSeesIt_data();
    void readBeforeWriteAsTheUserSeesIt();
    void readBoxTellsThePage_data();
    void readBoxTellsThePage();
    void readBeforeWriteKeptInTheIni_data();
    void readBeforeWriteKeptInTheIni();
};

void HistoryPageTest::tableAndDetailsAsTheCommandLine()
{
    Bench bench;
    if (!WithRecordsOpen(bench))
        return;
    const QStringList listed = bench.Cli({QStringLiteral("history"), QStringLiteral("all")});
    QCOMPARE(listed.size(), 5);
    QCOMPARE(bench.Rows(), listed);
    // The newest is selected; each row clicked shows what `history N` shows.
    for (int row = 0; row < listed.size(); ++row) {
        bench.ClickRow(row);
        const QString number = listed[row].section(u' ', 0, 0);
        QCOMPARE(bench.Page().Details()->toPlainText().split(u'\n'), bench.Cli({QStringLiteral("history"), number}));
    }
    // The details are selectable and copyable, not editable.
    QPlainTextEdit* details = bench.Page().Details();
    QVERIFY(details->isReadOnly());
    QVERIFY(details->textInteractionFlags() & Qt::TextSelectableByKeyboard);
}

void HistoryPageTest::filters_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("kept"); // what every cli line kept holds
    QTest::newRow("this port's device") << 0 << QString() << QString::fromLatin1(Zqt52::SimulatedLine::DeviceName);
    QTest::newRow("text, any case") << 1 << QStringLiteral("plant c") << QStringLiteral("Plant C");
    QTest::newRow("text and device") << 0 << QStringLiteral("WRITE") << QStringLiteral("write");
    QTest::newRow("other device's text") << 0 << QStringLiteral("Other plant") << QStringLiteral("no such line");
}

void HistoryPageTest::filters()
{
    QFETCH(int, scope);
    QFETCH(QString, filter);
    QFETCH(QString, kept);
    Bench bench;
    if (!WithRecordsOpen(bench))
        return;
    QComboBox* scopeBox = bench.Page().findChild<QComboBox*>(QStringLiteral("CmbBoxHistoryScope"));
    QLineEdit* filterEdit = bench.Page().findChild<QLineEdit*>(QStringLiteral("EditHistoryFilter"));
    // Chosen by keys, as the user does.
    scopeBox->setFocus();
    QTest::keyClick(scopeBox, scope == 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(scopeBox->currentIndex(), scope);
    filterEdit->setFocus();
    QTest::keyClicks(filterEdit, filter);
    QStringList expected;
    for (const QString& line : bench.Cli({QStringLiteral("history"), QStringLiteral("all")}))
        if (line.contains(kept, Qt::CaseSensitive) &&
            (scope == 1 || line.contains(QString::fromLatin1(Zqt52::SimulatedLine::DeviceName))))
            expected << line;
    QCOMPARE(bench.Rows(), expected);
    if (expected.isEmpty())
        QCOMPARE(bench.Page().Details()->toPlainText(), QStringLiteral("No record matches."));
}

void HistoryPageTest::refreshedAfterTransfer()
{
    Bench bench;
    // The device holds the saved project: the window views it, Read enabled.
    bench.Read(ProjectWith(QStringLiteral("Plant A")));
    QVERIFY(bench.F().ButtonRead->isEnabled());
    bench.OpenPage();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(bench.Rows().size(), 1);
    // A Read of this window (here by its button while the page is shown)
    // is in the table as soon as it has ended, selected when it is the
    // newest and the selection was.
    bench.NextMemory = ProjectWith(QStringLiteral("Plant C"), 5);
    bench.Line->Engine.Memory = bench.NextMemory;
    bench.F().ButtonRead->click();
    const QStringList listed = bench.Cli({QStringLiteral("history"), QStringLiteral("all")});
    QCOMPARE(listed.size(), 2);
    QCOMPARE(bench.Rows(), listed);
    // Another program's record comes in when the page is opened again.
    WindowProbe::ButtonReadClick(bench.W());
    QCOMPARE(bench.Rows().size(), 2);
    QTest::keyClick(bench.Window.get(), Qt::Key_M, Qt::AltModifier);
    bench.OpenPage();
    QCOMPARE(bench.Rows(), bench.Cli({QStringLiteral("history"), QStringLiteral("all")}));
}

// The page opened while a transfer runs reads nothing; the transfer's end
// reads it.
void HistoryPageTest::notReadWhileATransferRuns()
{
    Bench bench;
    MakeRecords(bench);
    WindowProbe::EnterStates(bench.W(), ScreenState::ViewProject, TargetActivity::TargetReading);
    bench.OpenPage();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(bench.Rows(), QStringList());
    WindowProbe::EnterStates(bench.W(), ScreenState::ViewProject, TargetActivity::TargetIdle);
    bench.Page().TransferEnded();
    QCOMPARE(bench.Rows(), bench.Cli({QStringLiteral("history"), QStringLiteral("all")}));
}

void HistoryPageTest::rowsReadAsTheViewNeedsThem()
{
    Bench bench;
    // A log of many records as the programs write them, a started write
    // among them whose outcome is far newer than a batch of rows.
    QDir().mkpath(bench.HistoryFolder());
    QFile log(bench.HistoryFolder() + QLatin1String(History::LogFileName));
    QVERIFY(log.open(QIODevice::WriteOnly));
    constexpr int Count = 1000;
    for (int number = 1; number <= Count; ++number) {
        History::Record record;
        record.Number = number;
        record.Local = QStringLiteral("2026-12-25T18:%1:00+01:00").arg(number % 60, 2, 10, QLatin1Char('0'));
        record.Port = QStringLiteral("COM3");
        record.Device = QStringLiteral("/dev/ttyUSB0");
        record.Operation = number == 10 || number == Count ? QStringLiteral("write") : QStringLiteral("read");
        record.Id = number == 10 || number == Count ? QStringLiteral("w1") : QStringLiteral("r%1").arg(number);
        record.Outcome = number == 10 ? QStringLiteral("started") : QStringLiteral("read");
        if (number == Count)
            record.Outcome = QStringLiteral("written and verified");
        record.Description = QStringLiteral("Feeder %1").arg(number);
        QVERIFY(log.write(History::RecordLine(record) + '\n') > 0);
    }
    log.close();
    bench.OpenPage();
    if (QTest::currentTestFailed())
        return;
    QAbstractItemModel& model = *bench.Table().model();
    QVERIFY(model.rowCount() < Count);
    QVERIFY(model.canFetchMore({}));
    // Scrolled to the end, again and again, as the user does.
    for (int tries = 0; tries < Count && model.canFetchMore({}); ++tries) {
        bench.Table().setFocus();
        QTest::keyClick(&bench.Table(), Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::processEvents();
    }
    QCOMPARE(model.rowCount(), Count);
    QCOMPARE(bench.Rows(), bench.Cli({QStringLiteral("history"), QStringLiteral("all")}));
}

void HistoryPageTest::printAsTheCommandLine()
{
    Bench bench;
    if (!WithRecordsOpen(bench))
        return;
    // The read of "Plant C": row 1 (the other device's read is newest).
    bench.ClickRow(1);
    QVERIFY(bench.Page().Details()->toPlainText().contains(QStringLiteral("description: Plant C")));
    bench.PrintedPdf = bench.Folder.Dir() + QStringLiteral("printed.pdf");
    QTest::mouseClick(bench.Button("ButtonHistoryPrint"), Qt::LeftButton);
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList());
    QVERIFY(QFileInfo::exists(bench.PrintedPdf));
    // The same image printed by the command line, from the history's file.
    const std::vector<History::Record> records = History::ReadRecords(bench.HistoryFolder()).All;
    const QString image = bench.HistoryFolder() + records[3].Image;
    int status = -1;
    bench.Cli({QStringLiteral("print"), image, QStringLiteral("-o"), bench.Folder.Dir() + QStringLiteral("cli.pdf")},
              &status);
    QCOMPARE(status, 0);
    const QStringList printed = BodyWords(bench.PrintedPdf);
    QVERIFY(printed.contains(QStringLiteral("Plant")));
    QCOMPARE(printed, BodyWords(bench.Folder.Dir() + QStringLiteral("cli.pdf")));
    // A record without an image has nothing to print.
    QVERIFY(bench.Button("ButtonHistoryPrint")->isEnabled());
}

void HistoryPageTest::openAsProject()
{
    Bench bench;
    if (!WithRecordsOpen(bench))
        return;
    bench.ClickRow(0); // the other device's "Other plant"
    // Back to the saved project first, so that a project is on view.
    QTest::keyClick(bench.Window.get(), Qt::Key_M, Qt::AltModifier);
    WindowProbe::ButtonProjectCancelClick(bench.W());
    QCOMPARE(WindowProbe::ScreenState(bench.W()), ScreenState::ViewProject);
    bench.OpenPage();
    bench.ClickRow(0);
    QTest::mouseClick(bench.Button("ButtonHistoryOpen"), Qt::LeftButton);
    // A new project with the record's settings, on the Master page.
    QCOMPARE(WindowProbe::ScreenState(bench.W()), ScreenState::NewProject);
    QCOMPARE(bench.F().NotebookMain->currentWidget(), static_cast<QWidget*>(bench.F().Master));
    QCOMPARE(bench.F().CmbBoxDescription->currentText(), QStringLiteral("Other plant"));
    QCOMPARE(WindowProbe::CurrentProjectFile(bench.W()), QString());
    QCOMPARE(WindowProbe::SetupImage(bench.W()), ProjectWith(QStringLiteral("Other plant")));
    // Saved, it holds what the record's image holds, as mvq40-cli sees it.
    WindowProbe::ButtonProjectSaveClick(bench.W());
    const QString saved = WindowProbe::CurrentProjectFile(bench.W());
    QVERIFY(!saved.isEmpty());
    const std::vector<History::Record> records = History::ReadRecords(bench.HistoryFolder()).All;
    int status = -1;
    const QStringList diff = bench.Cli(
        {QStringLiteral("diff"), bench.Folder.Dir() + saved, bench.HistoryFolder() + records.back().Image}, &status);
    QCOMPARE(diff, QStringList());
    QCOMPARE(status, 0);
    // Cancel goes back to the project on view before.
    WindowProbe::ButtonProjectCancelClick(bench.W());
    QCOMPARE(WindowProbe::ScreenState(bench.W()), ScreenState::ViewProject);
}

// Record... on the verified write: the engineer's name and notes typed in
// its dialog, saved where the file dialog is told; the PDF's text is that of
// mvq40-cli record for the same write, name and notes.
void HistoryPageTest::recordAsTheCommandLine()
{
    Bench bench;
    if (!WithRecordsOpen(bench))
        return;
    // The rows: the other device's read, the read of Plant C, the write's
    // outcome, its started record, the first read.
    QPushButton* record = bench.Button("ButtonHistoryRecord");
    bench.ClickRow(1);
    QVERIFY(!record->isEnabled());
    bench.ClickRow(3);
    QVERIFY(!record->isEnabled());
    bench.ClickRow(2);
    QVERIFY(record->isEnabled());
    const QString number = bench.Rows()[2].section(u' ', 0, 0);
    const QString saved = bench.Folder.Dir() + QStringLiteral("window.pdf");
    QString proposed;
    WhenOpen<RecordDialog>([&](RecordDialog* dialog) {
        QTest::keyClicks(dialog->findChild<QWidget*>(QStringLiteral("EditRecordBy")), QStringLiteral("A. Engineer"));
        QTest::keyClicks(dialog->findChild<QWidget*>(QStringLiteral("MemoRecordNotes")),
                         QStringLiteral("Relay 2 checked"));
        WhenOpen<QFileDialog>([&](QFileDialog* files) {
            proposed = files->selectedFiles().value(0);
            files->selectFile(saved);
            QMetaObject::invokeMethod(files, "accept");
        });
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ButtonRecordSave")), Qt::LeftButton);
    });
    QTest::mouseClick(record, Qt::LeftButton);
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList());
    // Offered beside the program folder, named after the write.
    QDir parent(bench.Folder.Dir());
    parent.cdUp();
    const History::Record write = History::ReadRecords(bench.HistoryFolder()).All[2];
    QCOMPARE(proposed, parent.filePath(QStringLiteral("Plant A %1.pdf").arg(write.Local.left(10))));
    QVERIFY(QFileInfo::exists(saved));
    int status = -1;
    const QString cli = bench.Folder.Dir() + QStringLiteral("cli.pdf");
    bench.Cli({QStringLiteral("record"), QStringLiteral("--as-left"), number, QStringLiteral("--by"),
               QStringLiteral("A. Engineer"), QStringLiteral("--note"), QStringLiteral("Relay 2 checked"),
               QStringLiteral("-o"), cli},
              &status);
    QCOMPARE(status, 0);
    const QString pages = PdfText(saved, 2);
    QVERIFY(pages.contains(QStringLiteral("A. Engineer")));
    QVERIFY(pages.contains(QStringLiteral("Relay 2 checked")));
    QCOMPARE(pages, PdfText(cli, 2));
    QCOMPARE(BodyWords(saved), BodyWords(cli));
}

// Compare... on the read of Plant C: against the project file and against
// the first read, each as mvq40-cli diff says it for the same files, the
// sources named as the Read boxes name them; printed, the lines are on the
// page.
void HistoryPageTest::compareAsTheCommandLine()
{
    Bench bench;
    if (!WithRecordsOpen(bench))
        return;
    bench.ClickRow(1);
    const std::vector<History::Record> records = History::ReadRecords(bench.HistoryFolder()).All;
    const History::Record& plantC = records[3];
    const History::Record& firstRead = records[0];
    const QString project = bench.Folder.Dir() + QStringLiteral("0001.DHX");
    const auto cliDiff = [&](const QString& with, const QString& source) {
        const QString image = bench.HistoryFolder() + plantC.Image;
        int status = -1;
        QStringList lines = bench.Cli({QStringLiteral("diff"), image, with}, &status);
        for (QString& line : lines)
            line.replace(QStringLiteral("(%1)").arg(image), QStringLiteral("(record 4)"))
                .replace(QStringLiteral("(%1)").arg(with), QStringLiteral("(%1)").arg(source));
        return lines;
    };
    QStringList againstProject, againstRecord;
    bench.PrintedPdf = bench.Folder.Dir() + QStringLiteral("compare.pdf");
    WhenOpen<CompareDialog>([&](CompareDialog* dialog) {
        auto* with = dialog->findChild<QComboBox*>(QStringLiteral("CmbBoxCompareWith"));
        QCOMPARE(with->itemText(0), QStringLiteral("project 0001.DHX"));
        againstProject = dialog->Lines();
        with->setFocus();
        // The records after the project file: newest first, the first read
        // last.
        QTest::keyClick(with, Qt::Key_End);
        QVERIFY(with->currentText().startsWith(QStringLiteral("record %1 ").arg(firstRead.Number)));
        againstRecord = dialog->Lines();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("ButtonComparePrint")), Qt::LeftButton);
        dialog->accept();
    });
    QTest::mouseClick(bench.Button("ButtonHistoryCompare"), Qt::LeftButton);
    QVERIFY(againstProject.size() > 1);
    QCOMPARE(againstProject.mid(1), cliDiff(project, QStringLiteral("project 0001.DHX")));
    QCOMPARE(againstRecord.mid(1), cliDiff(bench.HistoryFolder() + firstRead.Image, QStringLiteral("record 1")));
    QCOMPARE(againstProject.first(),
             QStringLiteral("record 4 against project 0001.DHX: %1 setting(s) differ.").arg(againstProject.size() - 1));
    const QString printed = PdfText(bench.PrintedPdf, 1).simplified();
    for (const QString& line : againstRecord)
        QVERIFY2(printed.contains(line.simplified()), qPrintable(line));
}

// The image a verified write kept is gone: Record... says why in a box, as
// mvq40-cli record says it, and asks for no name.
void HistoryPageTest::recordOfAMissingImage()
{
    Bench bench;
    if (!WithRecordsOpen(bench))
        return;
    const History::Record write = History::ReadRecords(bench.HistoryFolder()).All[2];
    QVERIFY(QFile::remove(bench.HistoryFolder() + write.Image));
    bench.ClickRow(2);
    QTest::mouseClick(bench.Button("ButtonHistoryRecord"), Qt::LeftButton);
    QCOMPARE(bench.Folder.Dialogs->Boxes.size(), 1);
    QCOMPARE(bench.Folder.Dialogs->Boxes[0].Text,
             QStringLiteral("The commissioning record of record %1 cannot be made   \r\n").arg(write.Number));
    QString error;
    int status = -1;
    bench.Cli({QStringLiteral("record"), QStringLiteral("--as-left"), QString::number(write.Number),
               QStringLiteral("-o"), bench.Folder.Dir() + QStringLiteral("cli.pdf")},
              &status, &error);
    QVERIFY(status != 0);
    QCOMPARE(error.trimmed(), QStringLiteral("mvq40-cli: ") + bench.Folder.Dialogs->Boxes[0].Details);
}

void HistoryPageTest::readersFindEveryControl()
{
    Bench bench;
    if (!WithRecordsOpen(bench))
        return;
    const struct {
        const char* Control;
        QAccessible::Role Role;
        const char* Name;
        const char* Label;
    } expected[] = {
        // A list is named by the value it shows, as the window's others.
        {"CmbBoxHistoryScope", QAccessible::ComboBox, "All records", "LabelHistoryScope"},
        {"EditHistoryFilter", QAccessible::EditableText, "Filter", "LabelHistoryFilter"},
        {"GridHistory", QAccessible::Table, "Records", "LabelHistoryRecords"},
        {"MemoHistoryDetails", QAccessible::EditableText, "Details", "LabelHistoryDetails"},
        {"ButtonHistoryPrint", QAccessible::Button, "Print", nullptr},
        {"ButtonHistoryOpen", QAccessible::Button, "Open as project", nullptr},
        {"ButtonHistoryRecord", QAccessible::Button, "Record", nullptr},
        {"ButtonHistoryCompare", QAccessible::Button, "Compare", nullptr},
        {"CheckBoxReadBeforeWrite", QAccessible::CheckBox, "Read the device before each Write", nullptr},
    };
    for (const auto& control : expected) {
        QWidget* widget = bench.Page().findChild<QWidget*>(QString::fromLatin1(control.Control));
        QVERIFY2(widget, control.Control);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(reader, control.Control);
        QCOMPARE(reader->role(), control.Role);
        QCOMPARE(reader->text(QAccessible::Name), QString::fromLatin1(control.Name));
        if (!control.Label)
            continue;
        // The caption labels the control, and (but for the table, whose
        // interface tells no relations) the control is labelled by it.
        QWidget* caption = bench.Page().findChild<QWidget*>(QString::fromLatin1(control.Label));
        QStringList labelled;
        for (const auto& [other, relation] :
             QAccessible::queryAccessibleInterface(caption)->relations(QAccessible::Labelled))
            labelled << other->object()->objectName();
        QVERIFY2(labelled == QStringList{QString::fromLatin1(control.Control)}, control.Control);
        if (control.Role == QAccessible::Table)
            continue;
        QStringList labels;
        for (const auto& [other, relation] : reader->relations(QAccessible::Label))
            labels << other->object()->objectName();
        QVERIFY2(labels == QStringList{QString::fromLatin1(control.Label)}, control.Control);
    }
    // The table's cells are read with their column's name.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&bench.Table());
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells);
    QCOMPARE(cells->rowCount(), 5);
    QCOMPARE(cells->columnDescription(4), QStringLiteral("Outcome"));
    QCOMPARE(cells->cellAt(1, 3)->text(QAccessible::Name), QStringLiteral("Plant C"));
}

// On the History page Enter stays with the control that has the focus
// (the window's other pages step on to the next setting).
void HistoryPageTest::enterIsAnOrdinaryKey()
{
    Bench bench;
    if (!WithRecordsOpen(bench))
        return;
    for (const char* name : {"EditHistoryFilter", "GridHistory", "MemoHistoryDetails"}) {
        QWidget* control = bench.Page().findChild<QWidget*>(QString::fromLatin1(name));
        control->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), control);
    }
}

// A log with a line that is no record, and a log that cannot be read: the
// records that are there, and a clear word about the rest, as the command
// line gives it.
void HistoryPageTest::damagedHistory()
{
    Bench bench;
    MakeRecords(bench);
    const QString log = bench.HistoryFolder() + QLatin1String(History::LogFileName);
    QByteArray lines = TestFolder::ReadFile(log);
    lines.insert(lines.indexOf('\n') + 1, "{\"number\": 2, \"garbled\n");
    TestFolder::WriteFile(log, lines);
    bench.OpenPage();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(bench.Rows(), bench.Cli({QStringLiteral("history"), QStringLiteral("all")}));
    QCOMPARE(bench.Page().ReadNote()->text(),
             QStringLiteral("1 line(s) of %1 that are not whole records were skipped").arg(log));
    // A folder in the log's place.
    QVERIFY(QFile::remove(log));
    QVERIFY(QDir().mkdir(log));
    QTest::keyClick(bench.Window.get(), Qt::Key_M, Qt::AltModifier);
    bench.OpenPage();
    QCOMPARE(bench.Rows(), QStringList());
    QString error;
    bench.Cli({QStringLiteral("history")}, nullptr, &error);
    const QString reason = bench.Page().Details()->toPlainText();
    QVERIFY(!reason.isEmpty());
    QCOMPARE(error.trimmed(), QStringLiteral("mvq40-cli: ") + reason);
    QCOMPARE(bench.Page().ReadNote()->text(), reason);
}

void HistoryPageTest::historyOff_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("without Debug") << QByteArray();
    QTest::newRow("with Debug") << QByteArray("Debug=1\r\n");
}

// With History=0 the window is the window without the page: the same tabs,
// pages and controls as a window made without it; with the page, its tab
// comes after Relay 2 and before Data.
void HistoryPageTest::historyOff()
{
    QFETCH(QByteArray, ini);
    const auto shape = [](TMVQ40Setup& w) {
        QStringList names;
        const Ui::TMVQ40Setup& f = *WindowProbe::Form(w);
        for (int tab = 0; tab < f.TabSetMain->count(); ++tab)
            names << f.TabSetMain->tabText(tab) + u'=' + f.NotebookMain->widget(tab)->objectName();
        // Every control by its name (the style's own parts have none).
        for (QWidget* child : w.findChildren<QWidget*>())
            if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
                names << child->objectName();
        return names;
    };
    Bench off(ini + "History=0\r\n");
    TestFolder plain;
    plain.WriteIni(ini.isEmpty() ? QByteArray() : "[Setup]\r\n" + ini);
    auto without = plain.Open();
    QCOMPARE(shape(off.W()), shape(*without));
    QVERIFY(!shape(off.W()).contains(QStringLiteral("GridHistory")));

    Bench on(ini);
    const Ui::TMVQ40Setup& f = on.F();
    QCOMPARE(f.TabSetMain->tabText(3), HistoryTab);
    QCOMPARE(f.NotebookMain->widget(3), static_cast<QWidget*>(f.History));
    QCOMPARE(f.TabSetMain->count(), ini.isEmpty() ? 4 : 5);
    if (!ini.isEmpty())
        QCOMPARE(f.NotebookMain->widget(4), static_cast<QWidget*>(f.Data));
    // The page is the size of the others.
    const QSize master = f.Master->size();
    f.TabSetMain->setCurrentIndex(3);
    QCOMPARE(f.History->size(), master);
}

namespace
{

const QString WrittenOk = QStringLiteral("All data is written to target   \r\n");

// The history's records, oldest first.
std::vector<History::Record> RecordsOf(const Bench& bench)
{
    return History::ReadRecords(bench.HistoryFolder()).All;
}

// `history N` of mvq40-cli: the value of field `key`.
QString CliField(const Bench& bench, int number, const QString& key)
{
    for (const QString& line : bench.Cli({QStringLiteral("history"), QString::number(number)}))
        if (line.startsWith(key + QStringLiteral(": ")))
            return line.mid(key.size() + 2);
    return QStringLiteral("(no %1)").arg(key);
}

} // namespace

void HistoryPageTest::readBeforeWriteAsks_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("page");
    QTest::newRow("cancel") << QByteArray("ReadBeforeWrite=1\r\n") << false << true;
    QTest::newRow("yes") << QByteArray("ReadBeforeWrite=1\r\n") << true << true;
    // The option is the INI file's where the page is left out.
    QTest::newRow("without the page, cancel") << QByteArray("ReadBeforeWrite=1\r\nHistory=0\r\n") << false << false;
    QTest::newRow("without the page, yes") << QByteArray("ReadBeforeWrite=1\r\nHistory=0\r\n") << true << false;
}

// The device holds "Plant A" with another minimum voltage than its saved
// project: a Write of the project asks first, naming the device's
// description and the setting it changes; Cancel leaves the device as it
// was, Yes writes, the read before it the as-found of the write.
void HistoryPageTest::readBeforeWriteAsks()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, yes);
    QFETCH(bool, page);
    Bench bench(ini);
    QCOMPARE(bench.F().History != nullptr, page);
    if (page)
        QVERIFY(bench.Page().ReadBeforeWrite()->isChecked());
    const ImageWords device = ProjectWith(QStringLiteral("Plant A"), 10);
    bench.Line->Engine.Memory = device;
    bench.Folder.Dialogs->Answer = yes;
    // While asked, the status line shows the read as whole.
    QString progressWhileAsked;
    bench.Folder.Dialogs->Shown = [&](const RecordedBox& box) {
        if (box.Kind == IDialogs::Kind::Question)
            progressWhileAsked = bench.F().LabelStatTxtAddress->text();
    };
    WindowProbe::ButtonWriteClick(bench.W());

    const QList<RecordedBox>& boxes = bench.Folder.Dialogs->Boxes;
    QVERIFY(!boxes.isEmpty());
    QCOMPARE(boxes[0].Kind, IDialogs::Kind::Question);
    QCOMPARE(progressWhileAsked, QStringLiteral("100%"));
    const QString change = QStringLiteral("Master / Voltage / Min. limit: -10 % (device) -> OFF (project 0001.DHX)");
    QCOMPARE(boxes[0].Text, QStringLiteral("The device holds \"Plant A\",\r\nnot the saved project 0001.DHX.\r\n\r\n"
                                           "The Write changes 1 setting(s):\r\n") +
                                change + QStringLiteral("\r\n\r\nWrite the settings to the device?"));
    QVERIFY2(boxes[0].Details.startsWith(change + QStringLiteral("\n\nThe device does not hold the saved project")),
             qPrintable(boxes[0].Details));

    const std::vector<History::Record> records = RecordsOf(bench);
    QVERIFY(!records.empty());
    QCOMPARE(records[0].Operation, QStringLiteral("read"));
    QCOMPARE(records[0].Sha256, History::Sha256Of(device));
    if (!yes) {
        // Nothing written: the device, the history and the boxes say so.
        QVERIFY(bench.Line->Engine.Memory == device);
        QCOMPARE(int(records.size()), 1);
        QCOMPARE(boxes.size(), 1);
        return;
    }
    QVERIFY(bench.Line->Engine.Memory == ProjectWith(QStringLiteral("Plant A")));
    QCOMPARE(int(records.size()), 3);
    QCOMPARE(records[2].Outcome, QStringLiteral("written and verified"));
    QCOMPARE(records[2].AsFound, records[0].Id);
    // As the command line shows the same history.
    QCOMPARE(CliField(bench, 3, QStringLiteral("asFound")), CliField(bench, 1, QStringLiteral("id")));
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1].Text, WrittenOk);
    QCOMPARE(boxes[1].Details, page ? QStringLiteral("The History page shows the record of this write.") : QString());
}

void HistoryPageTest::readBeforeWriteWithoutQuestion_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<ImageWords>("device");
    // Whether the Write read the device first.
    QTest::addColumn<bool>("read");
    ImageWords erased{};
    erased.fill(0xFFFF);
    const QByteArray on("ReadBeforeWrite=1\r\n");
    QTest::newRow("option off") << QByteArray() << ProjectWith(QStringLiteral("Plant B"), 10) << false;
    QTest::newRow("option off in the file")
        << QByteArray("ReadBeforeWrite=0\r\n") << ProjectWith(QStringLiteral("Plant B"), 10) << false;
    QTest::newRow("blank device") << on << erased << true;
    QTest::newRow("holds the saved project") << on << ProjectWith(QStringLiteral("Plant A")) << true;
}

// A Write that asks nothing: the option off (no read, as ever), a blank
// device, a device that holds the saved project.
void HistoryPageTest::readBeforeWriteWithoutQuestion()
{
    QFETCH(QByteArray, ini);
    QFETCH(ImageWords, device);
    QFETCH(bool, read);
    Bench bench(ini);
    bench.Line->Engine.Memory = device;
    WindowProbe::ButtonWriteClick(bench.W());
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList{WrittenOk});
    QVERIFY(bench.Line->Engine.Memory == ProjectWith(QStringLiteral("Plant A")));
    const std::vector<History::Record> records = RecordsOf(bench);
    QCOMPARE(int(records.size()), read ? 3 : 2);
    QCOMPARE(records[0].Operation, read ? QStringLiteral("read") : QStringLiteral("write"));
    QCOMPARE(records.back().AsFound, read ? records[0].Id : QString());
}

// The read before the Write falls silent: its box is a Read's, and nothing
// is asked or written.
void HistoryPageTest::readBeforeWriteThatFails()
{
    Bench bench("ReadBeforeWrite=1\r\n");
    Zqt52::Options options;
    options.SilentReadFrom = 64;
    bench.Line->Engine = Zqt52::Unit(options);
    const ImageWords device = ProjectWith(QStringLiteral("Plant B"), 10);
    bench.Line->Engine.Memory = device;
    WindowProbe::ButtonWriteClick(bench.W());
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList{Session::Messages::NoResponseNotPressed});
    QVERIFY(bench.Line->Engine.Memory == device);
    const std::vector<History::Record> records = RecordsOf(bench);
    QCOMPARE(int(records.size()), 1);
    QCOMPARE(records[0].Outcome, History::FailedOutcome(Session::Messages::NoResponseNotPressed));
}

// Settings under a description no project is saved under: the question
// says so, and names the window's side of each change.
void HistoryPageTest::readBeforeWriteOfAnUnsavedProject()
{
    Bench bench("ReadBeforeWrite=1\r\n");
    // Read from a device that holds them.
    bench.Read(ProjectWith(QStringLiteral("Plant Z")));
    bench.Line->Engine.Memory = ProjectWith(QStringLiteral("Plant B"));
    bench.Folder.Dialogs->Boxes.clear();
    WindowProbe::ButtonWriteClick(bench.W());
    const QList<RecordedBox>& boxes = bench.Folder.Dialogs->Boxes;
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].Kind, IDialogs::Kind::Question);
    QCOMPARE(boxes[0].Text.section(QStringLiteral("\r\n"), 0, 4),
             QStringLiteral("The device holds \"Plant B\",\r\nand no project is saved under \"Plant Z\".\r\n\r\n"
                            "The Write changes 1 setting(s):\r\n"
                            "Master / Desciption: \"Plant B\" (device) -> \"Plant Z\" (window)"));
    QVERIFY(bench.Line->Engine.Memory == ProjectWith(QStringLiteral("Plant B")));
}

// More changes than the question's text holds: the first of them, how many
// more, and every one in the details.
void HistoryPageTest::readBeforeWriteOfManyChanges()
{
    Bench bench("ReadBeforeWrite=1\r\n");
    ImageWords device = ProjectWith(QStringLiteral("Plant A"));
    for (int word = 1; word < 30; ++word)
        device[size_t(word)] ^= 0x0101;
    bench.Line->Engine.Memory = device;
    WindowProbe::ButtonWriteClick(bench.W());
    const QList<RecordedBox>& boxes = bench.Folder.Dialogs->Boxes;
    QCOMPARE(boxes.size(), 1);
    const QStringList text = boxes[0].Text.split(QStringLiteral("\r\n"));
    const QStringList details = boxes[0].Details.section(QStringLiteral("\n\n"), 0, 0).split(u'\n');
    QVERIFY2(details.size() > 12, qPrintable(boxes[0].Details));
    QCOMPARE(text[3], QStringLiteral("The Write changes %1 setting(s):").arg(details.size()));
    QCOMPARE(text.mid(4, 12), details.mid(0, 12));
    QCOMPARE(text[16], QStringLiteral("and %1 more (see the details)").arg(details.size() - 12));
    QCOMPARE(text.size(), 19);
    for (const QString& line : details)
        QVERIFY2(line.endsWith(QStringLiteral(" (project 0001.DHX)")), qPrintable(line));
}

void HistoryPageTest::readBeforeWriteClosed_data()
{
    QTest::addColumn<bool>("bySignal");
    QTest::addColumn<bool>("whileAsked");
    QTest::newRow("closed during the read") << false << false;
    QTest::newRow("a signal during the read") << true << false;
    QTest::newRow("closed while asked, then Yes") << false << true;
}

// A close asked for during the read before a Write, or while its question
// is open: nothing is written, and the window closes once the Write has
// ended.
void HistoryPageTest::readBeforeWriteClosed()
{
    QFETCH(bool, bySignal);
    QFETCH(bool, whileAsked);
    Bench bench("ReadBeforeWrite=1\r\n");
    bench.W().show();
    QVERIFY(QTest::qWaitForWindowExposed(&bench.W()));
    const ImageWords device = ProjectWith(QStringLiteral("Plant B"), 10);
    bench.Line->Engine.Memory = device;
    const auto close = [&] {
        if (bySignal)
            bench.W().CloseBySignal(SIGTERM);
        else
            bench.W().close();
    };
    bool closed = false;
    if (whileAsked) {
        bench.Folder.Dialogs->Answer = true;
        bench.Folder.Dialogs->Shown = [&](const RecordedBox& box) {
            if (box.Kind == IDialogs::Kind::Question && !std::exchange(closed, true))
                close();
        };
    } else {
        // In the middle of the read: at its fifth block.
        Zqt52::Options options;
        options.Script = [&](std::string_view request) -> std::optional<std::string> {
            if (request.substr(0, 3) == "r20" && !std::exchange(closed, true))
                QTimer::singleShot(0, &bench.W(), close);
            return std::nullopt;
        };
        bench.Line->Engine = Zqt52::Unit(options);
        bench.Line->Engine.Memory = device;
    }
    WindowProbe::ButtonWriteClick(bench.W());
    QVERIFY(closed);
    QVERIFY(bench.Line->Engine.Memory == device);
    const std::vector<History::Record> records = RecordsOf(bench);
    QCOMPARE(int(records.size()), 1);
    QCOMPARE(records[0].Operation, QStringLiteral("read"));
    QCOMPARE(bench.Folder.Dialogs->Texts().size(), whileAsked ? 1 : 0);
    QTRY_VERIFY(!bench.W().isVisible());
}

void HistoryPageTest::readBeforeWriteAsTheUserSeesIt_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Escape") << false;
    QTest::newRow("Yes") << true;
}

// The program's own box: Yes and Cancel, Cancel the default and the
// answer of Escape.
void HistoryPageTest::readBeforeWriteAsTheUserSeesIt()
{
    QFETCH(bool, yes);
    Bench bench("ReadBeforeWrite=1\r\n", true);
    const ImageWords device = ProjectWith(QStringLiteral("Plant A"), 10);
    bench.Line->Engine.Memory = device;
    // Each box as it opens (the Write runs the window's messages before
    // its read already): what the question shows, then the answer.
    QStringList questions;
    QStringList others;
    QTimer watch;
    QPointer<QMessageBox> answered;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answered)
            return;
        answered = box;
        if (box->icon() != QMessageBox::Question) {
            others << box->text();
            box->accept();
            return;
        }
        questions << box->text().section(u'\r', 0, 0)
                  << QString::number(box->standardButtons() == (QMessageBox::Yes | QMessageBox::Cancel))
                  << QString::number(box->defaultButton() == box->button(QMessageBox::Cancel))
                  << box->detailedText().section(u':', 0, 0);
        if (yes)
            box->button(QMessageBox::Yes)->click();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    watch.start(10);
    WindowProbe::ButtonWriteClick(bench.W());
    watch.stop();
    QCOMPARE(questions, (QStringList{QStringLiteral("The device holds \"Plant A\","), QStringLiteral("1"),
                                     QStringLiteral("1"), QStringLiteral("Master / Voltage / Min. limit")}));
    QCOMPARE(others, yes ? QStringList{WrittenOk} : QStringList());
    QVERIFY(bench.Line->Engine.Memory == (yes ? ProjectWith(QStringLiteral("Plant A")) : device));
    QCOMPARE(int(RecordsOf(bench).size()), yes ? 3 : 1);
}

void HistoryPageTest::readBoxTellsThePage_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("page");
    QTest::newRow("with the page") << QByteArray() << true;
    QTest::newRow("without the page") << QByteArray("History=0\r\n") << false;
}

// The box that ends a complete Read says where its record went and, with
// the History page, that the page shows it.
void HistoryPageTest::readBoxTellsThePage()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, page);
    Bench bench(ini);
    bench.Read(ProjectWith(QStringLiteral("Plant A")));
    const QString details = bench.Folder.Dialogs->Boxes.last().Details;
    const std::vector<History::Record> records = RecordsOf(bench);
    QCOMPARE(int(records.size()), 1);
    const QString where =
        QStringLiteral("The record of this read is in %1,\nits image in %2.")
            .arg(bench.HistoryFolder() + QStringLiteral("history.jsonl"), bench.HistoryFolder() + records[0].Image);
    QCOMPARE(details, QStringLiteral("The device holds the saved project 0001.DHX.\n\n") + where +
                          (page ? QStringLiteral("\n\nThe History page shows the record of this read.") : QString()));
}

void HistoryPageTest::readBeforeWriteKeptInTheIni_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("click");
    // The line the file holds after the close; empty: none.
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("off, untouched") << QByteArray() << false << QByteArray();
    QTest::newRow("turned on") << QByteArray() << true << QByteArray("ReadBeforeWrite=1");
    QTest::newRow("on, untouched") << QByteArray("ReadBeforeWrite=1\r\n") << false << QByteArray("ReadBeforeWrite=1");
    QTest::newRow("turned off") << QByteArray("ReadBeforeWrite=1\r\n") << true << QByteArray("ReadBeforeWrite=0");
}

// The check box as the user clicks it, and the INI file after the close.
void HistoryPageTest::readBeforeWriteKeptInTheIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, click);
    QFETCH(QByteArray, line);
    Bench bench(ini);
    QCheckBox* box = bench.Page().ReadBeforeWrite();
    bench.OpenPage();
    if (click) {
        const bool was = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QCOMPARE(box->isChecked(), !was);
    }
    WindowProbe::ButtonExitClick(bench.W());
    QTRY_VERIFY(!bench.W().isVisible());
    const QByteArray file = TestFolder::ReadFile(bench.Folder.Ini());
    QVERIFY2(file.contains("CommPort=COM3"), file.constData());
    if (line.isEmpty())
        QVERIFY2(!file.contains("ReadBeforeWrite"), file.constData());
    else
        QVERIFY2(file.contains(line + "\r\n") && file.count("ReadBeforeWrite") == 1, file.constData());
}

QTEST_MAIN(HistoryPageTest)
#include "tst_historypage.moc"

// The print job through the window's Print button: the dialog's answers,
// the status page and the button, a page printed to PDF and read back,
// errors of the print system; the painter canvas on an image.
#include "io/FilePaths.h"
#include "support/FileSystems.h"
#include "support/ProjectFixture.h"
#include "support/TestWindow.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paint/PainterCanvas.h"
#include "support/PdfWords.h"
#include "support/WindowProbe.h"

namespace
{

QString Run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The page's text lines as pdftotext lays them out, blanks squeezed.
QStringList PdfLines(const QString& path)
{
    QStringList lines;
    for (const QString& line : Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                                   .split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            lines << simple;
    }
    return lines;
}

QString PdfInfo(const QString& path, const QString& key)
{
    for (const QString& line : Run(QStringLiteral("pdfinfo"), {path}).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

// Gives the list an item of its own when the catalogue has not filled it,
// selects the last item and returns its text.
QString SelectLast(QComboBox* box, const QString& fallback)
{
    if (box->count() == 0)
        box->addItem(fallback);
    box->setCurrentIndex(box->count() - 1);
    return box->currentText();
}

void SetChecked(QCheckBox* box, bool checked)
{
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

// A window in ViewProject with its Print button usable.
std::unique_ptr<TMVQ40Setup> OpenViewing(const TestFolder& folder, const Environment& env)
{
    auto w = folder.Open(env);
    WindowProbe::EnterStates(*w, ScreenState::ViewProject, TargetActivity::TargetIdle);
    return w;
}

// What the window showed while the print dialog was open.
struct DialogSight {
    int Runs = 0;
    QString Label;
    QWidget* Page = nullptr;
    bool ButtonEnabled = true;
};

void Look(DialogSight& sight, TMVQ40Setup& w)
{
    ++sight.Runs;
    sight.Label = WindowProbe::Form(w)->LabelStatTxtPrint->text();
    sight.Page = WindowProbe::Form(w)->NotebookStatus->currentWidget();
    sight.ButtonEnabled = WindowProbe::Form(w)->ButtonProjectPrint->isEnabled();
}

QString Joined(const QList<PdfWord>& words)
{
    QStringList texts;
    for (const PdfWord& w : words)
        texts << w.Text;
    return texts.join(QLatin1Char(' '));
}

DateTimeFormats EnglishFormats()
{
    DateTimeFormats formats;
    formats.Locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    formats.LongDate = QStringLiteral("dddd, d MMMM yyyy");
    formats.LongTime = QStringLiteral("HH:mm:ss");
    formats.ShorterDates = {QStringLiteral("d MMMM yyyy"), QStringLiteral("dd/MM/yyyy")};
    return formats;
}

} // namespace

class PrintJobTest : public QObject
{
    Q_OBJECT

  private slots:
    void cancel_data();
    void cancel();
    void printToPdf_data();
    void printToPdf();
    void proposedFile_data();
    void proposedFile();
    void unwritableFile_data();
    void unwritableFile();
    void pageOfWindow();
    void fileLine_data();
    void fileLine();
    void localeFormats_data();
    void localeFormats();
    void footerInRealLocales_data();
    void footerInRealLocales();
    void painterCorners_data();
    void painterCorners();
    void painterTextTop();
};

void PrintJobTest::cancel_data()
{
    QTest::addColumn<int>("stateDuringDialog");
    QTest::addColumn<bool>("buttonAfter");
    QTest::newRow("viewing") << int(ScreenState::ViewProject) << true;
    // The user cannot leave ViewProject while the dialog is up; should the
    // state change all the same, the button stays as that state wants it.
    QTest::newRow("state left ViewProject") << int(ScreenState::EditProject) << false;
}

void PrintJobTest::cancel()
{
    QFETCH(int, stateDuringDialog);
    const auto state = ScreenState(stateDuringDialog);
    QFETCH(bool, buttonAfter);
    TestFolder folder;
    Environment env = folder.Env();
    DialogSight sight;
    TMVQ40Setup* window = nullptr;
    env.RunPrintDialog = [&](QPrinter&, QWidget*) {
        Look(sight, *window);
        WindowProbe::ScreenState(*window) = state;
        if (state != ScreenState::ViewProject)
            WindowProbe::Form(*window)->ButtonProjectPrint->setEnabled(false); // as the state rules would
        return false;
    };
    auto w = OpenViewing(folder, env);
    window = w.get();
    QVERIFY(WindowProbe::Form(*w)->ButtonProjectPrint->isEnabled());
    WindowProbe::Form(*w)->ButtonProjectPrint->click();

    QCOMPARE(sight.Runs, 1);
    QCOMPARE(sight.Label, QStringLiteral("Initiating Print"));
    QCOMPARE(sight.Page, WindowProbe::Form(*w)->Print);
    QVERIFY(!sight.ButtonEnabled);
    // Restored at once, nothing left to do for the timer.
    QCOMPARE(WindowProbe::Form(*w)->NotebookStatus->currentWidget(), WindowProbe::Form(*w)->Status);
    QCOMPARE(WindowProbe::Form(*w)->ButtonProjectPrint->isEnabled(), buttonAfter);
    QVERIFY(!WindowProbe::TimerPrint(*w)->isActive());
    QVERIFY(folder.Dialogs->Boxes.isEmpty());
    QCOMPARE(WindowProbe::ScreenState(*w), state);
}

void PrintJobTest::printToPdf_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("projectFile"); // empty: none; "-": a deleted one
    QTest::newRow("all checked, project file on disk") << true << QStringLiteral("0004.DHX");
    QTest::newRow("nothing checked, no project file") << false << QString();
    QTest::newRow("project file deleted") << false << QStringLiteral("-");
}

void PrintJobTest::printToPdf()
{
    QFETCH(bool, checked);
    QFETCH(QString, projectFile);
    TestFolder folder;
    const QString pdf = folder.Dir() + QStringLiteral("page.pdf");
    Environment env = folder.Env();
    DialogSight sight;
    TMVQ40Setup* window = nullptr;
    env.RunPrintDialog = [&](QPrinter& printer, QWidget* parent) {
        Look(sight, *window);
        // A click that slips through while the dialog is open starts no
        // second job.
        WindowProbe::ButtonProjectPrintClick(*window);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The user turned the page; the printout is portrait all the same.
        printer.setPageOrientation(QPageLayout::Landscape);
        return parent == window;
    };
    auto w = OpenViewing(folder, env);
    window = w.get();
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*w);

    const QString fileDate = QStringLiteral("Wednesday, 6 March 2024   17:45:30");
    if (projectFile == QLatin1String("-")) {
        WindowProbe::CurrentProjectFile(*w) = QStringLiteral("0009.DHX"); // loaded, then deleted
    } else if (!projectFile.isEmpty()) {
        const QString path = folder.Dir() + projectFile;
        TestFolder::WriteFile(path, ":00000001FF\r\n");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2024, 3, 6), QTime(17, 45, 30)), QFileDevice::FileModificationTime));
        WindowProbe::CurrentProjectFile(*w) = projectFile;
    }
    WindowProbe::RefreshTitle(*w);

    f.CmbBoxDescription->addSorted(QStringLiteral("Umspannwerk Süd, Feld 3"), 0);
    f.CmbBoxDescription->setCurrentIndex(0);
    const QString description = f.CmbBoxDescription->currentText();
    QString v[17];
    QComboBox* lists[17] = {f.CmbBoxVoltNom,       f.CmbBoxVoltAsym, f.CmbBoxVoltMin,       f.CmbBoxVoltMax,
                            f.CmbBoxFreqNom,       f.CmbBoxFreqMin,  f.CmbBoxFreqMax,       f.CmbBoxFreqDfDt,
                            f.CmbBoxPhShift,       f.CmbBoxRel1Fnc,  f.CmbBoxRel1TimeReact, f.CmbBoxRel1TimeHold,
                            f.CmbBoxRel1TimeStart, f.CmbBoxRel2Fnc,  f.CmbBoxRel2TimeReact, f.CmbBoxRel2TimeHold,
                            f.CmbBoxRel2TimeStart};
    for (int i = 0; i < 17; ++i)
        v[i] = SelectLast(lists[i], QStringLiteral("value%1").arg(i + 1));
    // A list without a selection prints no value.
    f.CmbBoxFreqDfDt->setCurrentIndex(-1);
    v[7].clear();
    for (QCheckBox* box : f.PanelMaster->findChildren<QCheckBox*>() + f.PanelRelay1->findChildren<QCheckBox*>() +
                              f.PanelRelay2->findChildren<QCheckBox*>())
        SetChecked(box, checked);
    const QString x = checked ? QStringLiteral(" X") : QString();

    QElapsedTimer clock;
    clock.start();
    f.ButtonProjectPrint->click();
    QCOMPARE(sight.Runs, 1);
    QCOMPARE(sight.Label, QStringLiteral("Initiating Print"));
    QCOMPARE(sight.Page, f.Print);
    QVERIFY(!sight.ButtonEnabled);
    QVERIFY2(folder.Dialogs->Boxes.isEmpty(), qPrintable(folder.Dialogs->Texts().join(QLatin1Char('|'))));
    // Handed over: "Printing" stays up for a second.
    QCOMPARE(f.LabelStatTxtPrint->text(), QStringLiteral("Printing"));
    QCOMPARE(f.NotebookStatus->currentWidget(), f.Print);
    QVERIFY(!f.ButtonProjectPrint->isEnabled());
    QVERIFY(WindowProbe::TimerPrint(*w)->isActive());
    QCOMPARE(WindowProbe::TimerPrint(*w)->interval(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(f.ButtonProjectPrint->isEnabled(), 5000);
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(f.NotebookStatus->currentWidget(), f.Status);
    QVERIFY(!WindowProbe::TimerPrint(*w)->isActive());

    QCOMPARE(PdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    QCOMPARE(PdfInfo(pdf, QStringLiteral("Title")), WindowProbe::ApplicationTitle(*w));
    // Portrait A4 (595 x 842 points), though the dialog chose landscape.
    const QString size = PdfInfo(pdf, QStringLiteral("Page size"));
    const QRegularExpressionMatch points = QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts")).match(size);
    QVERIFY2(points.hasMatch(), qPrintable(size));
    QCOMPARE(qRound(points.captured(1).toDouble()), 595);
    QCOMPARE(qRound(points.captured(2).toDouble()), 842);

    QString fileLine = QStringLiteral("File: ???? ???? ????");
    if (projectFile == QLatin1String("-"))
        fileLine = QStringLiteral("File: 0009.DHX ???? ????");
    else if (!projectFile.isEmpty())
        fileLine = (QStringLiteral("File: 0004.DHX ") + fileDate).simplified();
    const QString calibrate = checked ? QStringLiteral(" Calibrate: X") : QString();
    const QString dynamic = checked ? QStringLiteral(" Dynamic enable: X") : QString();
    QStringList expected = {
        QStringLiteral("MVQ40 Project Description: ") + description,
        QStringLiteral("Master"),
        QStringLiteral("Voltage Nominal: %1 Asymmetry: %2").arg(v[0], v[1]) + calibrate,
        QStringLiteral("Min. limit: %1 Max. limit: %2").arg(v[2], v[3]) + dynamic,
        QStringLiteral("Frequency Nominal: %1").arg(v[4]),
        QStringLiteral("Min. limit: %1 Max. limit: %2").arg(v[5], v[6]),
        QStringLiteral("df / dt: Phase shift: %1").arg(v[8]),
    };
    for (int r = 0; r < 2; ++r) {
        const QString n = QString::number(r + 1);
        const QString* rv = v + 9 + 4 * r;
        expected << QStringLiteral("Relay ") + n << QStringLiteral("Control %1 Function: %2").arg(n, rv[0])
                 << QStringLiteral("Voltage Min. limit:") + x + QStringLiteral(" Max. limit:") + x
                 << QStringLiteral("Neutral detect:") + x + QStringLiteral(" Asymmetry:") + x
                 << QStringLiteral("Frequency Min. limit:") + x + QStringLiteral(" Max. limit:") + x
                 << QStringLiteral("df / dt:") + x + QStringLiteral(" Phase shift:") + x
                 << QStringLiteral("Phase sequence Normal:") + x + QStringLiteral(" Reverse:") + x
                 << QStringLiteral("Timer Reaction: %1 Hold: %2 Start: %3").arg(rv[1], rv[2], rv[3]);
    }
    QStringList lines = PdfLines(pdf);
    QVERIFY2(!lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    const QString footer = lines.takeLast();
    QCOMPARE(lines, expected);
    // "Print:   <long date>   <long time>" of the moment of printing.
    const QRegularExpression print(QStringLiteral("^Print: \\w+, \\d+ \\w+ \\d{4} \\d\\d:\\d\\d:\\d\\d (.*)$"));
    const QRegularExpressionMatch match = print.match(footer);
    QVERIFY2(match.hasMatch(), qPrintable(footer));
    QCOMPARE(match.captured(1), fileLine);
}

// A PDF file that cannot be made, or not written whole (a full disk), is
// an error of the print job: reported, and no broken document left under
// its name; the next job goes through.
// The file the real print dialog offers for printing to a file: named after
// the project, beside the projects or, when this user cannot write the
// program folder, in the documents folder. Proposing it reserves no
// project number.
void PrintJobTest::proposedFile_data()
{
    QTest::addColumn<QString>("projectFile"); // empty: a project without a file
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<QString>("proposed"); // in the folder it is proposed in
    QTest::newRow("saved project") << QStringLiteral("0007.DHX") << true << QStringLiteral("0007.pdf");
    QTest::newRow("new project: the name its Save gives") << QString() << true << QStringLiteral("0004.pdf");
    QTest::newRow("saved project, program folder not writable")
        << QStringLiteral("0007.DHX") << false << QStringLiteral("0007.pdf");
    QTest::newRow("new project, program folder not writable") << QString() << false << QStringLiteral("0004.pdf");
}

void PrintJobTest::proposedFile()
{
    QFETCH(QString, projectFile);
    QFETCH(bool, folderWritable);
    QFETCH(QString, proposed);
    TestFolder folder;
    Environment env = folder.Env();
    QString shown;
    QString documents;
    env.RunPrintDialog = [&](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        dialog.show();
        if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
            shown = file->text();
        documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return false;
    };
    auto w = OpenViewing(folder, env);
    WindowProbe::CurrentProjectFile(*w) = projectFile;
    const int32_t highest = WindowProbe::Projects(*w).Highest = 3;
    {
        std::optional<OtherUser> other;
        if (!folderWritable) {
            QVERIFY(QFile::setPermissions(folder.Dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                            QFileDevice::ReadOther | QFileDevice::ExeOther));
            other.emplace();
            if (!other->Active)
                QSKIP("cannot act as a user other than root");
        }
        WindowProbe::Form(*w)->ButtonProjectPrint->click();
    }
    QFile::setPermissions(folder.Dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString where = folderWritable ? folder.Dir() : documents + QLatin1Char('/');
    QCOMPARE(shown, where + proposed);
    QCOMPARE(WindowProbe::Projects(*w).Highest, highest);
    QVERIFY2(folder.Dialogs->Boxes.isEmpty(), qPrintable(folder.Dialogs->Texts().join(QLatin1Char('|'))));
}

void PrintJobTest::unwritableFile_data()
{
    QTest::addColumn<QString>("disk");
    QTest::addColumn<QString>("details"); // a part of the box's details
    QTest::newRow("a folder that cannot be made") << QStringLiteral("no folder") << QString();
    QTest::newRow("file-size limit") << QStringLiteral("limit") << QString::fromLocal8Bit(strerror(EFBIG));
    QTest::newRow("small file system") << QStringLiteral("tmpfs") << QString::fromLocal8Bit(strerror(ENOSPC));
}

void PrintJobTest::unwritableFile()
{
    QFETCH(QString, disk);
    QFETCH(QString, details);
    TestFolder folder;
    std::optional<SmallDisk> small;
    QString pdf = folder.Dir() + QStringLiteral("page.pdf");
    if (disk == QLatin1String("no folder")) {
        // Its parent is a file.
        TestFolder::WriteFile(folder.Dir() + QStringLiteral("plain"), "x");
        pdf = folder.Dir() + QStringLiteral("plain/page.pdf");
    } else if (disk == QLatin1String("tmpfs")) {
        const QString mount = folder.Dir() + QStringLiteral("small");
        QVERIFY(QDir().mkdir(mount));
        small.emplace(mount, 8);
        if (!small->Mounted)
            QSKIP(qPrintable(small->Reason));
        pdf = mount + QStringLiteral("/page.pdf");
    }
    QString target = pdf;
    Environment env = folder.Env();
    env.RunPrintDialog = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(target);
        return true;
    };
    auto w = OpenViewing(folder, env);
    {
        std::optional<FileSizeLimit> limit;
        if (disk == QLatin1String("limit"))
            limit.emplace(8192);
        WindowProbe::Form(*w)->ButtonProjectPrint->click();
    }
    QCOMPARE(folder.Dialogs->Texts(),
             QStringList{QStringLiteral("Error printing to ") + pdf + QStringLiteral("   \r\n")});
    QCOMPARE(folder.Dialogs->Boxes[0].Kind, IDialogs::Kind::Error);
    if (!details.isEmpty()) {
        const QString shown = folder.Dialogs->Boxes[0].Details;
        QVERIFY2(shown.contains(QLatin1String("not written whole")) && shown.contains(details), qPrintable(shown));
    }
    QVERIFY(WindowProbe::Form(*w)->ButtonProjectPrint->isEnabled());
    QCOMPARE(WindowProbe::Form(*w)->NotebookStatus->currentWidget(), WindowProbe::Form(*w)->Status);
    QVERIFY(!WindowProbe::TimerPrint(*w)->isActive());
    QVERIFY(!QFile::exists(pdf));

    // With room, the next job goes through.
    target = folder.Dir() + QStringLiteral("good.pdf");
    WindowProbe::Form(*w)->ButtonProjectPrint->click();
    QCOMPARE(folder.Dialogs->Boxes.size(), 1);
    QCOMPARE(PdfInfo(target, QStringLiteral("Pages")), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(WindowProbe::Form(*w)->ButtonProjectPrint->isEnabled(), 5000);
}

// Each control lands in its own field of the page: one box checked at a
// time, one text per list.
void PrintJobTest::pageOfWindow()
{
    TestFolder folder;
    auto w = folder.Open();
    Ui::TMVQ40Setup& f = *WindowProbe::Form(*w);
    using Flag = bool RelayPrint::*;
    const std::pair<const char*, Flag> relayBoxes[] = {
        {"VoltMin", &RelayPrint::VoltMin},   {"VoltMax", &RelayPrint::VoltMax}, {"NeutrDet", &RelayPrint::NeutrDet},
        {"Asym", &RelayPrint::Asym},         {"FreqMin", &RelayPrint::FreqMin}, {"FreqMax", &RelayPrint::FreqMax},
        {"FreqDfDt", &RelayPrint::FreqDfDt}, {"PhShift", &RelayPrint::PhShift}, {"PhSeqNorm", &RelayPrint::PhSeqNorm},
        {"PhSeqRev", &RelayPrint::PhSeqRev},
    };
    auto flagsOf = [&](const PrintPage& page) {
        QStringList on;
        if (page.Calibrate)
            on << QStringLiteral("ChkBoxCalibrate");
        if (page.DynEnb)
            on << QStringLiteral("ChkBoxDynEnb");
        for (int r = 0; r < 2; ++r)
            for (const auto& [name, flag] : relayBoxes)
                if (page.Relay[r].*flag)
                    on << QStringLiteral("ChkBoxRel%1%2").arg(r + 1).arg(QLatin1String(name));
        return on;
    };
    QList<QCheckBox*> boxes = {f.ChkBoxCalibrate, f.ChkBoxDynEnb};
    for (int r = 1; r <= 2; ++r)
        for (const auto& [name, flag] : relayBoxes)
            boxes << w->findChild<QCheckBox*>(QStringLiteral("ChkBoxRel%1%2").arg(r).arg(QLatin1String(name)));
    for (QCheckBox* box : boxes)
        SetChecked(box, false);
    QCOMPARE(flagsOf(WindowProbe::ShownPrintPage(*w)), QStringList());
    for (QCheckBox* box : boxes) {
        QVERIFY(box);
        SetChecked(box, true);
        QCOMPARE(flagsOf(WindowProbe::ShownPrintPage(*w)), QStringList{box->objectName()});
        SetChecked(box, false);
    }

    const std::pair<QComboBox*, std::string PrintPage::*> master[] = {
        {f.CmbBoxVoltNom, &PrintPage::VoltNom}, {f.CmbBoxVoltAsym, &PrintPage::VoltAsym},
        {f.CmbBoxVoltMin, &PrintPage::VoltMin}, {f.CmbBoxVoltMax, &PrintPage::VoltMax},
        {f.CmbBoxFreqNom, &PrintPage::FreqNom}, {f.CmbBoxFreqMin, &PrintPage::FreqMin},
        {f.CmbBoxFreqMax, &PrintPage::FreqMax}, {f.CmbBoxFreqDfDt, &PrintPage::FreqDfDt},
        {f.CmbBoxPhShift, &PrintPage::PhShift},
    };
    const std::pair<const char*, std::string RelayPrint::*> relay[] = {
        {"Fnc", &RelayPrint::Fnc},
        {"TimeReact", &RelayPrint::TimeReact},
        {"TimeHold", &RelayPrint::TimeHold},
        {"TimeStart", &RelayPrint::TimeStart},
    };
    for (const auto& [box, field] : master)
        box->addItem(box->objectName());
    for (int r = 1; r <= 2; ++r)
        for (const auto& [name, field] : relay) {
            QComboBox* box = w->findChild<QComboBox*>(QStringLiteral("CmbBoxRel%1%2").arg(r).arg(QLatin1String(name)));
            QVERIFY(box);
            box->addItem(box->objectName());
            box->setCurrentIndex(box->count() - 1);
        }
    for (const auto& [box, field] : master)
        box->setCurrentIndex(box->count() - 1);
    f.CmbBoxDescription->addSorted(QStringLiteral("Pumpwerk Ost"), 0);
    f.CmbBoxDescription->setCurrentIndex(0);
    const PrintPage page = WindowProbe::ShownPrintPage(*w);
    QCOMPARE(QString::fromStdString(page.Description), QStringLiteral("Pumpwerk Ost"));
    for (const auto& [box, field] : master)
        QCOMPARE(QString::fromStdString(page.*field), box->objectName());
    for (int r = 0; r < 2; ++r)
        for (const auto& [name, field] : relay)
            QCOMPARE(QString::fromStdString(page.Relay[r].*field),
                     QStringLiteral("CmbBoxRel%1%2").arg(r + 1).arg(QLatin1String(name)));
}

void PrintJobTest::fileLine_data()
{
    QTest::addColumn<QByteArray>("folder"); // below the temporary folder
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<QString>("line");
    QTest::newRow("no current file") << QByteArray() << QByteArray() << false
                                     << QStringLiteral("File:   ????   ????   ????");
    QTest::newRow("deleted since loaded")
        << QByteArray() << QByteArray("0002.DHX") << false << QStringLiteral("File:   0002.DHX   ????   ????");
    QTest::newRow("on disk") << QByteArray() << QByteArray("0002.DHX") << true
                             << QStringLiteral("File:   0002.DHX   Thursday, 29 February 2024   07:05:09");
    // Copied from a memory stick: the name as the folder holds it.
    QTest::newRow("lower-case name") << QByteArray() << QByteArray("0002.dhx") << true
                                     << QStringLiteral("File:   0002.dhx   Thursday, 29 February 2024   07:05:09");
    QTest::newRow("a name that is not UTF-8")
        << QByteArray() << QByteArray("Caf\xe9.DHX") << true
        << QStringLiteral("File:   Caf\uFFFD.DHX   Thursday, 29 February 2024   07:05:09");
    QTest::newRow("in a folder that is not UTF-8")
        << QByteArray("caf\xe9/") << QByteArray("0002.DHX") << true
        << QStringLiteral("File:   0002.DHX   Thursday, 29 February 2024   07:05:09");
}

void PrintJobTest::fileLine()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, current);
    QFETCH(bool, onDisk);
    QFETCH(QString, line);
    TestFolder temp;
    const QByteArray dir = QFile::encodeName(temp.Dir()) + folder;
    if (!folder.isEmpty())
        QVERIFY(::mkdir(dir.constData(), 0755) == 0);
    if (onDisk) {
        const QByteArray path = dir + current;
        QVERIFY(::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644)) == 0);
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {QDateTime(QDate(2024, 2, 29), QTime(7, 5, 9)).toSecsSinceEpoch(), 0}};
        QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
    }
    QCOMPARE(FileLineOf(PathFromBytes(dir), PathFromBytes(current), EnglishFormats()), line);
    if (onDisk) {
        QVERIFY(::unlink((dir + current).constData()) == 0);
        if (!folder.isEmpty())
            QVERIFY(::rmdir(dir.constData()) == 0);
    }
    if (!current.isEmpty())
        return;
    const std::vector<std::string> print =
        PrintLinesOf(QDateTime(QDate(2025, 1, 2), QTime(23, 59, 58)), EnglishFormats());
    QCOMPARE(print.size(), size_t(3));
    QCOMPARE(QString::fromStdString(print[0]), QStringLiteral("Print:   Thursday, 2 January 2025   23:59:58"));
    QCOMPARE(QString::fromStdString(print[1]), QStringLiteral("Print:   2 January 2025   23:59:58"));
    QCOMPARE(QString::fromStdString(print[2]), QStringLiteral("Print:   02/01/2025   23:59:58"));
}

// The locales' own long formats without the time zone and without the
// weekday.
void PrintJobTest::localeFormats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::newRow("C") << "C"
                       << "HH:mm:ss"
                       << "d MMMM yyyy";
    QTest::newRow("en_US: zone after AM/PM") << "en_US"
                                             << "h:mm:ss AP"
                                             << "MMMM d, yyyy";
    QTest::newRow("de_DE") << "de_DE"
                           << "HH:mm:ss"
                           << "d. MMMM yyyy";
    QTest::newRow("es_ES: zone in brackets, quoted words") << "es_ES"
                                                           << "H:mm:ss"
                                                           << "d 'de' MMMM 'de' yyyy";
    QTest::newRow("zh_CN: zone first, weekday last") << "zh_CN"
                                                     << "HH:mm:ss"
                                                     << "yyyy\u5E74M\u6708d\u65E5";
    QTest::newRow("ko_KR") << "ko_KR"
                           << "AP h\uC2DC m\uBD84 s\uCD08"
                           << "yyyy\uB144 M\uC6D4 d\uC77C";
    QTest::newRow("hu_HU: the day's dot stays") << "hu_HU"
                                                << "H:mm:ss"
                                                << "yyyy. MMMM d.";
    QTest::newRow("ar_EG: Arabic comma") << "ar_EG"
                                         << "h:mm:ss AP"
                                         << "d MMMM yyyy";
    QTest::newRow("ru_RU: quoted tail") << "ru_RU"
                                        << "HH:mm:ss"
                                        << "d MMMM yyyy '\u0433'.";
}

void PrintJobTest::localeFormats()
{
    QFETCH(QString, locale);
    QFETCH(QString, time);
    QFETCH(QString, date);
    const QLocale l(locale);
    QCOMPARE(TimeFormatWithoutZone(l.timeFormat(QLocale::LongFormat)), time);
    QCOMPARE(DateFormatWithoutWeekday(l.dateFormat(QLocale::LongFormat)), date);
    // A quoted text is no field, whatever letters it holds.
    QCOMPARE(TimeFormatWithoutZone(QStringLiteral("HH:mm:ss 'Uhr' t")), QStringLiteral("HH:mm:ss 'Uhr'"));
    QCOMPARE(DateFormatWithoutWeekday(QStringLiteral("'dddd' d MMMM")), QStringLiteral("'dddd' d MMMM"));
}

// The footer as the page shows it in the system's own locales: long
// dates, times to the second and no time zone, and the two texts apart
// however long they get: the print line gives way first, taking a shorter
// form, then the file's name, but the print line is never left out.
void PrintJobTest::footerInRealLocales_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("file");
    for (const char* locale : {"C", "en_US.UTF-8", "en_GB.UTF-8", "de_DE.UTF-8", "es_ES.UTF-8"}) {
        QTest::addRow("%s, 0001.DHX", locale) << QString::fromLatin1(locale) << QStringLiteral("0001.DHX");
        QTest::addRow("%s, a long file name", locale)
            << QString::fromLatin1(locale) << QStringLiteral("Umspannwerk Nord, Abgang 12 (alte Anlage).DHX");
        // Wider than the whole footer.
        QTest::addRow("%s, a name of 200 characters", locale)
            << QString::fromLatin1(locale) << QString(196, QLatin1Char('n')) + QStringLiteral(".DHX");
    }
}

void PrintJobTest::footerInRealLocales()
{
    QFETCH(QString, locale);
    QFETCH(QString, file);
    TestFolder folder;
    const QString project = folder.Dir() + file;
    WriteProject(folder, file, QStringLiteral("Umspannwerk Nord"));
    // A Wednesday in November, at 09:05:07 in the zone of the child.
    const QDateTime stamp(QDate(2024, 11, 27), QTime(9, 5, 7), QTimeZone("Europe/Berlin"));
    {
        QFile stamped(project);
        QVERIFY(stamped.open(QIODevice::ReadWrite));
        QVERIFY(stamped.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    const QString pdf = folder.Dir() + QStringLiteral("page.pdf");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(FOOTER_CHILD), {folder.Temp.path(), file, pdf});
    QVERIFY(child.waitForFinished(60000));
    const QStringList out = QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY2(child.exitCode() == 0, qPrintable(out.join(QLatin1Char('|')) + child.readAllStandardError()));
    const QString fileLine = out.value(0);

    const QList<PdfWord> words = FooterWords(pdf);
    qsizetype fileAt = -1;
    for (qsizetype i = 0; i < words.size(); ++i)
        if (words[i].Text == QLatin1String("File:"))
            fileAt = i;
    QVERIFY2(fileAt >= 0, qPrintable(Joined(words)));
    // The file line whole, as the job made it, or with the file's name
    // shortened in the middle, its start and its end kept.
    const QString shown = Joined(words.mid(fileAt));
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    if (cut < 0) {
        QCOMPARE(shown, fileLine.simplified());
    } else {
        QVERIFY2(fileLine.simplified().startsWith(shown.left(cut)) &&
                     fileLine.simplified().endsWith(shown.mid(cut + 1)),
                 qPrintable(shown));
        QVERIFY2(shown.endsWith(fileLine.section(QLatin1String(".DHX"), 1).simplified()), qPrintable(shown));
    }
    // Before it the print line, always, with its time; never running into
    // the file line, which ends inside the frame.
    const QList<PdfWord> print = words.mid(0, fileAt);
    QVERIFY2(!print.isEmpty(), qPrintable(Joined(words)));
    QCOMPARE(print.first().Text, QStringLiteral("Print:"));
    QVERIFY2(print.last().XMax + 6 <= words[fileAt].XMin, qPrintable(Joined(words)));
    QVERIFY2(Joined(print).contains(QRegularExpression(QStringLiteral("\\d[:.]\\d\\d[:.]\\d\\d"))),
             qPrintable(Joined(print)));
    QVERIFY2(words.last().XMax < 595.28 - 28.35, qPrintable(Joined(words)));
    for (const char* zone : {"UTC", "GMT", "CET", "CEST", "MEZ", "MESZ"})
        QVERIFY2(!Joined(words).contains(QLatin1String(zone)), qPrintable(Joined(words)));
    // The file's date in the long form: weekday and month by name, the
    // time to the second.
    const QLocale named(locale == QLatin1String("C") ? QStringLiteral("C") : locale.section(QLatin1Char('.'), 0, 0));
    QVERIFY2(fileLine.contains(named.dayName(3)) && fileLine.contains(named.monthName(11)), qPrintable(fileLine));
    QVERIFY2(fileLine.contains(QLatin1String("9:05:07")), qPrintable(fileLine));
    // Beside a short file name the file line stays whole.
    if (file == QLatin1String("0001.DHX"))
        QVERIFY2(cut < 0, qPrintable(shown));
}

void PrintJobTest::painterCorners_data()
{
    // A frame 50..350 x 50..250 with corner radius 40: a point on each
    // corner's arc (45 degrees out from the corner's centre), the frame's
    // sharp corner that the arc cuts off, and the opposite side of the
    // corner's circle, which a wrongly mapped arc would draw.
    QTest::addColumn<QPoint>("onArc");
    QTest::addColumn<QPoint>("cutOff");
    QTest::addColumn<QPoint>("inside");
    const int d = 28; // 40 * sin 45
    QTest::newRow("top left") << QPoint(90 - d, 90 - d) << QPoint(52, 52) << QPoint(90 + d, 90 + d);
    QTest::newRow("bottom left") << QPoint(90 - d, 210 + d) << QPoint(52, 248) << QPoint(90 + d, 210 - d);
    QTest::newRow("bottom right") << QPoint(310 + d, 210 + d) << QPoint(348, 248) << QPoint(310 - d, 210 - d);
    QTest::newRow("top right") << QPoint(310 + d, 90 - d) << QPoint(348, 52) << QPoint(310 - d, 90 + d);
}

bool Dark(const QImage& image, QPoint p)
{
    // Any dark pixel within one pixel of p.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (qGray(image.pixel(p + QPoint(dx, dy))) < 128)
                return true;
    return false;
}

void PrintJobTest::painterCorners()
{
    QFETCH(QPoint, onArc);
    QFETCH(QPoint, cutOff);
    QFETCH(QPoint, inside);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        canvas.SetPenWidth(3);
        RoundFrame(canvas, 50, 50, 350, 250, 40, 40);
    }
    QVERIFY(Dark(image, onArc));
    QVERIFY(!Dark(image, cutOff));
    QVERIFY(!Dark(image, inside));
    // The straight sides reach the arcs: the frame is closed.
    QVERIFY(Dark(image, QPoint(50, 91)));
    QVERIFY(Dark(image, QPoint(91, 50)));
    QVERIFY(Dark(image, QPoint(350, 209)));
    QVERIFY(Dark(image, QPoint(309, 250)));
}

void PrintJobTest::painterTextTop()
{
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    int top = 300, bottom = -1, height = 0;
    {
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        canvas.SetFont("Times New Roman", 24);
        height = canvas.TextHeight(" ");
        canvas.TextOut(20, 40, "MHX");
        const int width = canvas.TextWidth("MHX");
        QVERIFY(width > 0);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Placed by its top: the capitals start below y = 40, within the line.
    QVERIFY2(top >= 40 && top < 40 + height / 3, qPrintable(QString::number(top)));
    QVERIFY(bottom < 40 + height);
}

QTEST_MAIN(PrintJobTest)
#include "tst_printjob.moc"

// The printout behind the Print button.
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

#include "core/printout/PrintLayout.h"
#include "io/FilePaths.h"
#include "paint/PagePainting.h"
#include "window/MVQ40a.h"

namespace
{

// Where the job was going, for the error box: the printer's name, or the
// file when printing to a file.
QString TargetName(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
        return QDir::toNativeSeparators(printer.outputFileName());
    return printer.printerName();
}

} // namespace

// The file the print dialog proposes for printing to a file: named after
// the project (a project without a file after the name its next Save gives
// it), beside the projects, or in the user's documents folder when this
// user cannot write the program folder.
QString TMVQ40Setup::ProposedPrintFile() const
{
    const QString project =
        CurrentProjectFile.isEmpty() ? QString::fromStdU16String(NextProjectFile().Name) : CurrentProjectFile;
    const QString name = QFileInfo(project).completeBaseName() + QStringLiteral(".pdf");
    if (MayWriteIn(ProgramDirectory))
        return ProgramDirectory + name;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(name);
}

bool TMVQ40Setup::RunPrintDialog(QPrinter& printer)
{
    if (Env.RunPrintDialog)
        return Env.RunPrintDialog(printer, this);
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
}

// Ends a job: the status page returns to "Status" unless another page has
// taken its place, and the Print button comes back, unless the window has
// left ViewProject or started a device transfer meanwhile, in which case
// the screen-state rules have already set the button as that state wants.
void TMVQ40Setup::RestorePrintControls()
{
    LeavePrintPage();
    TimerPrint->stop();
    if (ScreenState == ScreenState::ViewProject && TargetActivity == TargetActivity::TargetIdle)
        EnablePrintButton(true);
}

void TMVQ40Setup::ReportPrintError(const QPrinter& printer, const QString& details)
{
    ErrorBox(QStringLiteral("Error printing to ") + TargetName(printer) + QStringLiteral("   \r\n"), details);
}

void TMVQ40Setup::InitPrint()
{
    Print.Formats = LongDateTimeFormats(Env.LongDateFormat, Env.LongTimeFormat);
}

void TMVQ40Setup::ButtonProjectPrintClick()
{
    if (Print.JobRunning)
        return;
    Print.JobRunning = true;
    // A job started within the second after the last one takes over its
    // restore.
    TimerPrint->stop();

    EnablePrintButton(false);
    ShowPrintText(QStringLiteral("Initiating Print"));
    ShowPrintPage();
    ProcessMessages();

    QPrinter printer(QPrinter::HighResolution);
    // The dialog shows the file name for printing to a file; the printer
    // it offers first stays the system's default one.
    printer.setOutputFileName(ProposedPrintFile());
    printer.setOutputFormat(QPrinter::NativeFormat);
    if (!RunPrintDialog(printer)) {
        Print.JobRunning = false;
        RestorePrintControls();
        return;
    }
    RunPrintJob(printer);
}

void TMVQ40Setup::RunPrintJob(QPrinter& printer)
{
    ProcessMessages();
    // The page shows the window as it was when the dialog closed, whatever
    // the user does while the job lets window messages run.
    PrintPage page = ShownPrintPage();
    SetFooterTexts(page, ProgramDirectory, CurrentProjectFile, QDateTime::currentDateTime(), Print.Formats);

    printer.setPageOrientation(QPageLayout::Portrait);
    // The print system takes the title in Unicode as it stands.
    printer.setDocName(ApplicationTitle);
    ProcessMessages();

    PageSteps steps;
    steps.ProcessMessages = &TMVQ40Setup::ProcessMessages;
    steps.DeviceFailed = [&printer] {
        if (printer.printerState() != QPrinter::Error)
            return false;
        printer.abort();
        return true;
    };
    steps.Ending = [this] {
        ShowPrintText(QStringLiteral("Printing"));
        ProcessMessages();
    };
    bool printed = PaintProjectPage(printer, page, steps) && printer.printerState() != QPrinter::Error;
    QString notWhole;
    if (printed && printer.outputFormat() == QPrinter::PdfFormat) {
        notWhole = PdfNotWhole(printer.outputFileName());
        printed = notWhole.isEmpty();
    }
    Print.JobRunning = false;
    if (!printed) {
        ReportPrintError(printer, notWhole);
        RestorePrintControls();
        return;
    }

    TimerPrint->setInterval(1000);
    TimerPrint->start();
}

void TMVQ40Setup::TimerPrintTimer()
{
    RestorePrintControls();
}

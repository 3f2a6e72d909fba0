// The printout behind the Print button.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "print/PainterCanvas.h"
#include "print/PrintJob.h"
#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

namespace
{

bool RunPrintDialog(TMVQ40Setup& w, QPrinter& printer)
{
    if (w.Env.RunPrintDialog)
        return w.Env.RunPrintDialog(printer, &w);
    QPrintDialog dialog(&printer, &w);
    return dialog.exec() == QDialog::Accepted;
}

// Where the job was going, for the error box: the printer's name, or the
// file when printing to a file.
QString TargetName(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
        return QDir::toNativeSeparators(printer.outputFileName());
    return printer.printerName();
}

// Ends a job: the status page returns to "Status" unless another page has
// taken its place, and the Print button comes back, unless the window has
// left ViewProject or started a device transfer meanwhile, in which case
// the screen-state rules have already set the button as that state wants.
void RestorePrintControls(TMVQ40Setup& w)
{
    if (w.ui->NotebookStatus->currentWidget() == w.ui->Print)
        w.ui->NotebookStatus->setCurrentWidget(w.ui->Status);
    w.TimerPrint->stop();
    if (w.ScreenState == ViewProject && w.TargetActivity == TargetIdle)
        w.ui->ButtonProjectPrint->setEnabled(true);
}

void ReportPrintError(TMVQ40Setup& w, const QPrinter& printer, const QString& details = QString())
{
    w.ErrorBox(QStringLiteral("Error printing to ") + TargetName(printer) + QStringLiteral("   \r\n"), details);
}

// The PDF writer reports no failed write: a file on a full disk just
// stops short. A whole file is on the disk and ends with the end-of-file
// marker, which the writer puts last. Empty when the file is whole; else
// what went wrong, for the error box, and the broken file is removed.
QString PdfNotWhole(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.');
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // A device or a pipe the user chose: nothing to look at.
        ::close(fd);
        return {};
    }
    bool whole = ::fsync(fd) == 0;
    if (whole) {
        char tail[32] = {};
        const off_t at = std::max<off_t>(0, info.st_size - off_t(sizeof tail));
        const ssize_t got = ::pread(fd, tail, sizeof tail, at);
        whole = got > 0 && QByteArray(tail, got).contains("%%EOF");
    }
    ::close(fd);
    if (whole)
        return {};
    // Why it stopped short, as far as the system tells.
    QString why = QStringLiteral("the end of the document is missing");
    struct statvfs disk {
    };
    rlimit limit{};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0)
        why = QString::fromLocal8Bit(std::strerror(ENOSPC));
    else if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
             rlim_t(info.st_size) >= limit.rlim_cur)
        why = QString::fromLocal8Bit(std::strerror(EFBIG));
    ::unlink(name.constData());
    return QStringLiteral("The file was not written whole: %1 bytes reached it (%2).\nThe incomplete file was removed.")
        .arg(info.st_size)
        .arg(why);
}

} // namespace

void TMVQ40Setup::InitPrint()
{
    Print.Formats = LongDateTimeFormats(Env);
}

void TMVQ40Setup::ButtonProjectPrintClick()
{
    if (Print.JobRunning)
        return;
    Print.JobRunning = true;
    // A job started within the second after the last one takes over its
    // restore.
    TimerPrint->stop();

    ui->ButtonProjectPrint->setEnabled(false);
    ui->LabelStatTxtPrint->setText(QStringLiteral("Initiating Print"));
    ui->NotebookStatus->setCurrentWidget(ui->Print);
    ProcessMessages();

    QPrinter printer(QPrinter::HighResolution);
    if (!RunPrintDialog(*this, printer)) {
        Print.JobRunning = false;
        RestorePrintControls(*this);
        return;
    }

    ProcessMessages();
    // The page shows the window as it was when the dialog closed, whatever
    // the user does while the job lets window messages run.
    PrintPage page = PrintPageOf(*this);
    page.FileLine = FileLineOf(ProgramDirectory, CurrentProjectFile, Print.Formats).toStdString();
    page.PrintLines = PrintLinesOf(QDateTime::currentDateTime(), Print.Formats);

    printer.setPageOrientation(QPageLayout::Portrait);
    // The print system takes the title in Unicode as it stands.
    printer.setDocName(ApplicationTitle);
    ProcessMessages();

    QPainter painter;
    bool printed = painter.begin(&printer);
    if (printed) {
        page.Ppi = printer.logicalDpiY();
        page.PageWidth = printer.width();
        page.PageHeight = printer.height();
        PainterCanvas canvas(painter);
        DrawProjectPage(canvas, page, &TMVQ40Setup::ProcessMessages);
        if (printer.printerState() == QPrinter::Error) {
            printer.abort();
            painter.end();
            printed = false;
        }
    }
    if (printed) {
        ui->LabelStatTxtPrint->setText(QStringLiteral("Printing"));
        ProcessMessages();
        printed = painter.end() && printer.printerState() != QPrinter::Error;
    }
    QString notWhole;
    if (printed && printer.outputFormat() == QPrinter::PdfFormat) {
        notWhole = PdfNotWhole(printer.outputFileName());
        printed = notWhole.isEmpty();
    }
    Print.JobRunning = false;
    if (!printed) {
        ReportPrintError(*this, printer, notWhole);
        RestorePrintControls(*this);
        return;
    }

    TimerPrint->setInterval(1000);
    TimerPrint->start();
}

void TMVQ40Setup::TimerPrintTimer()
{
    RestorePrintControls(*this);
}

#include "window/history/HistoryPage.h"

#include <QAccessible>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>

#include "core/model/SetupImage.h"
#include "history/RecordChoice.h"
#include "io/FilePaths.h"
#include "io/ProjectFile.h"
#include "io/SafeFile.h"
#include "paint/PagePainting.h"
#include "paint/RecordPainting.h"
#include "window/history/CompareDialog.h"
#include "window/history/HistoryTable.h"
#include "window/history/RecordDialog.h"
#include "workbench/Compare.h"
#include "workbench/HistoryView.h"
#include "workbench/RecordPages.h"

namespace
{

// A caption that labels `control` for the keyboard (its mnemonic) and for
// readers (the labelled-by relation).
QLabel* Caption(QWidget* page, const QString& text, QWidget* control, const QRect& at)
{
    auto* label = new QLabel(text, page);
    label->setGeometry(at);
    label->setBuddy(control);
    control->setAccessibleName(QString(text).remove(u'&').remove(u':'));
    return label;
}

} // namespace

HistoryPage::HistoryPage(QWidget* parent) : QWidget(parent)
{
    Scope = new QComboBox(this);
    Scope->setObjectName(QStringLiteral("CmbBoxHistoryScope"));
    Scope->addItems({QStringLiteral("This port's device"), QStringLiteral("All records")});
    Scope->setCurrentIndex(1);
    Scope->setGeometry(70, 12, 170, 24);
    ScopeLabel = Caption(this, QStringLiteral("&Show:"), Scope, {20, 16, 48, 16});
    ScopeLabel->setObjectName(QStringLiteral("LabelHistoryScope"));

    Filter = new QLineEdit(this);
    Filter->setObjectName(QStringLiteral("EditHistoryFilter"));
    Filter->setGeometry(320, 12, 290, 24);
    Filter->setClearButtonEnabled(true);
    FilterLabel = Caption(this, QStringLiteral("&Filter:"), Filter, {264, 16, 52, 16});
    FilterLabel->setObjectName(QStringLiteral("LabelHistoryFilter"));

    Model = new HistoryTable(this);
    Records = new QTableView(this);
    Records->setObjectName(QStringLiteral("GridHistory"));
    Records->setModel(Model);
    Records->setGeometry(20, 60, 590, 150);
    Records->setSelectionBehavior(QAbstractItemView::SelectRows);
    Records->setSelectionMode(QAbstractItemView::SingleSelection);
    Records->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Records->setTabKeyNavigation(false);
    Records->setWordWrap(false);
    Records->verticalHeader()->setDefaultSectionSize(18);
    Records->horizontalHeader()->setStretchLastSection(true);
    for (const auto& [column, width] : {std::pair{HistoryTable::TimeColumn, 175},
                                        {HistoryTable::OperationColumn, 76},
                                        {HistoryTable::PortColumn, 120},
                                        {HistoryTable::DescriptionColumn, 120},
                                        {HistoryTable::OutcomeColumn, 130}})
        Records->setColumnWidth(column, width);
    RecordsLabel = Caption(this, QStringLiteral("&Records"), Records, {20, 42, 120, 16});
    RecordsLabel->setObjectName(QStringLiteral("LabelHistoryRecords"));

    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("LabelHistoryNote"));
    Note->setGeometry(150, 42, 460, 16);
    Note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    DetailsText = new QPlainTextEdit(this);
    DetailsText->setObjectName(QStringLiteral("MemoHistoryDetails"));
    DetailsText->setReadOnly(true);
    DetailsText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    DetailsText->setLineWrapMode(QPlainTextEdit::NoWrap);
    DetailsText->setTabChangesFocus(true);
    DetailsText->setGeometry(20, 234, 590, 112);
    DetailsLabel = Caption(this, QStringLiteral("De&tails"), DetailsText, {20, 216, 120, 16});
    DetailsLabel->setObjectName(QStringLiteral("LabelHistoryDetails"));

    // The commands in a row along the foot of the page, each named for
    // readers by its text.
    int x = 20;
    const auto command = [&](const QString& text, const char* name, int width) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(x, 380, width, 28);
        button->setAutoDefault(false);
        button->setAccessibleName(QString(text).remove(u'&').remove(QStringLiteral("...")));
        x += width + 6;
        return button;
    };
    PrintButton = command(QStringLiteral("&Print"), "ButtonHistoryPrint", 80);
    OpenButton = command(QStringLiteral("&Open as project"), "ButtonHistoryOpen", 130);
    RecordButton = command(QStringLiteral("Re&cord..."), "ButtonHistoryRecord", 90);
    CompareButton = command(QStringLiteral("Compar&e..."), "ButtonHistoryCompare", 90);

    // Above the commands, the option of the window's Write.
    ReadBeforeWriteBox = new QCheckBox(QStringLiteral("Read the device &before each Write"), this);
    ReadBeforeWriteBox->setObjectName(QStringLiteral("CheckBoxReadBeforeWrite"));
    ReadBeforeWriteBox->setGeometry(20, 352, 300, 22);
    ReadBeforeWriteBox->setAccessibleName(QStringLiteral("Read the device before each Write"));
    ReadBeforeWriteBox->setAccessibleDescription(
        QStringLiteral("Write reads the device first and asks before it writes over settings that are not the "
                       "saved project"));

    setTabOrder(Scope, Filter);
    setTabOrder(Filter, Records);
    setTabOrder(Records, DetailsText);
    setTabOrder(DetailsText, PrintButton);
    setTabOrder(PrintButton, OpenButton);
    setTabOrder(OpenButton, RecordButton);
    setTabOrder(RecordButton, CompareButton);
    setTabOrder(CompareButton, ReadBeforeWriteBox);

    connect(Scope, &QComboBox::activated, this, &HistoryPage::Reload);
    connect(Filter, &QLineEdit::textChanged, this, &HistoryPage::Reload);
    connect(Records->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &HistoryPage::ShowDetails);
    // More of the log read as the view scrolls: what it met on the way.
    connect(Model, &QAbstractItemModel::rowsInserted, this, &HistoryPage::ShowReadNote);
    connect(PrintButton, &QPushButton::clicked, this, &HistoryPage::PrintClick);
    connect(OpenButton, &QPushButton::clicked, this, &HistoryPage::OpenAsProjectClick);
    connect(RecordButton, &QPushButton::clicked, this, &HistoryPage::RecordClick);
    connect(CompareButton, &QPushButton::clicked, this, &HistoryPage::CompareClick);
    ShowDetails();
}

HistoryPage::~HistoryPage() = default;

void HistoryPage::Attach(Window window)
{
    // The records and their details in the window's font without its
    // weight, so that a line of them fits.
    QFont plain = font();
    plain.setBold(false);
    Records->setFont(plain);
    DetailsText->setFont(plain);
    Host = std::move(window);
}

void HistoryPage::Opened()
{
    // While a transfer runs the log is not read: the transfer's end reads
    // it (TransferEnded).
    Reload();
}

void HistoryPage::TransferEnded()
{
    // Out of view, the page is read when it is opened again.
    if (isVisible())
        Reload();
}

void HistoryPage::Reload()
{
    if (!Host.Folder || (Host.Transferring && Host.Transferring()))
        return;
    // The record selected stays selected when it is still listed.
    const QModelIndex current = Records->currentIndex();
    const int selected = current.isValid() ? Model->RecordAt(current.row()).Number : 0;
    const QString device = Scope->currentIndex() == 0 && Host.PortDevice ? Host.PortDevice() : QString();
    if (Scope->currentIndex() == 0 && device.isEmpty()) {
        Model->Clear();
        ShowDetails();
        DetailsText->setPlainText(QStringLiteral("No port is chosen: choose one on the Master page, or show all "
                                                 "records."));
        return;
    }
    Model->Reload(Host.Folder(), device, Filter->text());
    ShowReadNote();
    int row = selected > 0 ? Model->RowOf(selected) : -1;
    if (row < 0 && Model->rowCount() > 0)
        row = 0;
    if (row >= 0)
        Records->setCurrentIndex(Model->index(row, 0));
    ShowDetails();
}

void HistoryPage::ShowReadNote()
{
    const History::LogReader* log = Model->Log();
    Note->setText(!Model->Reason().isEmpty() ? Model->Reason()
                  : log && log->Skipped() > 0
                      ? QStringLiteral("%1 line(s) of %2 that are not whole records were skipped")
                            .arg(log->Skipped())
                            .arg(DisplayPath(log->Path()))
                      : QString());
    Note->setToolTip(Note->text());
}

void HistoryPage::ShowDetails()
{
    const QModelIndex current = Records->currentIndex();
    const bool chosen = current.isValid();
    const History::Record* record = chosen ? &Model->RecordAt(current.row()) : nullptr;
    PrintButton->setEnabled(record && !record->Image.isEmpty());
    OpenButton->setEnabled(record && !record->Image.isEmpty());
    CompareButton->setEnabled(record && !record->Image.isEmpty());
    // Only a write that was written and verified is commissioned.
    RecordButton->setEnabled(record && History::Certifies(*record));
    if (!Model->Reason().isEmpty()) {
        DetailsText->setPlainText(Model->Reason());
        return;
    }
    if (!record) {
        QString text;
        if (Host.Folder && Model->Log())
            text = Model->Log()->Newest() == 0
                       ? QStringLiteral("No transfers are recorded in %1").arg(DisplayPath(Model->Log()->Path()))
                       : QStringLiteral("No record matches.");
        DetailsText->setPlainText(text);
        return;
    }
    const Workbench::DetailsOutcome details =
        Workbench::RecordDetails(*Model->Log(), Host.Folder(), *record, {*Host.Settings, Host.CalibrateOption});
    QStringList lines = details.Lines;
    if (details.Status != Workbench::DetailsStatus::Shown)
        lines << details.Reason;
    DetailsText->setPlainText(lines.join(u'\n'));
}

bool HistoryPage::SelectedImage(History::Record& record, ImageWords& image)
{
    const QModelIndex current = Records->currentIndex();
    if (!current.isValid())
        return false;
    record = Model->RecordAt(current.row());
    const History::ImageLoadOutcome loaded = History::LoadImage(Host.Folder(), record);
    if (loaded.Status == History::ImageLoadStatus::Loaded) {
        image = loaded.Image;
        return true;
    }
    if (Host.ErrorBox)
        Host.ErrorBox(QStringLiteral("The image of record %1 cannot be read   \r\n").arg(record.Number), loaded.Reason);
    return false;
}

void HistoryPage::PrintClick()
{
    History::Record record;
    ImageWords image{};
    if (!SelectedImage(record, image))
        return;
    // The footer names the project file the record names, else the image
    // the history keeps.
    QString file = record.ProjectFile.isEmpty() ? Host.Folder() + record.Image : record.ProjectFile;
    if (!file.startsWith(u'/'))
        file = Host.ProgramDirectory + file;
    const QString stem = record.Image.left(record.Image.lastIndexOf(u'.'));
    PrintWith(Host.ProgramDirectory + stem + QStringLiteral(".pdf"), [&](QPrinter& printer) {
        return PaintProjectPage(printer,
                                Workbench::PrintPageWithFooter(*Host.Settings, image, {file, InfoOf(file).Exists},
                                                               QDateTime::currentDateTime(), Host.Formats));
    });
}

void HistoryPage::OpenAsProjectClick()
{
    History::Record record;
    ImageWords image{};
    if (SelectedImage(record, image) && Host.OpenAsProject)
        Host.OpenAsProject(image);
}

QString HistoryPage::ProposedRecordFile(const History::Record& record) const
{
    // A name any file system takes: no separators, no wildcards, no
    // control characters.
    QString name;
    for (const QChar c : record.Description.trimmed())
        name += c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c) ? u'_' : c;
    if (name.isEmpty())
        name = QStringLiteral("Commissioning record");
    name = name.left(100) + u' ' + record.Local.left(10) + QStringLiteral(".pdf");
    return ParentFolderOf(Host.ProgramDirectory) + name;
}

bool HistoryPage::SaveRecord(const QString& path, const PrintPage& page, const QStringList& lines)
{
    const auto fail = [&](const QString& reason) {
        if (Host.ErrorBox)
            Host.ErrorBox(QStringLiteral("Error printing to %1   \r\n").arg(DisplayPath(path)), reason);
        return false;
    };
    // Never over the history itself; told before the pages are painted.
    if (QFileInfo(path).absoluteFilePath() ==
        QFileInfo(Host.Folder() + QLatin1String(History::LogFileName)).absoluteFilePath())
        return fail(QStringLiteral("This is the history's own file; nothing was written"));
    const QString refusal = WriteRefusal(path);
    if (!refusal.isEmpty())
        return fail(refusal + QStringLiteral("; nothing was written"));
    // The whole document first, in memory: a file that is there already
    // stays as it is until the new one can take its place whole.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        UsePdfPrinterPage(writer);
        writer.setTitle(Host.PrintTitle);
        writer.setCreator(QStringLiteral("mvq40-setup"));
        if (!PaintRecordPages(writer, page, lines))
            return fail(QStringLiteral("the pages cannot be painted"));
    }
    const FileWriteOutcome written = WriteWholeFile(path, pdf);
    if (written.Status != FileWriteStatus::Written)
        return fail(written.Reason + (written.OldKept ? QString() : QStringLiteral("; the file there before is lost")));
    const QString notWhole = PdfNotWhole(path);
    return notWhole.isEmpty() || fail(notWhole);
}

void HistoryPage::RecordClick()
{
    const QModelIndex current = Records->currentIndex();
    if (!current.isValid() || !Model->Log())
        return;
    const History::Record record = Model->RecordAt(current.row());
    const auto make = [&](const QString& by, const QString& note) {
        return Workbench::CommissioningRecord(*Model->Log(), Host.Folder(), *Host.Settings, Host.CalibrateOption,
                                              {record.Number, 0, by, note});
    };
    const QString headline = QStringLiteral("The commissioning record of record %1 cannot be made   \r\n");
    // Refused before anything is typed.
    if (const Workbench::CommissioningOutcome tried = make({}, {});
        tried.Status != Workbench::CommissioningStatus::Made) {
        if (Host.ErrorBox)
            Host.ErrorBox(headline.arg(record.Number), tried.Reason);
        return;
    }
    RecordDialog dialog(QStringLiteral("Commissioning record of record %1").arg(record.Number), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Workbench::CommissioningOutcome made = make(dialog.By(), dialog.Note());
    if (made.Status != Workbench::CommissioningStatus::Made) {
        if (Host.ErrorBox)
            Host.ErrorBox(headline.arg(record.Number), made.Reason);
        return;
    }
    const PrintPage page = Workbench::PrintPageWithFooter(*Host.Settings, made.Image, made.Footer,
                                                          QDateTime::currentDateTime(), Host.Formats);
    if (dialog.Chosen() == RecordDialog::SaveAsPdf) {
        const QString path = Host.SaveFileName ? Host.SaveFileName(ProposedRecordFile(record)) : QString();
        if (!path.isEmpty())
            SaveRecord(path, page, made.Lines);
        return;
    }
    PrintWith(ProposedRecordFile(record),
              [&](QPrinter& printer) { return PaintRecordPages(printer, page, made.Lines); });
}

void HistoryPage::PrintWith(const QString& proposed, const std::function<bool(QPrinter&)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog shows the file name for printing to a file; the printer
    // it offers first stays the system's default one.
    printer.setOutputFileName(proposed);
    printer.setOutputFormat(QPrinter::NativeFormat);
    if (!Host.RunPrintDialog || !Host.RunPrintDialog(printer))
        return;
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(Host.PrintTitle);
    bool printed = paint(printer) && printer.printerState() != QPrinter::Error;
    QString notWhole;
    if (printed && printer.outputFormat() == QPrinter::PdfFormat) {
        notWhole = PdfNotWhole(printer.outputFileName());
        printed = notWhole.isEmpty();
    }
    if (!printed && Host.ErrorBox)
        Host.ErrorBox(QStringLiteral("Error printing to %1   \r\n")
                          .arg(printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty()
                                   ? DisplayPath(printer.outputFileName())
                                   : printer.printerName()),
                      notWhole);
}

std::vector<HistoryPage::CompareOther> HistoryPage::CompareOthers(const History::Record& record, QStringList& choices)
{
    std::vector<CompareOther> others;
    for (const QString& name : Workbench::CompareProjectFiles(Host.ProgramDirectory)) {
        others.push_back({Host.ProgramDirectory + name, -1});
        choices << QStringLiteral("project %1").arg(name);
    }
    for (int row = 0; row < Model->rowCount(); ++row) {
        const History::Record& other = Model->RecordAt(row);
        if (other.Number == record.Number || other.Image.isEmpty())
            continue;
        others.push_back({QString(), row});
        choices << QStringLiteral("record %1  %2  %3  \"%4\"")
                       .arg(other.Number)
                       .arg(other.Local, other.Operation, other.Description);
    }
    return others;
}

void HistoryPage::CompareClick()
{
    History::Record record;
    ImageWords image{};
    if (!SelectedImage(record, image))
        return;
    QStringList choices;
    const std::vector<CompareOther> others = CompareOthers(record, choices);
    const Workbench::CompareSide first{QStringLiteral("record %1").arg(record.Number), image};
    const auto linesOf = [&](int choice) -> QStringList {
        const CompareOther& other = others[size_t(choice)];
        const Workbench::CompareSideOutcome second =
            other.Row < 0 ? Workbench::ProjectSide(other.Path, *Host.Settings)
                          : Workbench::RecordSide(Host.Folder(), Model->RecordAt(other.Row));
        if (second.Status != Workbench::CompareSideStatus::Loaded)
            return {second.Reason};
        return Workbench::CompareLines(*Host.Settings, Host.CalibrateOption, first, second.Side);
    };
    CompareDialog dialog(
        QStringLiteral("Compare record %1").arg(record.Number), choices, linesOf,
        [&](const QStringList& lines) {
            PrintWith(Host.ProgramDirectory + QStringLiteral("compare-%1.pdf").arg(record.Number),
                      [&](QPrinter& printer) { return PaintLinePages(printer, lines); });
        },
        this);
    dialog.exec();
}

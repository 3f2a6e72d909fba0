#include "window/history/HistoryPage.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>

#include "history/RecordChoice.h"
#include "io/FilePaths.h"
#include "paint/PagePainting.h"
#include "window/history/HistoryTable.h"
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
    Scope->setGeometry(70, 20, 170, 24);
    ScopeLabel = Caption(this, QStringLiteral("&Show:"), Scope, {20, 24, 48, 16});
    ScopeLabel->setObjectName(QStringLiteral("LabelHistoryScope"));

    Filter = new QLineEdit(this);
    Filter->setObjectName(QStringLiteral("EditHistoryFilter"));
    Filter->setGeometry(320, 20, 290, 24);
    Filter->setClearButtonEnabled(true);
    FilterLabel = Caption(this, QStringLiteral("&Filter:"), Filter, {264, 24, 52, 16});
    FilterLabel->setObjectName(QStringLiteral("LabelHistoryFilter"));

    Model = new HistoryTable(this);
    Records = new QTableView(this);
    Records->setObjectName(QStringLiteral("GridHistory"));
    Records->setModel(Model);
    Records->setGeometry(20, 70, 590, 150);
    Records->setSelectionBehavior(QAbstractItemView::SelectRows);
    Records->setSelectionMode(QAbstractItemView::SingleSelection);
    Records->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Records->setTabKeyNavigation(false);
    Records->setWordWrap(false);
    Records->verticalHeader()->setDefaultSectionSize(18);
    Records->horizontalHeader()->setStretchLastSection(true);
    for (const auto& [column, width] : {std::pair{HistoryTable::TimeColumn, 170},
                                        {HistoryTable::OperationColumn, 60},
                                        {HistoryTable::PortColumn, 130},
                                        {HistoryTable::DescriptionColumn, 120},
                                        {HistoryTable::OutcomeColumn, 130}})
        Records->setColumnWidth(column, width);
    RecordsLabel = Caption(this, QStringLiteral("&Records"), Records, {20, 52, 120, 16});
    RecordsLabel->setObjectName(QStringLiteral("LabelHistoryRecords"));

    DetailsText = new QPlainTextEdit(this);
    DetailsText->setObjectName(QStringLiteral("MemoHistoryDetails"));
    DetailsText->setReadOnly(true);
    DetailsText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    DetailsText->setLineWrapMode(QPlainTextEdit::NoWrap);
    DetailsText->setTabChangesFocus(true);
    DetailsText->setGeometry(20, 244, 590, 128);
    DetailsLabel = Caption(this, QStringLiteral("De&tails"), DetailsText, {20, 226, 120, 16});
    DetailsLabel->setObjectName(QStringLiteral("LabelHistoryDetails"));

    PrintButton = new QPushButton(QStringLiteral("&Print"), this);
    PrintButton->setObjectName(QStringLiteral("ButtonHistoryPrint"));
    PrintButton->setGeometry(20, 380, 80, 28);
    PrintButton->setAutoDefault(false);
    OpenButton = new QPushButton(QStringLiteral("&Open as project"), this);
    OpenButton->setObjectName(QStringLiteral("ButtonHistoryOpen"));
    OpenButton->setGeometry(106, 380, 130, 28);
    OpenButton->setAutoDefault(false);
    for (QPushButton* button : {PrintButton, OpenButton})
        button->setAccessibleName(button->text().remove(u'&'));

    setTabOrder(Scope, Filter);
    setTabOrder(Filter, Records);
    setTabOrder(Records, DetailsText);
    setTabOrder(DetailsText, PrintButton);
    setTabOrder(PrintButton, OpenButton);

    connect(Scope, &QComboBox::activated, this, &HistoryPage::Reload);
    connect(Filter, &QLineEdit::textChanged, this, &HistoryPage::Reload);
    connect(Records->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &HistoryPage::ShowDetails);
    connect(PrintButton, &QPushButton::clicked, this, &HistoryPage::PrintClick);
    connect(OpenButton, &QPushButton::clicked, this, &HistoryPage::OpenAsProjectClick);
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
    if (Host.Transferring && Host.Transferring()) {
        // Read once the transfer has ended.
        Stale = true;
        return;
    }
    Reload();
}

void HistoryPage::TransferEnded()
{
    if (isVisible())
        Reload();
    else
        Stale = true;
}

void HistoryPage::Reload()
{
    if (!Host.Folder || (Host.Transferring && Host.Transferring()))
        return;
    Stale = false;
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
    int row = selected > 0 ? Model->RowOf(selected) : -1;
    if (row < 0 && Model->rowCount() > 0)
        row = 0;
    if (row >= 0)
        Records->setCurrentIndex(Model->index(row, 0));
    ShowDetails();
}

void HistoryPage::ShowDetails()
{
    const QModelIndex current = Records->currentIndex();
    const bool chosen = current.isValid();
    const History::Record* record = chosen ? &Model->RecordAt(current.row()) : nullptr;
    PrintButton->setEnabled(record && !record->Image.isEmpty());
    OpenButton->setEnabled(record && !record->Image.isEmpty());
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
        Workbench::RecordDetails(*Model->Log(), Host.Folder(), *record, {*Host.Lists, Host.CalibrateOption});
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
    QString error;
    if (History::LoadImage(Host.Folder(), record, image, &error))
        return true;
    if (Host.ErrorBox)
        Host.ErrorBox(QStringLiteral("The image of record %1 cannot be read   \r\n").arg(record.Number), error);
    return false;
}

void HistoryPage::PrintClick()
{
    History::Record record;
    ImageWords image{};
    if (!SelectedImage(record, image))
        return;
    QPrinter printer(QPrinter::HighResolution);
    const QString stem =
        record.Image.isEmpty() ? QStringLiteral("record") : record.Image.left(record.Image.lastIndexOf(u'.'));
    printer.setOutputFileName(Host.ProgramDirectory + stem + QStringLiteral(".pdf"));
    printer.setOutputFormat(QPrinter::NativeFormat);
    if (!Host.RunPrintDialog || !Host.RunPrintDialog(printer))
        return;
    // The footer names the project file the record names, else the image
    // the history keeps.
    PrintPage page = Workbench::PrintPageOfImage(*Host.Lists, image);
    QString file = record.ProjectFile.isEmpty() ? Host.Folder() + record.Image : record.ProjectFile;
    if (!file.startsWith(u'/'))
        file = Host.ProgramDirectory + file;
    const qsizetype slash = file.lastIndexOf(u'/');
    SetFooterTexts(page, file.left(slash + 1), file.mid(slash + 1), QDateTime::currentDateTime(), Host.Formats);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(Host.PrintTitle);
    bool printed = PaintProjectPage(printer, page) && printer.printerState() != QPrinter::Error;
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

void HistoryPage::OpenAsProjectClick()
{
    History::Record record;
    ImageWords image{};
    if (SelectedImage(record, image) && Host.OpenAsProject)
        Host.OpenAsProject(image);
}

/*
 * Builds the setup window and gives the other parts of the class small operations on its widgets.
 * The constructor lays out and labels the form, connects the signals and sets up model, link,
 * projects and print; FormCreate then reads the INI file, fills the lists and ends in
 * FormCreateFinish, which shows the window. Afterwards control comes in through signals, the event
 * filter and closeEvent, which runs FormClose once. Tabs and pages are paired by index alone, so
 * their order must agree. The history page can be removed, after which its pointer is null.
 */
#include "window/MVQ40a.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "core/model/SettingNames.h"
#include "core/profile/ProfileFile.h"
#include "core/text/Cp1252.h"
#include "ui_MVQ40a.h"
#include "window/AccessibleSettings.h"
#include "window/ReadablePalette.h"
#include "window/SettingControls.h"

namespace
{

// Paints the data grid's cells through the window's draw-cell handler.
class DataCellDelegate final : public QStyledItemDelegate
{
  public:
    using DrawCell = std::function<void(QPainter*, int column, int row, const QRect&)>;
    DataCellDelegate(DrawCell draw, QObject* parent) : QStyledItemDelegate(parent), Draw(std::move(draw)) {}
    // The base class's paint is not called, so a cell shows only what Draw paints: no item text,
    // selection or focus frame of the style.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Draw(painter, index.column(), index.row(), option.rect);
    }

  private:
    DrawCell Draw;
};

// The labels of a setting's control: the group caption nearest above or
// beside it, and (for a list) its own caption right in front of it on its
// line. A label's text counts as the setting names give it: "&Voltage:" is
// "Voltage".
QList<QLabel*> CaptionLabelsOf(const QWidget* control, const QString& group, const QString& caption, bool list)
{
    // The colon goes after the trimming, so "Voltage: " also gives "Voltage"; a blank in front of
    // the colon would stay and spoil the match.
    const auto captionText = [](const QLabel* label) {
        QString text = label->text().remove(QLatin1Char('&')).trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text;
    };
    const QRect at = control->geometry();
    QLabel* groupLabel = nullptr;
    QLabel* ownLabel = nullptr;
    // Geometry is relative to the parent, so only labels with the same parent as the control can
    // be compared with it.
    for (QLabel* label : control->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect place = label->geometry();
        const QString text = captionText(label);
        // Of several captions with the group's text the lowest one that starts no deeper than the
        // control's bottom wins: with tops at 10 and 80 and a control from 90 to 110, the one at
        // 80.
        if (!group.isEmpty() && text == group && place.top() <= at.bottom() &&
            (!groupLabel || place.top() > groupLabel->geometry().top()))
            groupLabel = label;
        // The two must overlap in height, and the label must end before the control starts; of
        // several such labels the rightmost, thus the nearest, is taken.
        const bool inFront = place.top() < at.bottom() && place.bottom() > at.top() && place.right() <= at.left();
        if (list && text == caption && inFront && (!ownLabel || place.right() > ownLabel->geometry().right()))
            ownLabel = label;
    }
    QList<QLabel*> labels;
    // Either may be null, and one label can fill both roles when group and caption have the same
    // text; it is then listed once.
    for (QLabel* label : {groupLabel, ownLabel})
        if (label && !labels.contains(label))
            labels << label;
    return labels;
}

// A label that a control follows closely on the same line.
bool HasControlBehind(const QLabel* label)
{
    const QRect own = label->geometry();
    for (const QObject* child : label->parentWidget()->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        // Labels do not count as controls, so a caption followed only by a value label is not
        // treated as a field label. Children that are no widgets fail the cast.
        if (!widget || widget == label || qobject_cast<const QLabel*>(widget))
            continue;
        const QRect other = widget->geometry();
        const bool sameLine = other.top() < own.bottom() && other.bottom() > own.top();
        // The gap is at most 24 pixels: a label at x 10 with width 50 has its right edge at 59, so
        // a control starting at 83 counts and one at 84 does not.
        if (sameLine && other.left() >= own.right() && other.left() - own.right() <= 24)
            return true;
    }
    return false;
}

// A size in pixels does not grow with the screen's logical resolution, which suits a window whose
// size is fixed in pixels.
QFont PixelFont(const QString& family, int pixels, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

// Labels size themselves to their text. The status values may grow to
// the end of the panel; a field label that sits in front of its control
// grows to the left, so that it still ends where the layout put it.
void TMVQ40Setup::SizeLabels()
{
    for (QLabel* label : findChildren<QLabel*>()) {
        const int width = label->sizeHint().width();
        // A label on a page of the status notebook has that notebook as its grandparent.
        if (label->parentWidget() && label->parentWidget()->parentWidget() == ui->NotebookStatus)
            label->resize(ui->NotebookStatus->width() - label->x(), label->height());
        else if (width > label->width() && HasControlBehind(label))
            label->setGeometry(label->x() + label->width() - width, label->y(), width, label->height());
        else if (width > label->width())
            label->resize(width, label->height());
    }
}

// The tab bar under the pages, and the data grid's cells drawn by the
// window.
void TMVQ40Setup::SetUpTabsAndGrid()
{
    ui->TabSetMain->setShape(QTabBar::RoundedSouth);
    ui->TabSetMain->setExpanding(false);
    ui->TabSetMain->setDrawBase(false);
    // The blanks and ampersands are part of the key: RemoveHistoryPage and FormCreate find their
    // tabs by exactly these texts, so a change here must be made there too.
    for (const char* text :
         {"    &Master    ", "    Relay &1    ", "    Relay &2    ", "    &History    ", "    D&ata    "})
        ui->TabSetMain->addTab(QString::fromLatin1(text));
    ui->TabSetMain->setCurrentIndex(0);
    TabsForReaders(ui->TabSetMain);

    // The grid does not own a delegate set on it; as the delegate's parent it deletes it all the
    // same.
    ui->StringGridData->setItemDelegate(
        new DataCellDelegate([this](QPainter* painter, int column, int row,
                                    const QRect& rect) { StringGridDataDrawCell(painter, column, row, rect); },
                             ui->StringGridData));
    ui->StringGridData->setSelectionMode(QAbstractItemView::NoSelection);
    ui->StringGridData->setFocusPolicy(Qt::StrongFocus);
    for (int r = 0; r < ui->StringGridData->rowCount(); ++r)
        for (int c = 0; c < ui->StringGridData->columnCount(); ++c)
            ui->StringGridData->setItem(r, c, new QTableWidgetItem());
}

TMVQ40Setup::TMVQ40Setup(Environment env, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TMVQ40Setup>()), Env(std::move(env))
{
    // Must be set before FormCreate, since reading the INI file can already show an error box.
    if (!Env.Dialogs)
        Env.Dialogs = std::make_shared<MessageBoxDialogs>(this);
    ui->setupUi(this);
    setObjectName(QStringLiteral("MVQ40Setup"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(645, 466);
    // Comes before SizeLabels and SpaceStatusValues, which measure text in the fonts set here.
    ApplyFonts();

    // Disabled settings stay readable, the status panel takes the palette's
    // colours; again whenever the palette or the style changes.
    ApplyPalettes();
    SizeLabels();
    SpaceStatusValues();
    LabelSettingsForReaders();

    SetUpTabsAndGrid();

    TimerPrint = new QTimer(this);
    TimerPrint->setObjectName(QStringLiteral("TimerPrint"));
    TimerPrint->setInterval(500);

    ConnectHandlers();
    InitModel();
    InitLink();
    InitProjects();
    InitPrint();
    Link.TransmitTimer().Start();
    // Installed on the application, the filter sees the events of every widget; eventFilter itself
    // narrows them to the keys of this window's focus widget.
    qApp->installEventFilter(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Stays last: it uses what the Init calls above prepared and shows the window, which should
    // have its position by then.
    FormCreate();
}

TMVQ40Setup::~TMVQ40Setup()
{
    // Done while ui and the other members still exist, so no event is filtered through them while
    // they are being destroyed.
    qApp->removeEventFilter(this);
}

void TMVQ40Setup::ApplyPalettes()
{
    // make_unique value-initialises the form, so this pointer is null until setupUi has set it; a
    // change event can arrive before that.
    if (!ui->PanelStatus)
        return; // the form is not made yet
    const QPalette readable = ReadableDisabledPalette(palette());
    // setPalette sends a PaletteChange, which leads through changeEvent back here. The comparison
    // ends that loop once ReadableDisabledPalette returns the palette it was given.
    if (readable != palette())
        setPalette(readable);
    ui->PanelStatus->setPalette(StatusPanelPalette(palette(), ui->PanelStatus->palette()));
}

void TMVQ40Setup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ApplyPalettes();
    QWidget::changeEvent(event);
}

void TMVQ40Setup::SpaceStatusValues()
{
    // A value follows its caption after a gap, even where the caption's text
    // runs up to the value's place: the value's text starts further in.
    const Ui::TMVQ40Setup& f = *ui;
    const std::pair<QLabel*, QLabel*> pairs[] = {{f.LabelStatTarget, f.LabelStatTxtTarget},
                                                 {f.LabelStatSW, f.LabelStatTxtSoft},
                                                 {f.LabelStatAction, f.LabelStatTxtAction},
                                                 {f.LabelStatAddress, f.LabelStatTxtAddress}};
    for (const auto& [caption, value] : pairs) {
        const QFontMetrics metrics(caption->font());
        const int gap = 2 * metrics.horizontalAdvance(QLatin1Char(' '));
        const int captionEnd =
            caption->x() + caption->contentsRect().left() + metrics.horizontalAdvance(caption->text());
        // With a caption ending at 68 and a gap of 8, a value at x 70 is indented by 6, and one at
        // x 90 by 0. The lower bound matters because QLabel takes a negative indent as a request
        // for its own default.
        value->setIndent(std::max(0, captionEnd + gap - value->x()));
    }
}

void TMVQ40Setup::LabelSettingsForReaders()
{
    const ImageNames names(BuiltInCatalogue(), true);
    for (const NamedSetting& setting : names.Settings()) {
        if (setting.Kind != NamedKind::List && setting.Kind != NamedKind::RelayBox &&
            setting.Kind != NamedKind::Calibrate && setting.Kind != NamedKind::DynEnb)
            continue;
        QWidget* control = findChild<QWidget*>(QString::fromStdString(setting.Control));
        // A setting without a widget of its name is passed over; the parent is needed by
        // CaptionLabelsOf, which searches its labels.
        if (!control || !control->parentWidget())
            continue;
        const QString caption = QString::fromStdU16String(setting.Caption);
        LabelForReaders(control, CaptionLabelsOf(control, QString::fromStdU16String(setting.Group), caption,
                                                 setting.Kind == NamedKind::List));
        // A check box says its caption without the blank in front of its text.
        if (auto* box = qobject_cast<QCheckBox*>(control))
            box->setAccessibleName(caption);
    }
    // Every caption on the pages labels only the controls that name it.
    for (QWidget* panel : {static_cast<QWidget*>(ui->PanelMaster), static_cast<QWidget*>(ui->PanelRelay1),
                           static_cast<QWidget*>(ui->PanelRelay2)})
        for (QLabel* label : panel->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            CaptionForReaders(label);
    ProgressForReaders(ui->LabelStatTxtAddress, ui->LabelStatAddress);
    StatusForReaders(ui->LabelStatTxtTarget, ui->LabelStatTarget);
    StatusForReaders(ui->LabelStatTxtSoft, ui->LabelStatSW);
    StatusForReaders(ui->LabelStatTxtAction, ui->LabelStatAction);
    FieldForReaders(ui->CmbBoxDescription, ui->LabelDesciptionTxt);
    FrameForReaders(this);
}

void TMVQ40Setup::ApplyFonts()
{
    setFont(PixelFont(QStringLiteral("System"), 13, true));
    ui->TabSetMain->setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11, true));
    ui->StringGridData->setFont(PixelFont(QStringLiteral("Fixedsys"), 12, false));
}

void TMVQ40Setup::ConnectHandlers()
{
    Ui::TMVQ40Setup& f = *ui;
    // activated comes only from the user's choice, so selecting an item from code does not run the
    // change handler.
    for (const SettingControls::ListControl& list : SettingControls::Lists)
        connect(f.*list.Control, &QComboBox::activated, this, list.Change);
    // Unlike activated, toggled also fires when code changes the check mark, so these handlers run
    // then too.
    for (const SettingControls::BoxControl& box : SettingControls::Boxes)
        connect(f.*box.Control, &QCheckBox::toggled, this, box.Change);

    connect(f.CmbBoxDescription, &DescriptionComboBox::descriptionChanged, this, &TMVQ40Setup::CmbBoxDescriptionChange);
    // The order of these connections counts: Qt calls the slots of a signal in the order
    // connected, so the transfer returns before the trace report and then the history run.
    connect(f.ButtonWrite, &QPushButton::clicked, this, &TMVQ40Setup::ButtonWriteClick);
    connect(f.ButtonRead, &QPushButton::clicked, this, &TMVQ40Setup::ButtonReadClick);
    // Behind each transfer, once its own boxes are done.
    connect(f.ButtonWrite, &QPushButton::clicked, this, &TMVQ40Setup::ReportLineTraceFailure);
    connect(f.ButtonRead, &QPushButton::clicked, this, &TMVQ40Setup::ReportLineTraceFailure);
    connect(f.ButtonWrite, &QPushButton::clicked, this, &TMVQ40Setup::HistoryTransferEnded);
    connect(f.ButtonRead, &QPushButton::clicked, this, &TMVQ40Setup::HistoryTransferEnded);
    connect(f.ButtonProjectNew, &QPushButton::clicked, this, &TMVQ40Setup::ButtonProjectNewClick);
    connect(f.ButtonProjectEdit, &QPushButton::clicked, this, &TMVQ40Setup::ButtonProjectEditClick);
    connect(f.ButtonProjectCancel, &QPushButton::clicked, this, &TMVQ40Setup::ButtonProjectCancelClick);
    connect(f.ButtonProjectSave, &QPushButton::clicked, this, &TMVQ40Setup::ButtonProjectSaveClick);
    connect(f.ButtonProjectPrint, &QPushButton::clicked, this, &TMVQ40Setup::ButtonProjectPrintClick);
    for (QPushButton* exit : {f.ButtonExit1, f.ButtonExit2, f.ButtonExit3, f.ButtonExit4, f.ButtonExit5})
        connect(exit, &QPushButton::clicked, this, &TMVQ40Setup::ButtonExitClick);
    connect(f.TabSetMain, &QTabBar::currentChanged, this, &TMVQ40Setup::TabSetMainChange);

    connect(TimerPrint, &QTimer::timeout, this, &TMVQ40Setup::TimerPrintTimer);
}

DescriptionComboBox* TMVQ40Setup::DescriptionBox() const
{
    return ui->CmbBoxDescription;
}

void TMVQ40Setup::ShowChangeStatus(const QString& change)
{
    ui->LabelStatTxtChange->setText(change);
    // An empty text brings back the normal status page, whichever page was shown before.
    ui->NotebookStatus->setCurrentWidget(change.isEmpty() ? ui->Status : ui->Change);
}

QString TMVQ40Setup::ChosenPort() const
{
    // With no port selected the result is empty, and FormClose passes that on to be stored as
    // CommPort.
    return ui->CmbBoxPort->currentIndex() >= 0 ? ui->CmbBoxPort->currentText() : QString();
}

void TMVQ40Setup::FocusFirstSetting()
{
    ui->CmbBoxVoltNom->setFocus();
}

QComboBox* TMVQ40Setup::PortList() const
{
    return ui->CmbBoxPort;
}

void TMVQ40Setup::RemoveHistoryPage()
{
    const QString historyTab = QStringLiteral("    &History    ");
    // Counting down keeps the indexes still to be visited valid after a removal.
    for (int i = ui->TabSetMain->count() - 1; i >= 0; --i)
        if (ui->TabSetMain->tabText(i) == historyTab)
            ui->TabSetMain->removeTab(i);
    // removeWidget only takes the page out of the notebook, hence the delete. Tab and page must go
    // together: Data then moves from 4 to 3 in the tab bar and has to do so among the pages as
    // well.
    ui->NotebookMain->removeWidget(ui->History);
    delete ui->History;
    // Later code has to test this pointer, as FormKeyPress and TabSetMainChange do.
    ui->History = nullptr;
    ui->ButtonExit5 = nullptr;
}

HistoryPage* TMVQ40Setup::ShownHistoryPage() const
{
    return ui->History;
}

void TMVQ40Setup::ShowMasterTab()
{
    // The page follows through currentChanged and TabSetMainChange; nothing is sent if the tab is
    // already selected.
    ui->TabSetMain->setCurrentIndex(0);
}

void TMVQ40Setup::ShowPrintText(const QString& text)
{
    ui->LabelStatTxtPrint->setText(text);
}

void TMVQ40Setup::ShowPrintPage()
{
    ui->NotebookStatus->setCurrentWidget(ui->Print);
}

void TMVQ40Setup::LeavePrintPage()
{
    // Another page, such as the change status, may have replaced the print page meanwhile and is
    // then left showing.
    if (ui->NotebookStatus->currentWidget() == ui->Print)
        ui->NotebookStatus->setCurrentWidget(ui->Status);
}

void TMVQ40Setup::EnablePrintButton(bool enabled)
{
    ui->ButtonProjectPrint->setEnabled(enabled);
}

// The port the INI file names, none selected when it is not in the list.
void TMVQ40Setup::SelectIniPort()
{
    const std::string port = Ini->GetString("Setup", "CommPort", DefaultCommPort);
    const QString portName = QString::fromStdU16String(Cp1252::DecodeString(port));
    // Clearing first means that a name without a match leaves no selection. Letter case is
    // ignored, so "com3" finds "COM3". Needs the INI file read and the port list filled.
    ui->CmbBoxPort->setCurrentIndex(-1);
    for (int i = 0; i < ui->CmbBoxPort->count(); ++i) {
        if (ui->CmbBoxPort->itemText(i).compare(portName, Qt::CaseInsensitive) == 0) {
            ui->CmbBoxPort->setCurrentIndex(i);
            break;
        }
    }
}

void TMVQ40Setup::FormCreate()
{
    // Where the files live, and the title without a project.
    ProgramDirectory = Env.ProgramDirectory;
    IniPath = Env.IniPath;
    Projects.Files.clear();
    // The cut falls on the version: a window title of 24 characters plus the separator leaves 3
    // for it.
    BaseTitle = (windowTitle() + QStringLiteral(" - ") + QStringLiteral(MVQ_VERSION_TEXT)).left(30);
    // The bevel shows as a frame around the inset main panel.
    ui->PanelMain->setGeometry(5, 5, width() - 9, height() - 10);
    // With the window at 645 by 466 the panel is 636 by 456, the tabs start at 434, and the pages,
    // from 1 with height 433, end right above them.
    ui->TabSetMain->setGeometry(1, ui->PanelMain->height() - 22, ui->PanelMain->width() - 2, 21);
    ui->NotebookMain->setGeometry(1, 1, ui->PanelMain->width() - 2, ui->TabSetMain->y() - 1);
    // The INI file, then the line trace it may ask for. (The message boxes'
    // text-only buttons are the dialog seam's.)
    OpenIniFile();
    OpenLineTrace();
    // The page of the selected tab.
    ui->NotebookMain->setCurrentIndex(ui->TabSetMain->currentIndex());
    // The port list and the settings' lists, without a selection, and the
    // boxes unchecked.
    FillPortList();
    FillChoiceLists();
    SelectDefaultChoices();
    ClearCheckBoxes();
    RefreshTitle();
    SelectIniPort();
    // The Data page only with [Setup] Debug.
    Debug = Ini->GetBool("Setup", "Debug", false);
    if (!Debug) {
        // Data is the last tab, so the others keep their indexes. Its page stays in the notebook,
        // and ui->Data remains valid for FormKeyPress.
        for (int i = ui->TabSetMain->count() - 1; i >= 0; --i)
            if (ui->TabSetMain->tabText(i) == QStringLiteral("    D&ata    "))
                ui->TabSetMain->removeTab(i);
    }
    // [Setup] Calibrate offers the calibration boxes while a project is
    // changed.
    Calibrate = Ini->GetBool("Setup", "Calibrate", false);
    ReadBeforeWrite = Ini->GetBool("Setup", "ReadBeforeWrite", false);
    InitHistory();

    FormCreateFinish();
}

void TMVQ40Setup::RefreshTitle()
{
    QString title = BaseTitle;
    // The file name comes first, so the cut takes the end of the base title: a name of 40
    // characters leaves 17 of it.
    if (!CurrentProjectFile.isEmpty())
        title = (CurrentProjectFile + QStringLiteral(" - ") + title).left(60);
    setWindowTitle(title);
    ApplicationTitle = title;
}

void TMVQ40Setup::TabSetMainChange(int newTab)
{
    // The tab bar reports -1 when it has no current tab; the page then stays.
    if (newTab >= 0 && newTab < ui->NotebookMain->count())
        ui->NotebookMain->setCurrentIndex(newTab);
    if (ui->History && ui->NotebookMain->currentWidget() == ui->History)
        ui->History->Opened();
}

const QString TMVQ40Setup::SettingsErrorText = QStringLiteral("Error in settings     \r\n\r\n");

void TMVQ40Setup::ErrorBox(const QString& text, const QString& details)
{
    // This and InfoBox rely on the constructor having made sure that Dialogs is set.
    Env.Dialogs->ErrorBox(text, details);
}

void TMVQ40Setup::InfoBox(const QString& text, const QString& details)
{
    Env.Dialogs->InfoBox(text, details);
}

void TMVQ40Setup::ProcessMessages()
{
    Session::SerialLink::ProcessMessages();
}

void TMVQ40Setup::closeEvent(QCloseEvent* event)
{
    // A held close leaves Closing false, so the next attempt asks HoldClose again.
    if (!Closing && HoldClose()) {
        event->ignore();
        return;
    }
    if (!Closing) {
        // Set before FormClose, which runs the event loop for up to half a second or more: a
        // second close event arriving then is simply accepted instead of shutting down twice.
        Closing = true;
        FormClose();
    }
    event->accept();
}

// Which settings a Read or a verify found different, by name: the details
// of their message boxes, and marks on the controls of the pages (a frame
// and a tooltip with the saved project's value) until the settings are
// saved, another project is loaded or the next Read or Write begins.
#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTabBar>

#include <algorithm>
#include <vector>

#include "core/model/SettingNames.h"
#include "io/StdTexts.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace
{

// A strong orange, darker on a light window and lighter on a dark one, so
// that it stands out in either palette and is not taken for the focus or a
// selection.
QColor MarkColour(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? QColor(255, 170, 60) : QColor(214, 92, 0);
}

// A frame just outside a control, drawn over the control's parent. It
// follows the control's place and visibility and lets the mouse through;
// the control carries the tooltip while it is marked.
class DifferenceMark final : public QWidget
{
    Q_OBJECT

  public:
    DifferenceMark(QWidget* control, const QString& toolTip)
        : QWidget(control->parentWidget()), Control(control), OldToolTip(control->toolTip())
    {
        setObjectName(QStringLiteral("DifferenceMark") + control->objectName());
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        control->setToolTip(toolTip);
        control->installEventFilter(this);
        Follow();
    }
    ~DifferenceMark() override
    {
        if (Control)
            Control->setToolTip(OldToolTip);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            Follow();
            break;
        default:
            break;
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(MarkColour(palette()), PenWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = PenWidth / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
    }

  private:
    void Follow()
    {
        QRect place = Control->geometry();
        // A check box is wider than its caption: the frame ends after the text.
        if (qobject_cast<QAbstractButton*>(Control.data()))
            place.setWidth(std::min(place.width(), Control->sizeHint().width() + 2));
        setGeometry(place.adjusted(-Margin, -Margin, Margin, Margin));
        setVisible(!Control->isHidden());
        raise();
    }

    static constexpr int Margin = 3;
    static constexpr int PenWidth = 3;
    QPointer<QWidget> Control;
    QString OldToolTip;
};

// The tooltip lines of each control to mark, in the order of the pages.
struct Marks {
    std::vector<std::pair<NamedSetting, QStringList>> Controls;
    QStringList* Of(const NamedSetting& setting)
    {
        if (setting.Control.empty())
            return nullptr;
        for (auto& [named, lines] : Controls)
            if (named.Control == setting.Control)
                return &lines;
        Controls.push_back({setting, {}});
        return &Controls.back().second;
    }
};

void PutMarks(QWidget& window, QTabBar* tabs, const Marks& marks)
{
    for (const auto& [setting, lines] : marks.Controls) {
        QWidget* control = window.findChild<QWidget*>(FromUtf8(setting.Control));
        if (!control)
            continue;
        new DifferenceMark(control, lines.join(QLatin1Char('\n')));
        const int tab = int(setting.Page);
        if (tab < tabs->count())
            tabs->setTabTextColor(tab, MarkColour(window.palette()));
    }
}

} // namespace

QString TMVQ40Setup::MarkReadDifferences(bool same)
{
    ClearDifferenceMarks();
    const bool calibration =
        CalibrationShown(Calibrate, Model.Pages.Image()) || (!same && CalibrationShown(Calibrate, ProjectImage));
    const ImageNames names(Model.Settings, calibration);
    QStringList lines;
    Marks marks;
    // The device's value of each setting named by a difference line.
    std::vector<std::pair<std::string, std::u16string>> deviceValues;
    if (!same) {
        const QString file = ProjectFileOf(FindProject(SavedDescription));
        const std::u16string project = (QStringLiteral("project ") + file).trimmed().toStdU16String();
        for (const SettingDifference& difference : names.Differences(ProjectImage, Model.Pages.Image())) {
            lines << FromUtf16(DifferenceLine(difference, project, u"device"));
            deviceValues.push_back({difference.Setting.Control, difference.Second});
            if (QStringList* tip = marks.Of(difference.Setting))
                *tip << QStringLiteral("In %1: %2").arg(FromUtf16(project), FromUtf16(difference.First));
        }
    }
    for (const SettingValue& invalid : names.InvalidSettings(Model.Pages.Image())) {
        const bool listed = std::find(deviceValues.begin(), deviceValues.end(),
                                      std::pair{invalid.Setting.Control, invalid.Value}) != deviceValues.end();
        if (!listed)
            lines << FromUtf16(ValueLine(invalid));
        if (QStringList* tip = marks.Of(invalid.Setting))
            *tip << QStringLiteral("In device: %1").arg(FromUtf16(invalid.Value));
    }
    PutMarks(*this, ui->TabSetMain, marks);
    return lines.join(QLatin1Char('\n'));
}

QString TMVQ40Setup::VerifyDetails(const ImageWords& readBack) const
{
    const bool calibration = CalibrationShown(Calibrate, Model.Pages.Image()) || CalibrationShown(Calibrate, readBack);
    QStringList lines;
    for (const SettingDifference& difference :
         ImageNames(Model.Settings, calibration).Differences(Model.Pages.Image(), readBack))
        lines << FromUtf16(DifferenceLine(difference, u"written", u"read back"));
    return lines.join(QLatin1Char('\n'));
}

QString TMVQ40Setup::MarkVerifyErrors(const ImageWords& readBack)
{
    ClearDifferenceMarks();
    const bool calibration = CalibrationShown(Calibrate, Model.Pages.Image()) || CalibrationShown(Calibrate, readBack);
    Marks marks;
    for (const SettingDifference& difference :
         ImageNames(Model.Settings, calibration).Differences(Model.Pages.Image(), readBack))
        if (QStringList* tip = marks.Of(difference.Setting))
            *tip << QStringLiteral("Read back from the device: %1").arg(FromUtf16(difference.Second));
    PutMarks(*this, ui->TabSetMain, marks);
    return VerifyDetails(readBack);
}

void TMVQ40Setup::ClearDifferenceMarks()
{
    qDeleteAll(findChildren<DifferenceMark*>());
    QTabBar* tabs = ui->TabSetMain;
    for (int tab = 0; tab < tabs->count(); ++tab)
        tabs->setTabTextColor(tab, QColor());
}

#include "DifferenceMarks.moc"

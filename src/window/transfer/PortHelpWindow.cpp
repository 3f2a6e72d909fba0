#include "window/transfer/PortHelpWindow.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFile>

#include "core/ports/PortHelp.h"
#include "session/PortNames.h"
#include "ui_MVQ40a.h"
#include "window/MVQ40a.h"

namespace
{

std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Refreshes the item tooltips each time the list's popup is shown.
class PopupWatch final : public QObject
{
  public:
    PopupWatch(TMVQ40Setup& window, QObject* parent) : QObject(parent), Window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            RefreshPortListTips(Window);
        return QObject::eventFilter(watched, event);
    }

  private:
    TMVQ40Setup& Window;
};

} // namespace

QString OpenFailureDetails(const TMVQ40Setup& window, int index, int failure, const QString& reason)
{
    if (index < 0 || index >= int(Wire::PortNames.size()))
        return {};
    PortHelp::OpenFailure open;
    open.PortName = std::string(Wire::PortNames[size_t(index)]);
    open.Device = Bytes(window.PortDevice(index));
    open.Mapped = !Session::MappedPortDevice(open.PortName, window.Ini.get(), window.IniFolder()).isEmpty();
    open.IniPath = Bytes(window.IniPath);
    open.Kind = PortHelp::FailureOfOpenCode(failure);
    open.Reason = reason.toStdString();
    return Text(PortHelp::Details(open));
}

void InstallPortListTips(TMVQ40Setup& window)
{
    QComboBox* list = window.ui->CmbBoxPort;
    list->view()->window()->installEventFilter(new PopupWatch(window, list));
}

void RefreshPortListTips(TMVQ40Setup& window)
{
    QComboBox* list = window.ui->CmbBoxPort;
    for (int i = 0; i < list->count(); ++i) {
        const QString device = window.PortDevice(i);
        const QString tip = device.isEmpty()
                                ? QString()
                                : device + QStringLiteral(" (") +
                                      Text(PortHelp::Presence(PortHelp::FactsOf(Bytes(device)))) + QLatin1Char(')');
        list->setItemData(i, tip, Qt::ToolTipRole);
    }
}

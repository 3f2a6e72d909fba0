// The port help in the window: the details shown with the message box of a
// port that cannot be opened, and a tooltip on each item of the port list.
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>

#include <functional>

#include "core/ports/PortHelp.h"
#include "io/FilePaths.h"
#include "io/StdTexts.h"
#include "session/PortNames.h"
#include "window/MVQ40a.h"
#include "window/transfer/PortHelpWindow.h"

namespace
{

// Refreshes the item tooltips each time the list's popup is shown.
class PopupWatch final : public QObject
{
  public:
    PopupWatch(std::function<void()> shown, QObject* parent) : QObject(parent), Shown(std::move(shown)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            Shown();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> Shown;
};

} // namespace

QString SilenceHelp(const QString& portName, const QString& device, const Session::Asking& asked, bool forBlock)
{
    // The port's name is text, UTF-8 as the session writes it into its
    // message; the device is a path, its bytes the file system's.
    return FromUtf8(PortHelp::SilenceDetails(Utf8Of(portName), PathToBytes(device).toStdString(), asked.Requests,
                                             asked.Ms, forBlock));
}

QString TMVQ40Setup::OpenFailureDetails(int index, int failure, const QString& reason) const
{
    if (index < 0 || index >= int(Wire::PortNames.size()))
        return {};
    const std::string portName(Wire::PortNames[size_t(index)]);
    const bool mapped = !Session::MappedPortDevice(portName, Ini.get(), IniFolder()).isEmpty();
    return FromUtf8(PortHelp::OpenDetails(portName, PathToBytes(PortDevice(index)).toStdString(), mapped,
                                          PathToBytes(IniPath).toStdString(), failure, Utf8Of(reason)));
}

// Gives each item of CmbBoxPort a tooltip with the device it stands for and
// whether that device is present, brought up to date whenever the list
// opens.
void TMVQ40Setup::InstallPortListTips()
{
    QComboBox* list = PortList();
    list->view()->window()->installEventFilter(new PopupWatch([this] { RefreshPortListTips(); }, list));
}

void TMVQ40Setup::RefreshPortListTips()
{
    RereadPortMap();
    QComboBox* list = PortList();
    for (int i = 0; i < list->count(); ++i) {
        const QString device = PortDevice(i);
        const QString tip = device.isEmpty() ? QString()
                                             : device + QStringLiteral(" (") +
                                                   FromUtf8(PortHelp::PresenceOf(PathToBytes(device).toStdString())) +
                                                   QLatin1Char(')');
        list->setItemData(i, tip, Qt::ToolTipRole);
    }
}

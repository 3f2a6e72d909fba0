// The window's handlers of the serial link and the target session: the
// status line and the message boxes around the session's steps.
#include "window/MVQ40a.h"

#include <QString>

#include "io/StdTexts.h"
#include "session/Messages.h"
#include "session/PortNames.h"
#include "ui_MVQ40a.h"
#include "window/transfer/PortHelpWindow.h"

void TMVQ40Setup::InitLink()
{
    connect(ui->CmbBoxPort, &QComboBox::currentIndexChanged, this, &TMVQ40Setup::ShowPortDevice);
    ShowPortDevice();
    InstallPortListTips();
}

QString TMVQ40Setup::IniFolder() const
{
    return Env.IniPath.left(Env.IniPath.lastIndexOf(QLatin1Char('/')) + 1);
}

int TMVQ40Setup::PortToOpen()
{
    RereadPortMap();
    return ui->CmbBoxPort->currentIndex();
}

QString TMVQ40Setup::PortDevice(int index) const
{
    if (index < 0 || index >= int(Wire::PortNames.size()))
        return {};
    return Session::PortDeviceOf(Wire::PortNames[size_t(index)], Ini.get(), IniFolder(), Env.DefaultPortDevice);
}

void TMVQ40Setup::ShowPortDevice()
{
    const QString device = PortDevice(ui->CmbBoxPort->currentIndex());
    ui->CmbBoxPort->setToolTip(device.isEmpty() ? Session::Messages::NoPortSelected : device);
}

QString TMVQ40Setup::PortName(int index) const
{
    if (index < 0 || index >= int(Wire::PortNames.size()))
        return {};
    return FromUtf8(std::string(Wire::PortNames[size_t(index)]));
}

void TMVQ40Setup::ShowOpenFailure(int index, const QString& message, int failure, const QString& reason)
{
    ErrorBox(message, OpenFailureDetails(index, failure, reason));
}

void TMVQ40Setup::ClosePort()
{
    Link.Close();
}

Session::Callbacks TMVQ40Setup::LinkCallbacks()
{
    namespace Status = Session::Status;
    static const QString Words[] = {QStringLiteral("Reading"), QStringLiteral("Writing"), QStringLiteral("Verifying")};
    Session::Callbacks callbacks;
    callbacks.target = [this](const QString& text) {
        ui->LabelStatTxtTarget->setText(text);
        if (text == Status::OpeningPort || text == Status::PressTargetButton)
            ui->LabelStatTxtAction->setText(text);
        if (text == Status::OpeningPort) {
            // A new connect: no unit known until it answers.
            ui->LabelStatTxtSoft->setText(QStringLiteral("?"));
            TargetVersion = 0;
        }
    };
    callbacks.identified = [this](uint16_t version) {
        TargetVersion = version;
        ui->LabelStatTxtSoft->setText(QString::number(TargetVersion));
    };
    callbacks.block = [this](BlockPass done, int address) {
        if (address % 16 == 0)
            ShowBlockProgress(Words[int(done)], address);
    };
    const int index = ui->CmbBoxPort->currentIndex();
    callbacks.failed = [this, index](Session::Failure failure, const QString& message,
                                     const Session::ConnectResult& connect) {
        if (failure == Session::Failure::OpenFailed) {
            ShowOpenFailure(index, message, connect.openFailure, connect.openErrorString);
        } else if (failure == Session::Failure::NoResponse || failure == Session::Failure::Silence) {
            ErrorBox(message, SilenceHelp(PortName(index), PortDevice(index), TargetSession.LastAsking(),
                                          failure == Session::Failure::Silence));
        } else {
            ErrorBox(message);
        }
    };
    return callbacks;
}

void TMVQ40Setup::ShowBlockProgress(const QString& actionWord, int address)
{
    ui->LabelStatTxtAction->setText(actionWord);
    ui->LabelStatTxtAddress->setText(QString::number(address * 100 / ImageSize) + QLatin1Char('%'));
}

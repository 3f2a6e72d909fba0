// The window's own receive path, CommNotify and ReceiveReply, fed
// arbitrary bytes in arbitrary pieces through a port that hands over what
// the harness queued instead of what a device sent (a pseudo-terminal is
// far too slow for fuzzing). After every notification the link's state
// must be what the reception rules say: the reply ready or not, the reply
// line, the bytes left waiting, the exchange over.
#include <QApplication>
#include <QSerialPort>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "ReceptionModel.h"
#include "support/WindowProbe.h"
#include "window/MVQ40a.h"

namespace
{

// A port that is open without a device: reads take the queued bytes.
class FeedPort final : public QSerialPort
{
  public:
    ~FeedPort() override { QIODevice::close(); }
    bool Start() { return isOpen() || QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
    void close() override { QIODevice::close(); }
    qint64 bytesAvailable() const override { return qint64(Waiting.size()) + QIODevice::bytesAvailable(); }
    std::string Waiting;

  protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const size_t n = std::min(size_t(maxSize), Waiting.size());
        std::memcpy(data, Waiting.data(), n);
        Waiting.erase(0, n);
        return qint64(n);
    }
    qint64 writeData(const char*, qint64 maxSize) override { return maxSize; }
};

class SilentDialogs final : public IDialogs
{
  public:
    void ErrorBox(const QString&, const QString&) override {}
    void InfoBox(const QString&, const QString&) override {}
};

constexpr int Device = 7;

struct Bench {
    QTemporaryDir Folder;
    std::unique_ptr<TMVQ40Setup> Window;
    FeedPort* Port = nullptr;
};

Bench* TheBench = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    TheBench = new Bench;
    Environment env;
    env.ProgramDirectory = TheBench->Folder.path() + QLatin1Char('/');
    env.IniPath = env.ProgramDirectory + QStringLiteral("MVQ40SETUP.INI");
    env.Dialogs = std::make_shared<SilentDialogs>();
    env.DecimalSeparator = QLatin1Char('.');
    TheBench->Window = std::make_unique<TMVQ40Setup>(env);
    auto port = std::make_unique<FeedPort>();
    TheBench->Port = port.get();
    WindowProbe::Link(*TheBench->Window).Port = std::move(port);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMVQ40Setup& w = *TheBench->Window;
    FeedPort& port = *TheBench->Port;
    if (!port.Start())
        std::abort();
    port.Waiting.clear();
    LinkState& link = WindowProbe::Link(w);
    link.PortOpen = true;
    link.PortHandle = Device;
    link.ReceiveBusy = false;
    link.ReplyLine.clear();

    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    Fuzz::Choices choices(Fuzz::Hash(stream));
    Fuzz::ReceptionModel model;
    for (const std::string_view piece : Fuzz::Pieces(stream, choices, 80)) {
        port.Waiting += piece;
        const std::optional<Fuzz::Take> take = model.Arrive(piece);
        // As the port's readyRead handler: a notification when a CR waits.
        const bool notify = port.Waiting.find('\r') != std::string::npos;
        if (notify != take.has_value())
            std::abort();
        if (!notify)
            continue;
        link.ReplyReady = false;
        link.ExchangePending = true;
        w.CommNotify(Device, EvRxFlag);
        if (link.ReplyReady != take->Signalled || link.ExchangePending || link.ReceiveBusy)
            std::abort();
        if (link.ReplyLine.toLatin1().toStdString() != take->Line)
            std::abort();
        if (port.Waiting != model.Queue())
            std::abort();
    }
    // A notification for another device, or after the port closed, changes
    // nothing.
    link.ReplyReady = false;
    port.Waiting = "S15013A\r";
    w.CommNotify(Device + 1, EvRxFlag);
    link.PortOpen = false;
    w.CommNotify(Device, EvRxFlag);
    if (link.ReplyReady || port.Waiting.size() != 8)
        std::abort();
    return 0;
}

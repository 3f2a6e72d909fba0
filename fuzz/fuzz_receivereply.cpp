// The link's own receive path, CommNotify and ReceiveReply (the window's
// run them), fed arbitrary bytes in arbitrary pieces through a line that
// hands over what the harness queued instead of what a device sent (a
// pseudo-terminal is far too slow for fuzzing). After every notification
// the link's state must be what the reception rules say: the reply ready
// or not, the reply line, the bytes left waiting, the exchange over.
#include <QCoreApplication>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "ReceptionModel.h"
#include "session/SerialLink.h"
#include "session/SerialPortTransport.h"

namespace
{

// A line that is open without a device: reads take the queued bytes.
class FeedLine final : public Session::Transport
{
  public:
    void SetEvents(Events) override {}
    Session::LinkClock& Clock() override { return Loop; }
    Session::PortOpenOutcome Open(const QString&) override
    {
        Opened = true;
        return {Session::PortOpenStatus::Opened, 0, {}};
    }
    void Close() override { Opened = false; }
    bool IsOpen() const override { return Opened; }
    int Handle() const override { return Opened ? Device : -1; }
    void Write(std::string_view) override {}
    qint64 Available() const override { return qint64(Waiting.size()); }
    QByteArray Peek(qint64 count) const override { return QByteArray::fromStdString(Waiting.substr(0, size_t(count))); }
    qint64 Read(char* data, qint64 maxSize) override
    {
        const size_t n = std::min(size_t(maxSize), Waiting.size());
        std::memcpy(data, Waiting.data(), n);
        Waiting.erase(0, n);
        return qint64(n);
    }
    void DropInput() override { Waiting.clear(); }

    static constexpr int Device = 7;
    std::string Waiting;

  private:
    Session::EventLoopClock Loop;
    bool Opened = false;
};

constexpr int Device = FeedLine::Device;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto line = std::make_unique<FeedLine>();
    FeedLine& port = *line;
    Session::SerialLink link(std::move(line));
    if (link.Open(QStringLiteral("feed")).Status != Session::PortOpenStatus::Opened || link.Handle() != Device)
        std::abort();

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
        // A command out: no reply, the exchange open.
        link.SendCommand("s");
        link.CommNotify(Device, EvRxFlag);
        if (link.HasReply() != take->Signalled || link.ExchangeOpen())
            std::abort();
        if (link.Reply().toLatin1().toStdString() != take->Line)
            std::abort();
        if (port.Waiting != model.Queue())
            std::abort();
    }
    // A notification for another device, or after the port closed, changes
    // nothing.
    link.ForgetReply();
    port.Waiting = "S15013A\r";
    link.CommNotify(Device + 1, EvRxFlag);
    link.Close();
    link.CommNotify(Device, EvRxFlag);
    if (link.HasReply() || port.Waiting.size() != 8)
        std::abort();
    return 0;
}

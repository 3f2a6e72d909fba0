#include "session/DeviceSession.h"

#include <chrono>
#include <optional>
#include <string>

#include "session/Messages.h"
#include "session/Trace.h"

namespace Session
{

namespace
{

constexpr int IdentifyWaitMs = 100;
constexpr int AttemptPauseMs = 25;

std::string Latin1Bytes(const QString& text)
{
    return text.toLatin1().toStdString();
}

void Show(const Callbacks& callbacks, const QString& text)
{
    if (callbacks.target)
        callbacks.target(text);
}

void Tell(const Callbacks& callbacks, Failure failure, const QString& message, const ConnectResult& connect)
{
    if (callbacks.failed)
        callbacks.failed(failure, message, connect);
}

} // namespace

const QString& SilenceMessage(BlockPass pass, int address)
{
    return pass == BlockPass::Reading || (pass == BlockPass::Writing && address == 0) ? Messages::NoResponseNotPressed
                                                                                      : Messages::NoResponseReleased;
}

DeviceSession::DeviceSession(SerialLink& link) : Link(link) {}

void DeviceSession::Ask(std::string_view request)
{
    // A port that went away sends nothing.
    if (Link.IsOpen())
        ++Asked.Requests;
    Link.SendCommand(request);
    Link.AwaitExchange();
}

void DeviceSession::BeginAsking()
{
    Asked = {};
    AskingSince = Link.Clock().Now();
}

void DeviceSession::EndAsking()
{
    Asked.Ms = std::chrono::duration_cast<std::chrono::milliseconds>(Link.Clock().Now() - AskingSince).count();
}

ConnectResult DeviceSession::Identify(const Callbacks& callbacks)
{
    const std::string_view identify = Wire::IdentifyCommand;
    ConnectResult result;
    int attemptsLeft = AttemptCount;
    bool identified = false;
    unsigned version = 0;

    BeginAsking();
    Ask(identify);
    // The last line that came during the attempts, when one did.
    std::optional<std::string> lastReceived;
    do {
        // The answer to the request before is not evaluated: each attempt
        // waits for a fresh one.
        Link.ForgetReply();
        Show(callbacks, Status::PressTargetButton);
        Link.AwaitReply(IdentifyWaitMs);
        if (!Link.HasReply() && Link.IsOpen()) {
            Ask(identify);
            Link.AwaitReply(IdentifyWaitMs);
        }
        if (Link.HasReply())
            lastReceived = Latin1Bytes(Link.Reply());
        if (Link.HasReply() && Wire::IsIdentification(*lastReceived)) {
            identified = true;
            version = Wire::VersionOf(*lastReceived).value_or(0);
            if (lastReceived->size() > size_t(Wire::IdentifyLength)) {
                // The version comes from the answer to the repeated request
                // when that is an identification too; whatever else arrives
                // (noise, a lone carriage return) leaves the one checked.
                Ask(identify);
                Link.AwaitReply(IdentifyWaitMs);
                const std::string again = Latin1Bytes(Link.Reply());
                if (Link.HasReply() && Wire::IsIdentification(again))
                    version = Wire::VersionOf(again).value_or(version);
            }
        } else {
            Link.Pause(AttemptPauseMs);
        }
        --attemptsLeft;
        // A port that went away (the adapter pulled) cannot answer again:
        // the attempts end at once.
    } while (!identified && attemptsLeft > 0 && Link.IsOpen());
    EndAsking();

    Trace* trace = Link.CurrentTrace();
    if (identified) {
        result.version = uint16_t(version);
        if (trace)
            trace->Note("identified ZQT52, software version " + std::to_string(result.version));
        Show(callbacks, Status::Identified);
        return result;
    }
    // Something that speaks the line format answered, but not as the
    // programmer unit does, nor by repeating the request: another device.
    if (lastReceived && Wire::IsSoundLine(*lastReceived) && *lastReceived != Wire::IdentifyEcho) {
        result.failure = Failure::UnknownUnit;
        result.message = Messages::UnknownUnit;
        if (trace)
            trace->Note("unknown unit");
        Show(callbacks, Status::UnknownUnit);
    } else {
        result.failure = Failure::NoResponse;
        result.message = Messages::NoResponseNotPressed;
        if (trace)
            trace->Note("no response from the unit");
        Show(callbacks, Status::NotFound);
    }
    return result;
}

ConnectResult DeviceSession::Connect(const QString& device, const QString& portName, const Callbacks& callbacks)
{
    ConnectResult result;
    Show(callbacks, Status::OpeningPort);
    SerialLink::ProcessMessages();
    if (device.isEmpty()) {
        result.failure = Failure::NoPortSelected;
        result.message = Messages::NoPortSelected;
        Tell(callbacks, result.failure, result.message, result);
        Show(callbacks, Status::NotFound);
        return result;
    }
    if (!Link.IsOpen()) {
        const PortOpenOutcome opened = Link.Open(device);
        if (opened.Status != PortOpenStatus::Opened) {
            result.failure = Failure::OpenFailed;
            result.openFailure = opened.Code;
            result.openErrorString = opened.Reason;
            // The port's name is text of the message, which is UTF-8 both ways.
            result.message = QString::fromStdString(Wire::OpenFailureMessage(portName.toStdString(), opened.Code));
            Tell(callbacks, result.failure, result.message, result);
            Show(callbacks, Status::NotFound);
            return result;
        }
    }
    result = Identify(callbacks);
    if (result.failure == Failure::None) {
        if (callbacks.identified)
            callbacks.identified(result.version);
        return result;
    }
    // Nothing more is exchanged: the port does not stay open behind the box.
    Link.Close();
    Tell(callbacks, result.failure, result.message, result);
    return result;
}

bool DeviceSession::ExchangeBlock(std::string_view request, std::string_view head, int length, int waitMs)
{
    int attemptsLeft = AttemptCount;
    bool accepted = false;
    BeginAsking();
    do {
        Ask(request);
        Link.AwaitReply(waitMs);
        accepted = Link.HasReply() && Wire::IsBlockReply(Latin1Bytes(Link.Reply()), head, size_t(length));
        if (accepted)
            Link.AcceptReply();
        Link.Pause(AttemptPauseMs);
        --attemptsLeft;
        // A port that went away (the adapter pulled, the far end hung up)
        // cannot answer again: the block ends as silence at once.
    } while (!accepted && attemptsLeft > 0 && Link.IsOpen());
    EndAsking();
    // Whatever arrived in the pause, the reply is the line accepted.
    if (accepted)
        Link.RestoreAccepted();
    return accepted;
}

namespace
{

// A pause of ms with `work` done inside it: the pause counts from before
// the work, so what the work takes within it adds no time.
void PauseAround(SerialLink& link, int ms, const std::function<void()>& work)
{
    const LinkClock::Time end = link.Clock().Now() + std::chrono::milliseconds(ms);
    if (work)
        work();
    link.PauseUntil(end);
}

} // namespace

bool DeviceSession::RunBlockLoop(BlockPass pass, const ImageWords& image, const AcceptedBlock& accepted,
                                 const SilentBlock& silent, const Callbacks& callbacks,
                                 const std::function<void()>& last)
{
    for (int block = 0; block < Wire::BlockCount; ++block) {
        const int address = Wire::BlockAddress(block);
        Wire::BlockWords words{};
        std::string request;
        std::string head;
        int length = Wire::ReadReplyLength;
        int waitMs = 100;
        if (pass == BlockPass::Writing) {
            for (size_t i = 0; i < words.size(); ++i)
                words[i] = image[size_t(address) + i];
            request = Wire::WriteRequest(address, words);
            head = Wire::WriteReplyHead(address);
            length = Wire::WriteReplyLength;
        } else {
            request = Wire::ReadRequest(address);
            head = Wire::ReadReplyHead(address);
            if (pass == BlockPass::Verifying)
                waitMs = 200;
        }
        if (!ExchangeBlock(request, head, length, waitMs)) {
            if (Trace* trace = Link.CurrentTrace())
                trace->Note("no answer for the block at " + std::to_string(address));
            if (silent)
                silent(address);
            Link.Pause(AttemptPauseMs);
            return false;
        }
        if (pass != BlockPass::Writing)
            words = Wire::DataWords(Latin1Bytes(Link.Accepted()));
        if (accepted)
            accepted(address, words);
        if (callbacks.block)
            callbacks.block(pass, address);
        PauseAround(Link, AttemptPauseMs, block == Wire::BlockCount - 1 ? last : std::function<void()>());
    }
    return true;
}

namespace
{

// Connected to a unit of the supported version, or why not (the port then
// closed, and the failure told).
bool Ready(SerialLink& link, const Callbacks& callbacks, const ConnectResult& connect, Failure& failure,
           QString& message)
{
    failure = connect.failure;
    message = connect.message;
    if (connect.failure != Failure::None)
        return false;
    if (connect.version != SupportedVersion) {
        link.Close();
        failure = Failure::VersionNotSupported;
        message = Messages::VersionNotSupported;
        Tell(callbacks, failure, message, connect);
        return false;
    }
    return true;
}

} // namespace

DeviceSession::SilentBlock DeviceSession::Silence(BlockPass pass, const ConnectResult& connect, int& silentAddress,
                                                  const Callbacks& callbacks)
{
    return [this, pass, &connect, &silentAddress, &callbacks](int address) {
        Link.Close();
        silentAddress = address;
        Tell(callbacks, Failure::Silence, SilenceMessage(pass, address), connect);
    };
}

ReadResult DeviceSession::Read(const QString& device, const QString& portName, const Callbacks& callbacks)
{
    ReadResult result;
    result.connect = Connect(device, portName, callbacks);
    if (!Ready(Link, callbacks, result.connect, result.failure, result.message))
        return result;
    // The pause before the first block, with the caller's preparation
    // inside it.
    PauseAround(Link, StartPauseMs, callbacks.prepare);
    result.complete = RunBlockLoop(
        BlockPass::Reading, {},
        [&](int address, const Wire::BlockWords& words) {
            for (int i = 0; i < Wire::BlockWordCount; ++i)
                result.words[size_t(address + i)] = words[size_t(i)];
        },
        Silence(BlockPass::Reading, result.connect, result.silentAddress, callbacks), callbacks,
        [&] {
            result.complete = true;
            if (callbacks.finishing)
                callbacks.finishing(result);
        });
    result.portHeld = Link.IsOpen();
    Link.Close();
    if (!result.complete) {
        result.failure = Failure::Silence;
        result.message = SilenceMessage(BlockPass::Reading, result.silentAddress);
    }
    return result;
}

WriteResult DeviceSession::Write(const QString& device, const QString& portName, const ImageWords& image,
                                 const Callbacks& callbacks)
{
    WriteResult result;
    result.readBack = image;
    result.connect = Connect(device, portName, callbacks);
    if (!Ready(Link, callbacks, result.connect, result.failure, result.message))
        return result;
    PauseAround(Link, StartPauseMs, callbacks.prepare);
    result.written =
        RunBlockLoop(BlockPass::Writing, image, {},
                     Silence(BlockPass::Writing, result.connect, result.silentAddress, callbacks), callbacks);
    bool complete = result.written;
    if (result.written) {
        Link.Pause(StartPauseMs);
        complete = RunBlockLoop(
            BlockPass::Verifying, image,
            [&](int address, const Wire::BlockWords& words) {
                for (int i = 0; i < Wire::BlockWordCount; ++i) {
                    const size_t at = size_t(address + i);
                    result.readBack[at] = words[size_t(i)];
                    result.wrongWords[at] = words[size_t(i)] != image[at];
                    result.verifyErrors += result.wrongWords[at] ? 1 : 0;
                }
                result.verifiedWords = address + Wire::BlockWordCount;
            },
            Silence(BlockPass::Verifying, result.connect, result.silentAddress, callbacks), callbacks);
    }
    result.portHeld = Link.IsOpen();
    Link.Close();
    if (!complete) {
        result.failure = Failure::Silence;
        result.message =
            SilenceMessage(result.written ? BlockPass::Verifying : BlockPass::Writing, result.silentAddress);
    } else if (result.verifyErrors > 0) {
        result.message = Messages::VerifyErrors(result.verifyErrors);
    }
    result.verified = complete && result.verifyErrors == 0;
    return result;
}

} // namespace Session

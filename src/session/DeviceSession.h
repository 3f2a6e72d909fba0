// The device session on a serial link: connect and identify the programmer
// unit, the block loop, and Read and Write (with verify) as operations with
// results and progress callbacks. No window, no message boxes: the texts a
// window would show come back in the results.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/model/ImageWords.h"
#include "core/wire/LinkFormat.h"
#include "session/SerialLink.h"

namespace Session
{

enum class Failure { None, NoPortSelected, OpenFailed, NoResponse, UnknownUnit, VersionNotSupported, Silence };

// The only version of the unit's software that is supported.
inline constexpr uint16_t SupportedVersion = 1;

struct ConnectResult {
    Failure failure = Failure::None; // None: identified
    uint16_t version = 0;            // when identified
    int openFailure = 0;             // the open's code when OpenFailed
    QString openErrorString;         // the port layer's own words when OpenFailed
    QString message;                 // the window's box text for the failure; empty on success
};

struct ReadResult {
    ConnectResult connect;
    Failure failure = Failure::None; // connect.failure, or Silence
    bool complete = false;           // all 128 words read
    bool portHeld = false;           // the port was still open after the last block
    ImageWords words{};              // the words read (those of blocks not reached: 0)
    int silentAddress = -1;          // the block that got no answer
    QString message;
};

struct WriteResult {
    ConnectResult connect;
    Failure failure = Failure::None; // connect.failure, or Silence
    bool written = false;            // every block written
    bool verified = false;           // written and every block read back equal
    bool portHeld = false;           // the port was still open after the last block
    ImageWords readBack{};           // the words read back (those not reached: the image's)
    int verifiedWords = 0;           // how many words, from word 0, were read back
    int verifyErrors = 0;
    std::array<bool, ImageSize> wrongWords{};
    int silentAddress = -1;
    QString message; // also "Found n errors verifying data in target   \r\n"
};

struct Callbacks {
    // The status line's target text (Session::Status).
    std::function<void(const QString& statusText)> target;
    // After each block accepted.
    std::function<void(BlockPass pass, int address)> block;
    // The unit identified, with the version it reported (before the
    // version is checked).
    std::function<void(uint16_t version)> identified;
    // Once the unit is ready, before the first block of a Read or of a
    // Write's write pass. The pause before the first block counts from its
    // start, so what it does within StartPauseMs adds no time.
    std::function<void()> prepare;
    // Read only: the read as it ends, complete with all 128 words and the
    // port still open, before the pause that ends it; that pause counts
    // from its start too.
    std::function<void(const ReadResult& read)> finishing;
    // A failure at its moment, the port already closed and before anything
    // else happens: no port, the open, the identification, the version, a
    // block without answer (Silence). `connect` says how the connect went
    // (the open's code and words when OpenFailed).
    std::function<void(Failure failure, const QString& message, const ConnectResult& connect)> failed;
};

// How many times the unit is asked, for its identification or for a block,
// before its silence is a failure.
inline constexpr int AttemptCount = 8;

// Between the identification and the first block of a pass.
inline constexpr int StartPauseMs = 25;

// What a block that got no answer means for the user: in a read, and at the
// first block written, the target button was not pressed; later it was
// released.
const QString& SilenceMessage(BlockPass pass, int address);

// How the unit was asked in an identification or a block exchange: the
// requests sent, and the time from the first of them to the end of the
// exchange (on the link's clock).
struct Asking {
    int Requests = 0;
    int64_t Ms = 0;
};

class DeviceSession
{
  public:
    explicit DeviceSession(SerialLink& link);

    // Opens `device` (a COM name already resolved; `portName` is the COM
    // name for the messages, or the device path), identifies the unit and
    // keeps the port open on success; closes it on failure.
    ConnectResult Connect(const QString& device, const QString& portName, const Callbacks& callbacks = {});
    // Connects, reads the 128 words, closes.
    ReadResult Read(const QString& device, const QString& portName, const Callbacks& callbacks = {});
    // Connects, writes the image, verifies it, closes.
    WriteResult Write(const QString& device, const QString& portName, const ImageWords& image,
                      const Callbacks& callbacks = {});

    // ---- the steps, on a port already open ---------------------------------------
    // Up to eight attempts to identify the unit; the port stays as it is.
    ConnectResult Identify(const Callbacks& callbacks = {});
    // One block request with up to eight attempts; true when a reply of
    // `length` starting `head` was accepted (SerialLink::Accepted).
    bool ExchangeBlock(std::string_view request, std::string_view head, int length, int waitMs);
    // The 16 blocks of one pass in rising order (Writing sends the words of
    // `image`); `accepted` gets each accepted block's words (read back, or
    // written), `silent` the address of the block that got no answer. True
    // when all 16 were accepted. `last`, when given, runs within the pause
    // after the last block.
    using AcceptedBlock = std::function<void(int address, const Wire::BlockWords& words)>;
    using SilentBlock = std::function<void(int address)>;
    bool RunBlockLoop(BlockPass pass, const ImageWords& image, const AcceptedBlock& accepted, const SilentBlock& silent,
                      const Callbacks& callbacks = {}, const std::function<void()>& last = {});
    // The last identification or block exchange, answered or not: for the
    // details of a failure that says the unit did not answer.
    const Asking& LastAsking() const { return Asked; }

  private:
    // One request of an exchange, counted in Asked, and its transmission.
    void Ask(std::string_view request);
    // Asked starts again (Begin) and takes the exchange's time (End).
    void BeginAsking();
    void EndAsking();

    // What a pass does with a block that got no answer: the port closed,
    // the address kept, the failure told.
    SilentBlock Silence(BlockPass pass, const ConnectResult& connect, int& silentAddress, const Callbacks& callbacks);

    SerialLink& Link;
    Asking Asked;
    LinkClock::Time AskingSince{};
};

} // namespace Session

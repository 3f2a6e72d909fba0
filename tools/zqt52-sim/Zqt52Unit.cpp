#include "Zqt52Unit.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/wire/LinkFormat.h"

namespace Zqt52
{

namespace
{

constexpr std::array<std::pair<TrailerKind, std::string_view>, 6> TrailerNames = {{
    {TrailerKind::LoneCr, "cr"},
    {TrailerKind::Noise, "noise"},
    {TrailerKind::NoiseCr, "noise-cr"},
    {TrailerKind::OtherBlock, "other-block"},
    {TrailerKind::Stale, "stale"},
    {TrailerKind::Bytes, "bytes"},
}};

} // namespace

std::optional<TrailerKind> TrailerKindNamed(std::string_view name)
{
    for (const auto& [kind, text] : TrailerNames)
        if (text == name && kind != TrailerKind::Bytes)
            return kind;
    return std::nullopt;
}

std::string_view TrailerKindName(TrailerKind kind)
{
    for (const auto& [k, text] : TrailerNames)
        if (k == kind)
            return text;
    return {};
}

Unit::Unit(Options options) : Opt(std::move(options)), Random(Opt.Seed)
{
    Memory.fill(ErasedWord);
}

void Unit::PressButton(Clock::time_point now)
{
    if (!ButtonPressed(now))
        ButtonAt = now;
}

bool Unit::ButtonPressed(Clock::time_point now) const
{
    if (Opt.ButtonAfterMs == 0)
        return true;
    return ButtonAt && now >= *ButtonAt;
}

void Unit::Receive(std::string_view bytes, Clock::time_point now, std::vector<Output>& out)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' && SkipLineFeed) {
            SkipLineFeed = false;
            continue;
        }
        SkipLineFeed = false;
        if (c != '\r' && c != '\n') {
            Line += c;
            continue;
        }
        // A line typed at a terminal ends in CR LF or LF: its answer gets
        // CR LF too, so that the terminal shows it on a line of its own.
        std::string_view lineEnd = "\r";
        if (c == '\n') {
            lineEnd = "\r\n";
        } else if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            lineEnd = "\r\n";
            ++i;
        } else {
            SkipLineFeed = true;
        }
        const std::string line = std::move(Line);
        Line.clear();
        HandleLine(line, lineEnd, now, out);
    }
}

void Unit::HandleLine(const std::string& line, std::string_view lineEnd, Clock::time_point now,
                      std::vector<Output>& out)
{
    if (HungUp)
        return;
    Requests.push_back(line);
    if (Opt.Echo) {
        out.push_back({now, line + std::string(lineEnd)});
        LastDue = std::max(LastDue, now);
    }
    RequestTimes.push_back(now);
    if (!FirstRequest) {
        FirstRequest = now;
        if (Opt.ButtonAfterMs > 0)
            ButtonAt = now + std::chrono::milliseconds(Opt.ButtonAfterMs);
    }
    if (!ButtonPressed(now) || !Wire::IsSoundLine(line))
        return;
    if (Opt.HangUpAfter >= 0 && Answered >= Opt.HangUpAfter) {
        HungUp = true;
        // Not before the far side had time to take the last answer: a
        // hang-up throws away what it has not read yet.
        out.push_back({std::max(now, LastDue + std::chrono::milliseconds(20)), {}, true});
        return;
    }
    const std::string_view body = std::string_view(line).substr(0, line.size() - 2);
    if (const std::optional<std::string> text = Answer(body)) {
        ++Answered;
        Send(*text, body, lineEnd, line.size() + lineEnd.size(), now, out);
    }
}

std::optional<std::string> Unit::Answer(std::string_view body)
{
    if (Opt.Script) {
        if (std::optional<std::string> scripted = Opt.Script(body))
            return scripted;
    }
    if (body == Wire::IdentifyCommand)
        return Opt.IdentifyText.empty() ? std::string(Wire::IdentifyHead) + Wire::HexByte(Opt.Version)
                                        : Opt.IdentifyText;
    if (body.size() < 5 || (body[0] != 'r' && body[0] != 'w') || body.substr(3, 2) != "08")
        return std::nullopt;
    const std::optional<unsigned> address = Wire::ParseHex(body.substr(1, 2));
    if (!address || *address + Wire::BlockWordCount > unsigned(ImageSize))
        return std::nullopt;
    const int aa = int(*address);
    if (body[0] == 'r') {
        if (body.size() != 5 || (Opt.SilentReadFrom >= 0 && aa >= Opt.SilentReadFrom))
            return std::nullopt;
        std::string text = Wire::ReadReplyHead(aa);
        for (int i = 0; i < Wire::BlockWordCount; ++i)
            text += Wire::HexWord(Memory[size_t(aa + i)]);
        return text;
    }
    if (body.size() != size_t(5 + 4 * Wire::BlockWordCount) || (Opt.SilentWriteFrom >= 0 && aa >= Opt.SilentWriteFrom))
        return std::nullopt;
    Wire::BlockWords words{};
    for (int i = 0; i < Wire::BlockWordCount; ++i) {
        const std::optional<unsigned> word = Wire::ParseHex(body.substr(size_t(5 + 4 * i), 4));
        if (!word)
            return std::nullopt;
        words[size_t(i)] = uint16_t(*word);
    }
    for (int i = 0; i < Wire::BlockWordCount; ++i) {
        uint16_t word = words[size_t(i)];
        if (const auto changed = Opt.ChangedWords.find(aa + i); changed != Opt.ChangedWords.end())
            word = changed->second ? *changed->second : uint16_t(word ^ 0x0001);
        Memory[size_t(aa + i)] = word;
    }
    return Wire::WriteReplyHead(aa);
}

void Unit::Send(const std::string& text, std::string_view requestText, std::string_view lineEnd, size_t requestLength,
                Clock::time_point now, std::vector<Output>& out)
{
    std::string checksum = Wire::FrameChecksum(text);
    if (Applies(Opt.BadChecksum))
        checksum = Wire::HexByte(Wire::Crc8(text) + 1u);
    if (Applies(Opt.LowerChecksum))
        std::transform(checksum.begin(), checksum.end(), checksum.begin(),
                       [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    std::string reply = text + checksum + std::string(lineEnd);
    const std::string sound = reply;
    if (Opt.CorruptPercent > 0 && int(Random() % 100) < Opt.CorruptPercent)
        Damage(reply);
    std::string bytes;
    if (Applies(Opt.Noise))
        bytes += NoiseBytes(3);
    if (Opt.Double)
        bytes += PreviousReply.empty() ? reply : PreviousReply;
    bytes += reply;
    PreviousReply = sound;
    Replies.push_back(text + checksum);

    const int delayMs = Opt.ReplyDelay ? Opt.ReplyDelay(requestText) : Opt.ReplyDelayMs;
    Clock::time_point due = now + std::chrono::milliseconds(delayMs);
    if (Opt.Pace)
        due += CharacterTime * int64_t(requestLength);
    const size_t piece = Opt.SplitPiece > 0 ? size_t(Opt.SplitPiece) : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        const std::string part = bytes.substr(at, piece);
        if (Opt.Pace) {
            // A character is there once its stop bit is.
            for (const char c : part) {
                due += CharacterTime;
                out.push_back({due, std::string(1, c)});
            }
        } else {
            out.push_back({due, part});
        }
        LastDue = std::max(LastDue, out.back().Due);
        due += std::chrono::milliseconds(Opt.SplitGapMs);
    }
    // Behind the reply's last byte.
    SendTrailers(text, out.back().Due, out);
    ++ReplyCount;
}

std::string Unit::NoiseBytes(int count)
{
    std::string bytes;
    while (int(bytes.size()) < count) {
        const char noise = char(Random() & 0xFF);
        if (noise != '\r' && noise != '\n')
            bytes += noise;
    }
    return bytes;
}

void Unit::SendTrailers(const std::string& text, Clock::time_point after, std::vector<Output>& out)
{
    for (const Trailer& trailer : Opt.Trailers) {
        if (trailer.Reply >= 0 && trailer.Reply != ReplyCount)
            continue;
        std::string bytes;
        switch (trailer.Kind) {
        case TrailerKind::LoneCr:
            bytes = "\r";
            break;
        case TrailerKind::Noise:
            bytes = NoiseBytes(3 + int(Random() % 6));
            break;
        case TrailerKind::NoiseCr:
            bytes = NoiseBytes(3 + int(Random() % 6)) + "\r";
            break;
        case TrailerKind::OtherBlock: {
            // The next block's reply of the same kind; behind any other
            // reply the read reply of block 0x00.
            const std::optional<unsigned> address = text.size() >= 5 && (text[0] == 'R' || text[0] == 'W')
                                                        ? Wire::ParseHex(text.substr(1, 2))
                                                        : std::nullopt;
            const int other = address ? int(*address + Wire::BlockWordCount) % ImageSize : 0;
            std::string line;
            if (address && text[0] == 'W') {
                line = Wire::WriteReplyHead(other);
            } else {
                line = Wire::ReadReplyHead(other);
                for (int i = 0; i < Wire::BlockWordCount; ++i)
                    line += Wire::HexWord(Memory[size_t(other + i)]);
            }
            bytes = Wire::FrameLine(line);
            break;
        }
        case TrailerKind::Stale:
            bytes = (Replies.size() >= 2 ? Replies[Replies.size() - 2] : Replies.back()) + "\r";
            break;
        case TrailerKind::Bytes:
            bytes = trailer.Bytes;
            break;
        }
        const Clock::time_point due = after + std::chrono::milliseconds(trailer.DelayMs);
        out.push_back({due, bytes});
        LastDue = std::max(LastDue, due);
    }
}

void Unit::Damage(std::string& reply)
{
    // Distinct places, each byte replaced by any other value.
    std::vector<size_t> places(reply.size());
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = i;
    const size_t count = std::min(places.size(), size_t(std::max(Opt.CorruptBytes, 1)));
    for (size_t k = 0; k < count; ++k) {
        std::swap(places[k], places[k + Random() % (places.size() - k)]);
        char& c = reply[places[k]];
        c = char(uint8_t(c) + 1 + Random() % 255);
    }
    ++DamagedReplies;
}

} // namespace Zqt52

// How the program takes the unit's answer lines off the line, written from
// the link's rules rather than from its code, as the oracle of the
// reception harnesses:
// - bytes arrive in any pieces; the program is told when the bytes waiting
//   hold a carriage return;
// - each notification takes the bytes waiting, at most 256 (the input
//   queue), and a take of one byte or none signals nothing;
// - the reply is the last complete line of the take (without its CR, cut
//   to 255 characters), empty when the take holds no CR; bytes behind the
//   last CR are dropped.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/ImageWords.h"
#include "core/wire/LinkFormat.h"

namespace Fuzz
{

struct Take {
    bool Signalled = false; // the take made a reply ready
    std::string Line;       // the reply line after the take
    size_t Taken = 0;       // bytes taken off the queue
};

class ReceptionModel
{
  public:
    // Bytes arrive; the take of the notification they cause, if any.
    std::optional<Take> Arrive(std::string_view piece)
    {
        Waiting += piece;
        if (Waiting.find('\r') == std::string::npos)
            return std::nullopt;
        Take take;
        take.Taken = std::min(Waiting.size(), size_t(Wire::QueueSize));
        const std::string bytes = Waiting.substr(0, take.Taken);
        Waiting.erase(0, take.Taken);
        if (take.Taken <= 1)
            return take;
        const size_t end = bytes.rfind('\r');
        if (end != std::string::npos) {
            const size_t before = end == 0 ? std::string::npos : bytes.rfind('\r', end - 1);
            const size_t start = before == std::string::npos ? 0 : before + 1;
            take.Line = bytes.substr(start, std::min<size_t>(end - start, Wire::MaxReplyLength));
        }
        take.Signalled = true;
        return take;
    }
    const std::string& Queue() const { return Waiting; }

  private:
    std::string Waiting;
};

// What the program would accept a line as.
struct Verdict {
    std::optional<unsigned> Version; // an identification, with its version
    int ReadBlock = -1;              // accepted as the read reply of this address
    int WriteBlock = -1;             // accepted as the write reply of this address
    Wire::BlockWords Words{};        // the data of an accepted read reply
};

// The heads of the 16 blocks' replies, made once.
struct Heads {
    Heads()
    {
        for (int block = 0; block < Wire::BlockCount; ++block) {
            Read[size_t(block)] = Wire::ReadReplyHead(Wire::BlockAddress(block));
            Write[size_t(block)] = Wire::WriteReplyHead(Wire::BlockAddress(block));
        }
    }
    std::array<std::string, Wire::BlockCount> Read;
    std::array<std::string, Wire::BlockCount> Write;
};

inline Verdict Judge(std::string_view line)
{
    static const Heads heads;
    Verdict v;
    if (Wire::IsIdentification(line))
        v.Version = Wire::VersionOf(line);
    // Heads are compared exactly, so only the block that the address
    // digits name can match.
    const std::optional<unsigned> address = line.size() >= 3 ? Wire::ParseHex(line.substr(1, 2)) : std::nullopt;
    if (!address || *address % Wire::BlockWordCount != 0 || *address >= unsigned(ImageSize))
        return v;
    const size_t block = *address / Wire::BlockWordCount;
    if (Wire::IsBlockReply(line, heads.Read[block], size_t(Wire::ReadReplyLength))) {
        v.ReadBlock = int(*address);
        v.Words = Wire::DataWords(line);
    }
    if (Wire::IsBlockReply(line, heads.Write[block], size_t(Wire::WriteReplyLength)))
        v.WriteBlock = int(*address);
    return v;
}

} // namespace Fuzz

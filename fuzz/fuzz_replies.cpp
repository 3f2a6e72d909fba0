// The reception and acceptance of the unit's answer lines, fed arbitrary
// bytes in arbitrary pieces: the line scan of one take (Wire::NextLine, as
// the window's ReceiveReply runs it) against the reception rules, and the
// identification and block-reply checks on every line taken. Then the
// one-byte guarantee: a stream of sound replies with any one byte damaged
// never makes the program accept a reply that was not sent.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "ReceptionModel.h"

namespace
{

// The last complete line of one take, scanned as ReceiveReply scans it.
std::string ScanTake(std::string_view bytes)
{
    std::string last;
    size_t pos = 0;
    std::string_view line;
    while (Wire::NextLine(bytes, pos, line)) {
        if (line.size() > size_t(Wire::MaxReplyLength))
            std::abort();
        last.assign(line);
    }
    return last;
}

// Every reply line the program would take from the stream.
std::vector<std::string> Receive(std::string_view stream, Fuzz::Choices& choices, size_t maxPiece)
{
    Fuzz::ReceptionModel model;
    std::vector<std::string> lines;
    for (const std::string_view piece : Fuzz::Pieces(stream, choices, maxPiece)) {
        const size_t waiting = model.Queue().size();
        if (const std::optional<Fuzz::Take> take = model.Arrive(piece)) {
            if (!take->Signalled)
                continue;
            // The take is the bytes that waited before this piece came and
            // the first of the piece itself.
            const size_t end = size_t(piece.data() - stream.data()) + piece.size();
            if (ScanTake(stream.substr(end - piece.size() - waiting, take->Taken)) != take->Line)
                std::abort();
            lines.push_back(take->Line);
        }
    }
    return lines;
}

// What an accepted line says must be what its characters say.
void CheckVerdict(const std::string& line, const Fuzz::Verdict& v)
{
    if (v.Version && (line.size() < 7 || line.compare(0, 3, "S15") != 0 || !Wire::IsSoundLine(line)))
        std::abort();
    if (v.ReadBlock >= 0) {
        std::string text = Wire::ReadReplyHead(v.ReadBlock);
        for (const uint16_t word : v.Words)
            text += Wire::HexWord(word);
        std::string upper = line.substr(0, text.size());
        for (char& c : upper)
            c = char(std::toupper(uint8_t(c)));
        if (line.size() != size_t(Wire::ReadReplyLength) || upper != text || !Wire::IsSoundLine(line))
            std::abort();
    }
    if (v.WriteBlock >= 0 && (line != Wire::FrameLine(Wire::WriteReplyHead(v.WriteBlock)).substr(0, 7)))
        std::abort();
}

struct Accepted {
    std::set<std::string> Blocks;   // block replies, whole lines
    std::set<unsigned> Versions;    // identified versions
    std::vector<std::string> Lines; // in the order taken
};

void Collect(const std::string& line, Accepted& accepted)
{
    const Fuzz::Verdict v = Fuzz::Judge(line);
    CheckVerdict(line, v);
    if (v.Version)
        accepted.Versions.insert(*v.Version);
    if (v.ReadBlock >= 0 || v.WriteBlock >= 0)
        accepted.Blocks.insert(line);
    if (v.Version || v.ReadBlock >= 0 || v.WriteBlock >= 0)
        accepted.Lines.push_back(line);
}

// Sound replies made of the input's bytes, for inputs that carry none.
std::vector<std::string> RepliesOf(std::string_view bytes)
{
    auto byte = [&](size_t i) { return i < bytes.size() ? uint8_t(bytes[i]) : uint8_t(0); };
    const int address = Wire::BlockAddress(byte(0) % Wire::BlockCount);
    Wire::BlockWords words{};
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint16_t(byte(2 + 2 * i) | byte(3 + 2 * i) << 8);
    std::string read = Wire::ReadReplyHead(address);
    for (const uint16_t word : words)
        read += Wire::HexWord(word);
    const std::string identify = std::string(Wire::IdentifyHead) + Wire::HexByte(byte(1));
    std::vector<std::string> lines;
    for (const std::string& text : {identify, read, Wire::WriteReplyHead(address)}) {
        std::string line = Wire::FrameLine(text);
        line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    Fuzz::Choices choices(Fuzz::Hash(stream));

    Accepted clean;
    for (const std::string& line : Receive(stream, choices, 64))
        Collect(line, clean);

    // A stream of the sound replies alone, each ended by its CR.
    std::vector<std::string> sent = clean.Lines;
    if (sent.empty())
        sent = RepliesOf(stream);
    if (sent.size() > 8)
        sent.resize(8);
    std::string sound;
    Accepted expected;
    for (const std::string& line : sent) {
        sound += line + '\r';
        // A take that ends inside a line drops the part behind its last CR,
        // so that the rest of the line comes as a line of its own: the
        // program may meet any tail of a line sent. Only tails that start
        // as a reply can pass as one.
        for (size_t k = 0; k < line.size(); ++k)
            if (line[k] == 'S' || line[k] == 'R' || line[k] == 'W')
                Collect(line.substr(k), expected);
    }
    for (int k = 0; k < 2; ++k) {
        std::string damaged = sound;
        const size_t at = choices.Below(sound.size());
        damaged[at] = char(uint8_t(sound[at]) + 1 + choices.Below(255));
        for (const std::string& line : Receive(damaged, choices, 48)) {
            Accepted got;
            Collect(line, got);
            for (const std::string& block : got.Blocks)
                if (!expected.Blocks.count(block))
                    std::abort();
            // Two identifications run together by a lost CR may pass as one
            // longer one; its version is the first one's.
            for (const unsigned version : got.Versions)
                if (!expected.Versions.count(version))
                    std::abort();
        }
    }
    return 0;
}

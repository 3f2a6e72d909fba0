// The wire format of the programmer unit's serial line: the CRC-8 checksum,
// framed lines, the command set and its replies, the port names and the
// texts of a failed open. Bytes in, bytes out; no Qt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Wire
{

inline constexpr int BaudRate = 19200;
// Bytes one read takes at most: the size of the driver's input queue.
inline constexpr int QueueSize = 256;
// Longest line kept as the reply; longer ones are cut.
inline constexpr int MaxReplyLength = 255;
inline constexpr char LineEnd = '\r';

inline constexpr int BlockWordCount = 8;
inline constexpr int BlockCount = 16;
inline constexpr int ReadReplyLength = 39; // "R" AA "08" 8 words, checksum
inline constexpr int WriteReplyLength = 7; // "W" AA "08", checksum
inline constexpr int IdentifyLength = 7;   // "S15" VV, checksum
using BlockWords = std::array<uint16_t, BlockWordCount>;

// CRC-8 of the 1-Wire bus (polynomial x^8 + x^5 + x^4 + 1, reflected,
// initial 0, no final exclusive-or), one table step per byte.
extern const std::array<uint8_t, 256> CrcTable;
uint8_t Crc8(std::string_view bytes);

// Two upper-case hexadecimal digits.
std::string HexByte(unsigned value);
// Four upper-case hexadecimal digits.
std::string HexWord(unsigned value);
// A non-empty run of hexadecimal digits of either case; nullopt otherwise.
std::optional<unsigned> ParseHex(std::string_view digits);

// The checksum of a text as it goes on the wire: two upper-case digits.
std::string FrameChecksum(std::string_view text);
// Text, checksum and carriage return: the line as it is sent, at most
// QueueSize characters (the output queue).
std::string FrameLine(std::string_view text);
// A received line (without its carriage return) is sound when it has at
// least two characters and ends in the checksum of the rest, exactly.
bool IsSoundLine(std::string_view line);

// ---- identification --------------------------------------------------------
inline constexpr std::string_view IdentifyCommand = "s";
inline constexpr std::string_view IdentifyHead = "S15";
// The unit's repetition of the identify request.
inline constexpr std::string_view IdentifyEcho = "s1A";
// A sound line of at least seven characters that starts "S15" and whose
// version digits (characters 4 and 5) are hexadecimal.
bool IsIdentification(std::string_view line);
// Characters 4 and 5 read as a hexadecimal number (either case).
std::optional<unsigned> VersionOf(std::string_view line);

// ---- block exchange ----------------------------------------------------------
// Word address of block b (0 to 15).
constexpr int BlockAddress(int block)
{
    return block * BlockWordCount;
}
std::string ReadRequest(int address);                           // "r" AA "08"
std::string WriteRequest(int address, const BlockWords& words); // "w" AA "08" D0..D7
std::string ReadReplyHead(int address);                         // "R" AA "08"
std::string WriteReplyHead(int address);                        // "W" AA "08"
// A block reply is accepted when it has exactly the length, is sound,
// starts with the head exactly, and everything between head and checksum
// is hexadecimal digits (data words, either case).
bool IsBlockReply(std::string_view line, std::string_view head, size_t length);
// The data words of an accepted read reply: word i is characters 6 + 4i to
// 9 + 4i.
BlockWords DataWords(std::string_view line);

// ---- reception ---------------------------------------------------------------
// Scans the bytes of one read for the next carriage return from pos on.
// Found: line is the text from pos up to it (cut to MaxReplyLength), pos
// moves behind it, true. Not found: false, nothing changed.
bool NextLine(std::string_view bytes, size_t& pos, std::string_view& line);

// ---- ports -------------------------------------------------------------------
inline constexpr std::array<std::string_view, 9> PortNames = {"COM1", "COM2", "COM3", "COM4", "COM5",
                                                              "COM6", "COM7", "COM8", "COM9"};
// The number n of "COMn" (any letter case); 0 for anything else.
int ComNumber(std::string_view portName);
// "COMn" (any letter case, n from 1) is /dev/ttyS<n-1> (on Windows the
// device \\.\COMn); anything else has no default device (empty).
std::string DefaultPortDevice(std::string_view portName);
// The folder where a device named without a folder ("ttyACM0") is:
// "/dev/"; empty on Windows, where a bare name ("COM12") is a device of
// its own.
std::string_view BareDeviceFolder();

// Why an open failed, as the driver's codes have it.
enum OpenCode : int {
    OpenNotFound = -1, // no such device
    OpenInUse = -2,    // another program holds it
    OpenRefused = -3,  // cannot be opened (for example no access rights)
    OpenNoMemory = -4,
    OpenNoHardware = -10,
    OpenBadBaudRate = -12,
};
// The message for a failed open of port P, cut to 50 characters; any code
// not in the table gives "Opening P returns code: N".
std::string OpenFailureMessage(std::string_view port, int code);

} // namespace Wire

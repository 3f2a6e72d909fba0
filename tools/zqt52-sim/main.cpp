// zqt52-sim: the programmer unit on a pseudo-terminal, for trying the
// program (and a terminal) without the hardware.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "DhxFile.h"
#include "Simulator.h"
#include "core/text/OptionNumber.h"

namespace
{

const char Usage[] = R"(Usage: zqt52-sim [OPTION]...
Acts as the ZQT52 programmer unit with a device behind it, on a new
pseudo-terminal. The first line on standard output is the device path to
open (for example /dev/pts/5); map a port to it in the program's INI file:
  [Ports]
  COM3=/dev/pts/5
Runs until interrupted (Ctrl+C, SIGTERM) or until it hangs up.

The unit answers, each line ending in a carriage return:
  s1A                      -> S15 VV cs          identify, VV the version
  r AA 08 cs               -> R AA 08 D0..D7 cs  read 8 words from address AA
  w AA 08 D0..D7 cs        -> W AA 08 cs         store 8 words from AA
AA two hex digits, D four hex digits, cs the CRC-8 of the line before it in
two upper-case hex digits. Lines with a wrong checksum get no answer. A line
that ends in CR LF or LF (typed at a terminal) is answered with CR LF, so
that "socat - /dev/pts/5,raw,echo=0,crnl" shows each answer on its own line.

Device memory:
  -l, --load=FILE          load the 128 words from an Intel HEX (.DHX) file;
                           words it does not carry are erased (FFFF). Without
                           it the device is erased.
  -d, --dump=FILE          write the memory at exit: Intel HEX as the
                           program's project files when FILE ends in .DHX
                           (any case), else 16 lines "AA: W0 W1 ... W7"
      --link=PATH          also make a symbolic link PATH to the device
                           (removed at exit)

Misbehaviour:
      --target-version=N   report software version N (0-255, default 1)
      --identify-reply=TEXT  answer the identify request with TEXT and its
                           checksum instead of S15 and the version (another
                           kind of unit)
      --button-after=MS    no answer until the target button is pressed,
                           MS ms after the first request; -1: never
      --silent-read-from=ADDR   no answer to read requests for blocks from
                           word address ADDR on (0x40 or 64)
      --silent-write-from=ADDR  no answer to write requests from ADDR on;
                           those blocks are not stored
      --change-word=ADDR[:VALUE]  the device stores word ADDR differently:
                           as VALUE, or with its lowest bit inverted;
                           may be given more than once
      --bad-checksum[=N]   a wrong checksum (one more than the right one) on
                           the first N replies (all when N is left out)
      --lower-checksum[=N] lower-case checksum digits on the first N replies
      --noise[=N]          three noise bytes in front of the first N replies
      --corrupt=PERCENT    damage each reply with this chance: bytes of the
                           line (its carriage return included) replaced by
                           other values at random places ...
      --corrupt-bytes=N    ... N bytes of a damaged reply (default 1)
      --seed=N             seed of the randomness of noise and damage
      --echo               send every received line back before answering
      --split=N            send replies in pieces of N bytes ...
      --split-gap=MS       ... MS ms apart (default 5)
      --double             send each reply in one write together with the
                           reply before it (two lines in one read)
      --hangup-after=N     answer N requests, hang up at the next one, exit
      --reply-delay=MS     start each answer MS ms after the request
      --after-reply=KIND[:MS[:N]]  send more behind a reply, MS ms after its
                           last byte (default 8), behind reply N only (0 the
                           first; default every reply); KIND: cr (a carriage
                           return alone), noise (noise bytes without one),
                           noise-cr (noise bytes and one), other-block (a
                           sound reply to the next block), stale (the reply
                           before again); may be given more than once
      --stream-from=MS     stream text without any carriage return as fast
                           as the line takes it, from MS ms after the first
                           request ...
      --stream-for=MS      ... for MS ms (default: without end)
      --pace               take the wire time of 19200 baud: an answer starts
                           after its request's wire time and goes out one
                           character every 0.52 ms

  -v, --verbose            log every line received and answered on stderr
  -h, --help               show this text
Numbers may be decimal or hexadecimal with 0x.
)";

std::atomic<bool> StopRequested{false};
int WakeFd = -1;

void OnSignal(int)
{
    StopRequested = true;
    if (WakeFd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(WakeFd, &byte, 1);
    }
}

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "zqt52-sim: %s\nTry 'zqt52-sim --help'.\n", message.c_str());
    std::exit(2);
}

long Number(const char* option, const char* text, long low, long high)
{
    long value = 0;
    if (!ParseNumber(text, low, high, value))
        Fail(std::string("--") + option + ": not a number from " + std::to_string(low) + " to " + std::to_string(high) +
             ": " + (text ? text : ""));
    return value;
}

// What the command line asks for.
struct Command {
    Zqt52::Options Settings;
    std::string Load, Dump, Link;
    bool Verbose = false;
    bool Help = false;
};

// KIND[:MS[:N]]: what to send behind a reply, how long after it, and behind
// which reply.
Zqt52::Trailer TrailerOf(const char* name, const std::string& text)
{
    std::string parts[3];
    int n = 0;
    for (size_t at = 0; n < 3; ++n) {
        const size_t colon = text.find(':', at);
        parts[n] = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (colon == std::string::npos) {
            ++n;
            break;
        }
        at = colon + 1;
    }
    Zqt52::Trailer trailer;
    const std::optional<Zqt52::TrailerKind> kind = Zqt52::TrailerKindNamed(parts[0]);
    if (!kind)
        Fail("--after-reply: not one of cr, noise, noise-cr, other-block, stale: " + parts[0]);
    trailer.Kind = *kind;
    if (n >= 2)
        trailer.DelayMs = int(Number(name, parts[1].c_str(), 0, 60000));
    if (n >= 3)
        trailer.Reply = int(Number(name, parts[2].c_str(), 0, 1000000));
    return trailer;
}

// ADDR[:VALUE]: a word the device stores differently.
void ChangeWord(Command& c, const char* name, const char* given)
{
    std::string text = given;
    const size_t colon = text.find(':');
    std::optional<uint16_t> value;
    if (colon != std::string::npos) {
        value = uint16_t(Number(name, text.c_str() + colon + 1, 0, 0xFFFF));
        text.resize(colon);
    }
    c.Settings.ChangedWords[int(Number(name, text.c_str(), 0, 127))] = value;
}

// One option: its long name, whether it takes a value, its short letter
// (0: none) and what it sets: a whole number from Low to High (a count
// left out: all replies, -1), a switch, a text, or what Apply does.
struct OptionEntry {
    const char* Name;
    int Argument; // no_argument, required_argument or optional_argument
    char Letter = 0;
    int Zqt52::Options::*Whole = nullptr;
    unsigned Zqt52::Options::*Unsigned = nullptr;
    long Low = 0, High = 0;
    bool Zqt52::Options::*Switch = nullptr;
    std::string Command::*Text = nullptr;
    void (*Apply)(Command& c, const char* name, const char* value) = nullptr;
};

using O = Zqt52::Options;
const OptionEntry Options[] = {
    {.Name = "load", .Argument = required_argument, .Letter = 'l', .Text = &Command::Load},
    {.Name = "dump", .Argument = required_argument, .Letter = 'd', .Text = &Command::Dump},
    {.Name = "link", .Argument = required_argument, .Text = &Command::Link},
    {.Name = "target-version", .Argument = required_argument, .Unsigned = &O::Version, .Low = 0, .High = 255},
    {.Name = "identify-reply",
     .Argument = required_argument,
     .Apply = [](Command& c, const char*, const char* v) { c.Settings.IdentifyText = v; }},
    {.Name = "button-after", .Argument = required_argument, .Whole = &O::ButtonAfterMs, .Low = -1, .High = 3600000},
    {.Name = "silent-read-from", .Argument = required_argument, .Whole = &O::SilentReadFrom, .Low = 0, .High = 127},
    {.Name = "silent-write-from", .Argument = required_argument, .Whole = &O::SilentWriteFrom, .Low = 0, .High = 127},
    {.Name = "change-word", .Argument = required_argument, .Apply = ChangeWord},
    {.Name = "bad-checksum", .Argument = optional_argument, .Whole = &O::BadChecksum, .Low = 0, .High = 1000000},
    {.Name = "lower-checksum", .Argument = optional_argument, .Whole = &O::LowerChecksum, .Low = 0, .High = 1000000},
    {.Name = "noise", .Argument = optional_argument, .Whole = &O::Noise, .Low = 0, .High = 1000000},
    {.Name = "corrupt", .Argument = required_argument, .Whole = &O::CorruptPercent, .Low = 0, .High = 100},
    {.Name = "corrupt-bytes", .Argument = required_argument, .Whole = &O::CorruptBytes, .Low = 1, .High = 256},
    {.Name = "seed", .Argument = required_argument, .Unsigned = &O::Seed, .Low = 0, .High = 0x7FFFFFFF},
    {.Name = "echo", .Argument = no_argument, .Switch = &O::Echo},
    {.Name = "split", .Argument = required_argument, .Whole = &O::SplitPiece, .Low = 1, .High = 256},
    {.Name = "split-gap", .Argument = required_argument, .Whole = &O::SplitGapMs, .Low = 0, .High = 10000},
    {.Name = "double", .Argument = no_argument, .Switch = &O::Double},
    {.Name = "hangup-after", .Argument = required_argument, .Whole = &O::HangUpAfter, .Low = 0, .High = 1000000},
    {.Name = "reply-delay", .Argument = required_argument, .Whole = &O::ReplyDelayMs, .Low = 0, .High = 60000},
    {.Name = "pace", .Argument = no_argument, .Switch = &O::Pace},
    {.Name = "after-reply",
     .Argument = required_argument,
     .Apply = [](Command& c, const char* n, const char* v) { c.Settings.Trailers.push_back(TrailerOf(n, v)); }},
    {.Name = "stream-from", .Argument = required_argument, .Whole = &O::StreamFromMs, .Low = 0, .High = 3600000},
    {.Name = "stream-for", .Argument = required_argument, .Whole = &O::StreamForMs, .Low = 0, .High = 3600000},
    {.Name = "verbose",
     .Argument = no_argument,
     .Letter = 'v',
     .Apply = [](Command& c, const char*, const char*) { c.Verbose = true; }},
    {.Name = "help",
     .Argument = no_argument,
     .Letter = 'h',
     .Apply = [](Command& c, const char*, const char*) { c.Help = true; }},
};

// Sets what the option stands for from its value (null: none given).
void Apply(const OptionEntry& entry, Command& c, const char* value)
{
    if (entry.Whole)
        c.Settings.*entry.Whole =
            !value && entry.Argument == optional_argument ? -1 : int(Number(entry.Name, value, entry.Low, entry.High));
    else if (entry.Unsigned)
        c.Settings.*entry.Unsigned = unsigned(Number(entry.Name, value, entry.Low, entry.High));
    else if (entry.Switch)
        c.Settings.*entry.Switch = true;
    else if (entry.Text)
        c.*entry.Text = value;
    else
        entry.Apply(c, entry.Name, value);
}

// The option that getopt_long returned as `code`: its letter, or 256 and
// its place in the table.
const OptionEntry* OptionOf(int code)
{
    for (const OptionEntry& entry : Options)
        if ((entry.Letter != 0 && code == entry.Letter) || code == 256 + int(&entry - Options))
            return &entry;
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<option> longOptions;
    std::string letters;
    for (const OptionEntry& entry : Options) {
        const int code = entry.Letter != 0 ? entry.Letter : 256 + int(&entry - Options);
        longOptions.push_back({entry.Name, entry.Argument, nullptr, code});
        if (entry.Letter != 0)
            letters += std::string(1, entry.Letter) + (entry.Argument == required_argument ? ":" : "");
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
    Command command;
    for (int c; (c = getopt_long(argc, argv, letters.c_str(), longOptions.data(), nullptr)) != -1;) {
        const OptionEntry* entry = OptionOf(c);
        if (!entry) {
            std::fputs("Try 'zqt52-sim --help'.\n", stderr);
            return 2;
        }
        Apply(*entry, command, optarg);
        if (command.Help) {
            std::fputs(Usage, stdout);
            return 0;
        }
    }
    if (optind < argc)
        Fail(std::string("unexpected argument: ") + argv[optind]);

    Zqt52::Simulator unit(command.Settings);
    std::string error;
    if (!command.Load.empty()) {
        ImageWords memory;
        memory.fill(ErasedWord);
        if (!Zqt52::LoadDhx(command.Load, memory, error)) {
            std::fprintf(stderr, "zqt52-sim: %s\n", error.c_str());
            return 1;
        }
        unit.SetMemory(memory);
    }
    if (!unit.Open(&error)) {
        std::fprintf(stderr, "zqt52-sim: %s\n", error.c_str());
        return 1;
    }
    if (!command.Link.empty()) {
        ::unlink(command.Link.c_str());
        if (::symlink(unit.DevicePath().c_str(), command.Link.c_str()) != 0) {
            std::fprintf(stderr, "zqt52-sim: %s: %s\n", command.Link.c_str(), std::strerror(errno));
            return 1;
        }
    }
    if (command.Verbose)
        unit.Trace = [](bool received, const std::string& line) {
            std::fprintf(stderr, "%s %s\n", received ? "<-" : "->", line.c_str());
        };

    WakeFd = unit.WakeHandle();
    struct sigaction action {
    };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("%s\n", unit.DevicePath().c_str());
    std::fflush(stdout);
    const bool hungUp = unit.Run(StopRequested);
    if (command.Verbose && hungUp)
        std::fputs("zqt52-sim: hung up\n", stderr);

    int status = 0;
    if (!command.Link.empty())
        ::unlink(command.Link.c_str());
    if (!command.Dump.empty() && !Zqt52::DumpMemory(command.Dump, unit.Memory(), error)) {
        std::fprintf(stderr, "zqt52-sim: %s\n", error.c_str());
        status = 1;
    }
    return status;
}

// zqt52-sim: the programmer unit on a pseudo-terminal, for trying the
// program (and a terminal) without the hardware.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <unistd.h>

#include "DhxFile.h"
#include "Simulator.h"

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

bool ParseNumber(const char* text, long low, long high, long& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 0);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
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

} // namespace

int main(int argc, char** argv)
{
    enum {
        OptLink = 256,
        OptVersion,
        OptIdentify,
        OptButton,
        OptSilentRead,
        OptSilentWrite,
        OptChange,
        OptBad,
        OptLower,
        OptNoise,
        OptCorrupt,
        OptCorruptBytes,
        OptSeed,
        OptEcho,
        OptSplit,
        OptSplitGap,
        OptDouble,
        OptHangUp,
        OptDelay,
        OptPace,
        OptAfterReply,
        OptStreamFrom,
        OptStreamFor,
    };
    const option options[] = {
        {"load", required_argument, nullptr, 'l'},
        {"dump", required_argument, nullptr, 'd'},
        {"link", required_argument, nullptr, OptLink},
        {"target-version", required_argument, nullptr, OptVersion},
        {"identify-reply", required_argument, nullptr, OptIdentify},
        {"button-after", required_argument, nullptr, OptButton},
        {"silent-read-from", required_argument, nullptr, OptSilentRead},
        {"silent-write-from", required_argument, nullptr, OptSilentWrite},
        {"change-word", required_argument, nullptr, OptChange},
        {"bad-checksum", optional_argument, nullptr, OptBad},
        {"lower-checksum", optional_argument, nullptr, OptLower},
        {"noise", optional_argument, nullptr, OptNoise},
        {"corrupt", required_argument, nullptr, OptCorrupt},
        {"corrupt-bytes", required_argument, nullptr, OptCorruptBytes},
        {"seed", required_argument, nullptr, OptSeed},
        {"echo", no_argument, nullptr, OptEcho},
        {"split", required_argument, nullptr, OptSplit},
        {"split-gap", required_argument, nullptr, OptSplitGap},
        {"double", no_argument, nullptr, OptDouble},
        {"hangup-after", required_argument, nullptr, OptHangUp},
        {"reply-delay", required_argument, nullptr, OptDelay},
        {"pace", no_argument, nullptr, OptPace},
        {"after-reply", required_argument, nullptr, OptAfterReply},
        {"stream-from", required_argument, nullptr, OptStreamFrom},
        {"stream-for", required_argument, nullptr, OptStreamFor},
        {"verbose", no_argument, nullptr, 'v'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    Zqt52::Options settings;
    std::string load, dump, link;
    bool verbose = false;
    auto count = [](const char* name, const char* text) { return text ? int(Number(name, text, 0, 1000000)) : -1; };
    for (int c; (c = getopt_long(argc, argv, "l:d:vh", options, nullptr)) != -1;) {
        switch (c) {
        case 'l':
            load = optarg;
            break;
        case 'd':
            dump = optarg;
            break;
        case OptLink:
            link = optarg;
            break;
        case OptVersion:
            settings.Version = unsigned(Number("target-version", optarg, 0, 255));
            break;
        case OptIdentify:
            settings.IdentifyText = optarg;
            break;
        case OptButton:
            settings.ButtonAfterMs = int(Number("button-after", optarg, -1, 3600000));
            break;
        case OptSilentRead:
            settings.SilentReadFrom = int(Number("silent-read-from", optarg, 0, 127));
            break;
        case OptSilentWrite:
            settings.SilentWriteFrom = int(Number("silent-write-from", optarg, 0, 127));
            break;
        case OptChange: {
            std::string text = optarg;
            const size_t colon = text.find(':');
            std::optional<uint16_t> value;
            if (colon != std::string::npos) {
                value = uint16_t(Number("change-word", text.c_str() + colon + 1, 0, 0xFFFF));
                text.resize(colon);
            }
            settings.ChangedWords[int(Number("change-word", text.c_str(), 0, 127))] = value;
            break;
        }
        case OptBad:
            settings.BadChecksum = count("bad-checksum", optarg);
            break;
        case OptLower:
            settings.LowerChecksum = count("lower-checksum", optarg);
            break;
        case OptNoise:
            settings.Noise = count("noise", optarg);
            break;
        case OptCorrupt:
            settings.CorruptPercent = int(Number("corrupt", optarg, 0, 100));
            break;
        case OptCorruptBytes:
            settings.CorruptBytes = int(Number("corrupt-bytes", optarg, 1, 256));
            break;
        case OptSeed:
            settings.Seed = unsigned(Number("seed", optarg, 0, 0x7FFFFFFF));
            break;
        case OptEcho:
            settings.Echo = true;
            break;
        case OptSplit:
            settings.SplitPiece = int(Number("split", optarg, 1, 256));
            break;
        case OptSplitGap:
            settings.SplitGapMs = int(Number("split-gap", optarg, 0, 10000));
            break;
        case OptDouble:
            settings.Double = true;
            break;
        case OptHangUp:
            settings.HangUpAfter = int(Number("hangup-after", optarg, 0, 1000000));
            break;
        case OptDelay:
            settings.ReplyDelayMs = int(Number("reply-delay", optarg, 0, 60000));
            break;
        case OptPace:
            settings.Pace = true;
            break;
        case OptAfterReply: {
            // KIND[:MS[:N]]
            std::string text = optarg;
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
                trailer.DelayMs = int(Number("after-reply", parts[1].c_str(), 0, 60000));
            if (n >= 3)
                trailer.Reply = int(Number("after-reply", parts[2].c_str(), 0, 1000000));
            settings.Trailers.push_back(trailer);
            break;
        }
        case OptStreamFrom:
            settings.StreamFromMs = int(Number("stream-from", optarg, 0, 3600000));
            break;
        case OptStreamFor:
            settings.StreamForMs = int(Number("stream-for", optarg, 0, 3600000));
            break;
        case 'v':
            verbose = true;
            break;
        case 'h':
            std::fputs(Usage, stdout);
            return 0;
        default:
            std::fputs("Try 'zqt52-sim --help'.\n", stderr);
            return 2;
        }
    }
    if (optind < argc)
        Fail(std::string("unexpected argument: ") + argv[optind]);

    Zqt52::Simulator unit(settings);
    std::string error;
    if (!load.empty()) {
        ImageWords memory;
        memory.fill(ErasedWord);
        if (!Zqt52::LoadDhx(load, memory, error)) {
            std::fprintf(stderr, "zqt52-sim: %s\n", error.c_str());
            return 1;
        }
        unit.SetMemory(memory);
    }
    if (!unit.Open(&error)) {
        std::fprintf(stderr, "zqt52-sim: %s\n", error.c_str());
        return 1;
    }
    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(unit.DevicePath().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "zqt52-sim: %s: %s\n", link.c_str(), std::strerror(errno));
            return 1;
        }
    }
    if (verbose)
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
    if (verbose && hungUp)
        std::fputs("zqt52-sim: hung up\n", stderr);

    int status = 0;
    if (!link.empty())
        ::unlink(link.c_str());
    if (!dump.empty() && !Zqt52::DumpMemory(dump, unit.Memory(), error)) {
        std::fprintf(stderr, "zqt52-sim: %s\n", error.c_str());
        status = 1;
    }
    return status;
}

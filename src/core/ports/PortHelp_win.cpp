// The port help on Windows: a port is a COM number as Device Manager shows
// it under "Ports (COM & LPT)", opened as \\.\COMn; the serial ports
// present are those the system lists in HARDWARE\DEVICEMAP\SERIALCOMM.
// Windows gives serial ports no per-user rights: a port that cannot be
// opened is missing, held by another program, or refused by its driver.
#include "core/ports/PortHelp.h"

#include "core/wire/LinkFormat.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace PortHelp
{

namespace
{

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(std::max(0, size)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(std::max(0, size)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
    return out;
}

// "COM12" of "\\.\COM12" or "COM12"; empty for anything else.
std::string ComNameOf(const std::string& path)
{
    std::string name = path.compare(0, 4, "\\\\.\\") == 0 ? path.substr(4) : path;
    if (name.size() < 4 || name.size() > 6)
        return {};
    for (size_t i = 0; i < 3; ++i)
        if ((name[i] & ~0x20) != "COM"[i])
            return {};
    for (size_t i = 3; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return {};
    for (size_t i = 0; i < 3; ++i)
        name[i] = char(name[i] & ~0x20);
    return name;
}

// The system's device behind a COM name ("\Device\Serial0",
// "\Device\VCP0"); empty when there is none.
std::string SystemDeviceOf(const std::string& comName)
{
    std::wstring target(1024, L'\0');
    const DWORD length = ::QueryDosDeviceW(Wide(comName).c_str(), target.data(), DWORD(target.size()));
    if (length == 0)
        return {};
    target.resize(wcsnlen(target.c_str(), length));
    return Utf8(target);
}

// "COM3" before "COM12".
bool ComOrder(const PresentPort& a, const PresentPort& b)
{
    const long na = std::strtol(a.Path.c_str() + 3, nullptr, 10);
    const long nb = std::strtol(b.Path.c_str() + 3, nullptr, 10);
    return na != nb ? na < nb : a.Path < b.Path;
}

bool IsComName(const std::string& name)
{
    return std::find(Wire::PortNames.begin(), Wire::PortNames.end(), name) != Wire::PortNames.end();
}

std::string Where(const OpenFailure& failure)
{
    return "the section [Ports] of " + failure.IniPath;
}

std::string NotFoundHelp(const OpenFailure& failure, const std::vector<PresentPort>& present)
{
    const std::string& port = failure.PortName;
    const bool mappable = IsComName(port);
    const std::string deviceManager =
        "Device Manager shows the COM number of each serial port and USB serial adapter under \"Ports (COM & "
        "LPT)\"; an adapter without its driver appears under \"Other devices\" instead.";
    if (present.empty())
        return "\nNo serial port is present now. Plug in the programmer unit's adapter and try again. " +
               deviceManager +
               (mappable ? " If the adapter has another COM number, map " + port + " to it in " + Where(failure) + "."
                         : "") +
               "\n";
    std::string text = "\nSerial ports present now:\n";
    for (const PresentPort& p : present) {
        text += "  " + p.Path + "\n";
        if (!p.Description.empty())
            text += "      " + p.Description + "\n";
    }
    text += deviceManager + "\n";
    if (!mappable)
        return text;
    text += "\nTo use " + std::string(present.size() == 1 ? "it" : "one of them") + " as " + port + ", put " +
            (present.size() == 1 ? "this line" : "its line") + " into " + Where(failure) +
            " and try again (the section is read at each open):\n    [Ports]\n";
    for (const PresentPort& p : present)
        text += "    " + port + "=" + p.Path + "\n";
    return text;
}

// Sentences broken into lines of at most `width` characters at blanks;
// indented lines (INI lines) and words longer than that stay whole.
std::string Wrapped(const std::string& text, size_t width)
{
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        std::string line = text.substr(start, last ? std::string::npos : end - start);
        while (!line.empty() && line.front() != ' ' && line.size() > width) {
            size_t cut = line.rfind(' ', width);
            if (cut == std::string::npos || cut == 0)
                cut = line.find(' ', width);
            if (cut == std::string::npos)
                break;
            out.append(line, 0, cut).push_back('\n');
            line.erase(0, cut + 1);
        }
        out += line;
        if (last)
            return out;
        out += '\n';
        start = end + 1;
    }
}

} // namespace

std::vector<PresentPort> PresentPorts(const SystemRoots&)
{
    std::vector<PresentPort> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = DWORD(std::size(name));
        wchar_t value[64];
        DWORD valueBytes = sizeof value - sizeof(wchar_t);
        DWORD type = 0;
        const LONG got =
            ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(value), &valueBytes);
        if (got == ERROR_NO_MORE_ITEMS)
            break;
        if (got != ERROR_SUCCESS || type != REG_SZ)
            continue;
        value[valueBytes / sizeof(wchar_t)] = L'\0';
        PresentPort port;
        port.Path = ComNameOf(Utf8(value));
        if (port.Path.empty())
            continue;
        port.Device = "\\\\.\\" + port.Path;
        const std::string system = Utf8(std::wstring(name, nameLength));
        const bool builtIn = system.find("\\Serial") != std::string::npos;
        port.Description = (builtIn ? "serial port, " : "serial adapter, ") + system;
        ports.push_back(port);
    }
    ::RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), ComOrder);
    return ports;
}

DeviceFacts FactsOf(const std::string& path)
{
    DeviceFacts facts;
    const std::string com = ComNameOf(path);
    if (!com.empty()) {
        const std::string system = SystemDeviceOf(com);
        facts.Exists = !system.empty();
        facts.CharDevice = facts.Exists;
        facts.Resolved = facts.Exists ? path : std::string();
        return facts;
    }
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    facts.Exists = attributes != INVALID_FILE_ATTRIBUTES;
    facts.Resolved = facts.Exists ? path : std::string();
    return facts;
}

UserFacts CurrentUser()
{
    UserFacts user;
    wchar_t name[256];
    DWORD length = DWORD(std::size(name));
    if (::GetUserNameW(name, &length) && length > 0)
        user.Name = Utf8(std::wstring(name, length - 1));
    return user;
}

std::string Presence(const DeviceFacts& device)
{
    if (!device.Exists)
        return "not present";
    return device.CharDevice ? "present" : "not a serial device";
}

std::string ModeText(mode_t mode)
{
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : "-";
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
}

std::string Details(const OpenFailure& failure, const DeviceFacts& device, const UserFacts&,
                    const std::vector<PresentPort>& present)
{
    const bool named = !IsComName(failure.PortName);
    std::string text = named ? "The port is " + failure.Device : failure.PortName + " stands for " + failure.Device;
    text += named ? ".\n"
            : failure.Mapped
                ? ": its line in " + Where(failure) + ".\n"
                : ": the default device of " + failure.PortName + ", as " + Where(failure) + " does not map it.\n";
    if (!failure.Reason.empty())
        text += "The system says: " + failure.Reason + ".\n";
    switch (failure.Kind) {
    case Failure::NotFound:
        text += NotFoundHelp(failure, present);
        break;
    case Failure::NoPermission:
    case Failure::InUse:
        // Windows lets one program at a time open a serial port and refuses
        // it to every other one.
        text += "\nAnother program holds " + failure.Device +
                ": close it (a terminal program, another copy of this program, a modem or synchronisation "
                "tool) and try again.\n";
        break;
    case Failure::Other:
        if (device.Exists && !device.CharDevice)
            text += "\n" + failure.Device + " is not a serial port. Map " + failure.PortName +
                    " to the programmer unit's adapter in " + Where(failure) + " (COM3=COM12).\n";
        else
            text += "\nThe adapter's driver refused the port. Check in Device Manager, under \"Ports (COM & LPT)\", "
                    "that the adapter works, or install its maker's driver.\n";
        break;
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return Wrapped(text, LineWidth);
}

std::string SilenceDetails(const std::string& portName, const std::string& device, int attempts, long long elapsedMs,
                           bool forBlock)
{
    const long long tenths = (elapsedMs + 50) / 100;
    std::string text = (IsComName(portName) ? portName + " stands for " : "The port is ") + device + ".\n";
    text += "The programmer unit was asked " + std::to_string(attempts) + (attempts == 1 ? " time" : " times") +
            " over " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " seconds for " +
            (forBlock ? "a block of the device's data" : "its identification") + " and did not answer.\n\n";
    text += "Check that:\n"
            "- the programmer unit has power and its cable is plugged in at both ends;\n"
            "- the target button is pressed;\n"
            "- the COM number is the adapter's, as Device Manager shows it under \"Ports (COM & LPT)\";\n"
            "- the adapter's latency timer (its port's Properties, Port Settings, Advanced) is 1 to 16 ms.";
    return text;
}

} // namespace PortHelp

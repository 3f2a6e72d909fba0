#include "core/ports/PortHelp.h"

#include "core/wire/LinkFormat.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PortHelp
{

namespace
{

// The first line of a small file (sysfs attributes), without its line end.
std::string FirstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    if (file)
        std::getline(file, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

bool Exists(const std::string& path)
{
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0;
}

std::string Resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer))
        return {};
    return buffer;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names of a folder's entries, sorted; nothing when it cannot be read.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "ttyS10" after "ttyS9": by the letters, then by the number at the end.
bool DeviceOrder(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& name) {
        size_t digits = name.size();
        while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9')
            --digits;
        const long number = digits < name.size() ? std::strtol(name.c_str() + digits, nullptr, 10) : -1;
        return std::make_pair(name.substr(0, digits), number);
    };
    return split(a) < split(b);
}

// What the USB device behind a tty says of itself: the first folder above
// the tty's device that carries a vendor number.
std::string UsbDescription(const std::string& sys, const std::string& tty)
{
    std::string folder = Resolved(sys + "/class/tty/" + tty + "/device");
    for (int up = 0; up < 5 && !folder.empty() && folder != "/"; ++up) {
        const std::string vendor = FirstLine(folder + "/idVendor");
        if (!vendor.empty()) {
            const std::string maker = FirstLine(folder + "/manufacturer");
            std::string product = FirstLine(folder + "/product");
            std::string text = maker;
            // Many products repeat their maker's name.
            if (!product.empty() && product.compare(0, maker.size(), maker) != 0)
                text += (text.empty() ? "" : " ") + product;
            else if (!product.empty())
                text = product;
            const std::string number = vendor + ":" + FirstLine(folder + "/idProduct");
            return text.empty() ? "USB " + number : text + " (" + number + ")";
        }
        folder.resize(folder.rfind('/'));
    }
    return {};
}

// A tty that stands for a serial line: it has a device behind it, and a
// port of the serial core also has a UART (type 0: none was found).
bool IsSerialTty(const std::string& sys, const std::string& tty)
{
    const std::string base = sys + "/class/tty/" + tty;
    if (!Exists(base + "/device"))
        return false;
    const std::string type = FirstLine(base + "/type");
    return type.empty() || type != "0";
}

// One of COM1 to COM9 as the messages write them; otherwise a device named
// directly (the command line's --port), which [Ports] does not map.
bool IsComName(const std::string& name)
{
    return std::find(Wire::PortNames.begin(), Wire::PortNames.end(), name) != Wire::PortNames.end();
}

std::string UserName(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid))
        return pw->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    if (const group* gr = ::getgrgid(gid))
        return gr->gr_name;
    return std::to_string(gid);
}

template <class T> bool Holds(const std::vector<T>& items, const T& item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

std::string Where(const OpenFailure& failure)
{
    return "the section [Ports] of " + failure.IniPath;
}

std::string JoinGroup(const std::string& group, const std::string& user)
{
    return "To join it, run\n    sudo usermod -aG " + group + " " + user +
           "\nthen log out and log in again: a new group counts only from a new login.\n";
}

std::string NotFoundHelp(const OpenFailure& failure, const std::vector<PresentPort>& present)
{
    const std::string& port = failure.PortName;
    // Only COM1 to COM9 can be mapped; a device path named by itself can not.
    const bool mappable = std::find(Wire::PortNames.begin(), Wire::PortNames.end(), port) != Wire::PortNames.end();
    if (present.empty())
        return "\nNo serial port is present now. Plug in the programmer unit's adapter and try again: a USB "
               "adapter appears as /dev/ttyUSB0 or /dev/ttyACM0, and under /dev/serial/by-id/." +
               (mappable ? " If it has another name, map " + port + " to it in " + Where(failure) + "." : "") + "\n";
    std::string text = "\nSerial ports present now:\n";
    for (const PresentPort& p : present) {
        text += "  " + p.Path + "\n";
        std::string about = p.Path != p.Device ? p.Device : std::string();
        if (!p.Description.empty())
            about += (about.empty() ? "" : ", ") + p.Description;
        if (!about.empty())
            text += "      " + about + "\n";
    }
    if (!mappable)
        return text;
    text += "\nTo use " + std::string(present.size() == 1 ? "it" : "one of them") + " as " + port + ", put " +
            (present.size() == 1 ? "this line" : "its line") + " into " + Where(failure) +
            " and try again (the section is read at each open):\n    [Ports]\n";
    for (const PresentPort& p : present)
        text += "    " + port + "=" + p.Path + "\n";
    return text;
}

std::string NoPermissionHelp(const OpenFailure& failure, const DeviceFacts& device, const UserFacts& user)
{
    const std::string& path = device.Resolved.empty() ? failure.Device : device.Resolved;
    std::string text = "\n" + path + " belongs to user " + device.OwnerName + " and group " + device.GroupName + " (" +
                       ModeText(device.Mode) + ").\n";
    const bool groupMay = (device.Mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (groupMay) {
        if (Holds(user.LoginGroups, device.Group))
            return text + "Members of " + device.GroupName + " may open it, and " + user.Name +
                   " is one; something else refuses it (an access list or a security module).\n";
        if (Holds(user.AccountGroups, device.Group))
            return text + user.Name + " is a member of " + device.GroupName +
                   ", but this login began before that: log out and log in again (a new group counts only from "
                   "a new login).\n";
        return text + "Members of " + device.GroupName + " may open it; " + user.Name + " is not one. " +
               JoinGroup(device.GroupName, user.Name);
    }
    text += "Only " + device.OwnerName +
            " may open it: it is not set up for other users. Serial adapters are "
            "given to the group dialout; map " +
            failure.PortName + " to the adapter's device in " + Where(failure) + ".\n";
    if (user.HasDialout && !Holds(user.AccountGroups, user.Dialout))
        text += user.Name + " is not a member of dialout. " + JoinGroup("dialout", user.Name);
    else if (user.HasDialout && !Holds(user.LoginGroups, user.Dialout))
        text += user.Name + " is a member of dialout, but this login began before that: log out and log in "
                            "again (a new group counts only from a new login).\n";
    return text;
}

// The details field shows each line whole: sentences are broken into lines
// of at most `width` characters at blanks; indented lines (commands, INI
// lines) and words longer than that (paths) stay whole.
std::string Wrapped(const std::string& text, size_t width)
{
    std::string out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.front() != ' ') {
            while (line.size() > width) {
                size_t cut = line.rfind(' ', width);
                if (cut == std::string::npos || cut == 0)
                    cut = line.find(' ', width);
                if (cut == std::string::npos)
                    break;
                out += line.substr(0, cut) + "\n";
                line.erase(0, cut + 1);
            }
        }
        out += line;
        if (end == text.size())
            break;
        out += "\n";
        start = end + 1;
    }
    return out;
}

} // namespace

std::vector<PresentPort> PresentPorts(const SystemRoots& roots)
{
    std::vector<PresentPort> ports;
    std::vector<std::string> covered;
    const std::string byId = roots.Dev + "/serial/by-id";
    for (const std::string& name : Entries(byId)) {
        PresentPort port;
        port.Path = byId + "/" + name;
        port.Device = Resolved(port.Path);
        if (port.Device.empty())
            continue;
        port.Description = UsbDescription(roots.Sys, BaseName(port.Device));
        covered.push_back(BaseName(port.Device));
        ports.push_back(port);
    }
    std::vector<std::string> ttys = Entries(roots.Sys + "/class/tty");
    std::sort(ttys.begin(), ttys.end(), DeviceOrder);
    for (const std::string& tty : ttys) {
        if (Holds(covered, tty) || !IsSerialTty(roots.Sys, tty))
            continue;
        PresentPort port;
        port.Path = port.Device = roots.Dev + "/" + tty;
        if (!Exists(port.Device))
            continue;
        port.Description = UsbDescription(roots.Sys, tty);
        if (port.Description.empty() && tty.compare(0, 4, "ttyS") == 0)
            port.Description = "serial port";
        ports.push_back(port);
    }
    return ports;
}

DeviceFacts FactsOf(const std::string& path)
{
    DeviceFacts facts;
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        return facts;
    facts.Exists = true;
    facts.CharDevice = S_ISCHR(st.st_mode);
    facts.Resolved = Resolved(path);
    facts.Mode = st.st_mode;
    facts.Owner = st.st_uid;
    facts.Group = st.st_gid;
    facts.OwnerName = UserName(st.st_uid);
    facts.GroupName = GroupName(st.st_gid);
    return facts;
}

UserFacts CurrentUser()
{
    UserFacts user;
    user.Uid = ::geteuid();
    user.Name = UserName(user.Uid);
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        user.LoginGroups.resize(size_t(count));
        user.LoginGroups.resize(size_t(std::max(0, ::getgroups(count, user.LoginGroups.data()))));
    }
    user.LoginGroups.push_back(::getegid());
    if (const passwd* pw = ::getpwuid(user.Uid)) {
        int n = 64;
        std::vector<gid_t> groups(static_cast<size_t>(n));
        if (::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n) < 0) {
            groups.resize(size_t(n));
            ::getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &n);
        }
        groups.resize(size_t(std::max(0, n)));
        user.AccountGroups = groups;
    }
    if (const group* gr = ::getgrnam("dialout")) {
        user.HasDialout = true;
        user.Dialout = gr->gr_gid;
    }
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
    std::string text = S_ISCHR(mode) ? "c" : S_ISBLK(mode) ? "b" : S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
}

std::string Details(const OpenFailure& failure, const DeviceFacts& device, const UserFacts& user,
                    const std::vector<PresentPort>& present)
{
    const bool named = !IsComName(failure.PortName);
    std::string text = named ? "The port is " + failure.Device : failure.PortName + " stands for " + failure.Device;
    if (device.Exists && !device.Resolved.empty() && device.Resolved != failure.Device)
        text += " (a link to " + device.Resolved + ")";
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
        if (device.Exists)
            text += NoPermissionHelp(failure, device, user);
        break;
    case Failure::InUse:
        text += "\nAnother program holds " + failure.Device +
                ": close it (a terminal program, another copy of this program) and try again.\n";
        break;
    case Failure::Other:
        if (device.Exists && !device.CharDevice)
            text += "\n" + failure.Device + " is not a serial device. Map " + failure.PortName +
                    " to the programmer unit's adapter in " + Where(failure) + ".\n";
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
            "- no other program holds the port (a terminal program, a modem manager).";
    return text;
}

} // namespace PortHelp

// Help for a serial port that cannot be opened: which device the port name
// stands for, what the system says about it, and what the user can do (join
// the group that owns serial devices, plug the adapter in, or map the port
// name to the device the adapter has). Also the serial ports present on the
// system, by their stable /dev/serial/by-id/ names with their USB
// description. No Qt.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

#ifdef _WIN32
// Windows has no user and group numbers; the facts keep their fields.
using uid_t = unsigned int;
using gid_t = unsigned int;
#endif

namespace PortHelp
{

// Where the system shows its devices; tests point these at a folder that is
// laid out the same way.
struct SystemRoots {
    std::string Dev = "/dev";
    std::string Sys = "/sys";
};

// A serial port present on the system.
struct PresentPort {
    // The name to use: the stable one under /dev/serial/by-id/ when there
    // is one, otherwise the device itself.
    std::string Path;
    // The device the system gave it (/dev/ttyUSB0).
    std::string Device;
    // Maker and product as the USB device tells them, with its vendor and
    // product numbers ("FTDI FT232R USB UART (0403:6001)"); "serial port"
    // for a built-in one; empty when nothing is known.
    std::string Description;
};

// The serial ports present now: those with a by-id name first, in the
// order of their names, then the other serial devices (adapters in a
// system without by-id names, built-in ports that have a UART).
std::vector<PresentPort> PresentPorts(const SystemRoots& roots = {});

// What stat() says of a device path (links followed).
struct DeviceFacts {
    bool Exists = false;
    bool CharDevice = false;
    // The path with every link resolved; empty when it does not exist.
    std::string Resolved;
    mode_t Mode = 0;
    uid_t Owner = 0;
    gid_t Group = 0;
    std::string OwnerName;
    std::string GroupName;
};
DeviceFacts FactsOf(const std::string& path);

// The user the program runs as, and the groups that user has now (in this
// login) and in the system's group list (from the next login on).
struct UserFacts {
    std::string Name;
    uid_t Uid = 0;
    std::vector<gid_t> LoginGroups;
    std::vector<gid_t> AccountGroups;
    // The group that serial devices belong to on this system, when it
    // exists: its number (and the name "dialout").
    bool HasDialout = false;
    gid_t Dialout = 0;
};
UserFacts CurrentUser();

enum class Failure {
    NotFound,     // no such device
    NoPermission, // the device refuses this user
    InUse,        // another program holds it
    Other,
};
// The kind of failure an open's code (Wire::OpenCode) stands for.
Failure FailureOfOpenCode(int code);

// One failed open of a port name.
struct OpenFailure {
    std::string PortName; // "COM3"
    std::string Device;   // the device the name stands for
    // The [Ports] entry of the INI file gave the device (otherwise it is
    // the name's default device).
    bool Mapped = false;
    std::string IniPath;
    Failure Kind = Failure::Other;
    // The system's own words for the failure ("Permission denied").
    std::string Reason;
};

// The details for the message box of the failure: the device, the system's
// reason and the fix that fits, from the facts given; in lines of at most
// LineWidth characters, but for paths longer than that.
inline constexpr size_t LineWidth = 72;
std::string Details(const OpenFailure& failure, const DeviceFacts& device, const UserFacts& user,
                    const std::vector<PresentPort>& present);
// The same from the system's facts as they are now.
std::string Details(const OpenFailure& failure);

// The details of a failed open of a port name as the window's box and the
// command line give them: the failure from the open's code
// (Wire::OpenCode) and the system's reason, the device the name stands
// for (given by the INI file's [Ports] when `mapped`), with the system's
// facts as they are now.
std::string OpenDetails(const std::string& portName, const std::string& device, bool mapped, const std::string& iniPath,
                        int openCode, const std::string& reason);

// Whether a device is there: "present", "not present", or "not a serial
// device" for something that exists but is no character device.
std::string Presence(const DeviceFacts& device);
// The same of a device path as it is now.
std::string PresenceOf(const std::string& device);

// "crw-rw----", as ls shows a file's kind and rights.
std::string ModeText(mode_t mode);

// The details of the box that says the programmer unit did not answer:
// the port name and the device it stands for, how often and over how long
// the unit was asked (for its identification, or for a block of the
// device's data when `forBlock`), and what to check.
std::string SilenceDetails(const std::string& portName, const std::string& device, int attempts, long long elapsedMs,
                           bool forBlock);

} // namespace PortHelp

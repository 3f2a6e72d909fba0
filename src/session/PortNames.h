// The devices the port names stand for.
#pragma once

#include <QString>

#include <functional>
#include <string_view>

class ProfileFile;

namespace Session
{

// A device path as given: one with a "/" that does not start with one is
// taken from `base` (a folder), a bare name ("ttyACM0") from /dev, where
// the port layer would look for it (on Windows a bare name, "COM12", is a
// device of its own and stays as it is); so the path is the device the
// open uses, and the help and the messages name that one.
QString DevicePathFrom(const QString& device, const QString& base);

// The device a COM name (any letter case) stands for: the INI file's
// [Ports] entry when it is set (a relative path taken from `iniFolder`, the
// INI file's folder), otherwise `platformDefault` when that gives one,
// otherwise Wire::DefaultPortDevice. Empty for a name not in
// Wire::PortNames.
QString PortDeviceOf(std::string_view comName, const ProfileFile* ini, const QString& iniFolder,
                     const std::function<QString(const QString& comName)>& platformDefault = {});

// The device the INI file's [Ports] entry maps a COM name (as in
// Wire::PortNames) to, a relative path taken from `iniFolder`; empty when
// there is no INI file, no entry, or an empty one (the name then stands
// for its default device).
QString MappedPortDevice(std::string_view comName, const ProfileFile* ini, const QString& iniFolder);

// Position of a COM name (any letter case) in Wire::PortNames; -1 when it
// is none of them.
int PortNameIndex(std::string_view comName);

} // namespace Session

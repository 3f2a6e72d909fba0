/*
 * Turns a COM name into the device to open. PortDeviceOf finds the name in Wire::PortNames, then
 * takes the first device that is not empty from the INI file, the platform's default and the
 * built-in default.
 */
#include "session/PortNames.h"

#include <optional>
#include <string>

#include "core/profile/ProfileFile.h"
#include "core/wire/LinkFormat.h"
#include "io/FilePaths.h"

namespace Session
{

int PortNameIndex(std::string_view comName)
{
    for (size_t i = 0; i < Wire::PortNames.size(); ++i) {
        const std::string_view name = Wire::PortNames[i];
        // Equal lengths keep comName[k] within range below.
        if (name.size() != comName.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k) {
            const unsigned char c = static_cast<unsigned char>(comName[k]);
            // Only the given name is raised to capitals, and only a to z, whatever the locale; the
            // table's names are compared as they stand.
            same = (c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c)) == name[k];
        }
        if (same)
            return int(i);
    }
    return -1;
}

QString DevicePathFrom(const QString& device, const QString& base)
{
    if (device.startsWith(QLatin1Char('/')))
        return device;
    if (!device.contains(QLatin1Char('/'))) {
        const std::string_view folder = Wire::BareDeviceFolder();
        return QString::fromLatin1(folder.data(), qsizetype(folder.size())) + device;
    }
    // "links/unit" with the base "/home" or "/home/" gives "/home/links/unit".
    return (base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/')) + device;
}

QString MappedPortDevice(std::string_view comName, const ProfileFile* ini, const QString& iniFolder)
{
    if (!ini)
        return {};
    const std::optional<std::string> mapped = ini->Get("Ports", comName);
    if (!mapped || mapped->empty())
        return {};
    return DevicePathFrom(PathFromBytes(QByteArrayView(mapped->data(), qsizetype(mapped->size()))), iniFolder);
}

QString PortDeviceOf(std::string_view comName, const ProfileFile* ini, const QString& iniFolder,
                     const std::function<QString(const QString& comName)>& platformDefault)
{
    const int index = PortNameIndex(comName);
    if (index < 0)
        return {};
    // The table's spelling is used from here on, so the letter case the caller typed does not
    // affect the lookup under [Ports].
    const std::string_view name = Wire::PortNames[size_t(index)];
    if (QString mapped = MappedPortDevice(name, ini, iniFolder); !mapped.isEmpty())
        return mapped;
    if (platformDefault) {
        const QString device = platformDefault(QString::fromLatin1(name.data(), qsizetype(name.size())));
        if (!device.isEmpty())
            return device;
    }
    return QString::fromStdString(Wire::DefaultPortDevice(name));
}

} // namespace Session

// The help for a port that cannot be opened, from given facts: the ports
// present on a system (laid out as the kernel and udev lay them out, and on
// the real one) and the details that fit each failure.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "core/ports/PortHelp.h"

namespace
{

void Touch(const QString& path, const QByteArray& content = {})
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(), qPrintable(path));
}

void Link(const QString& target, const QString& link)
{
    QDir().mkpath(link.left(link.lastIndexOf(QLatin1Char('/'))));
    QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
             qPrintable(link));
}

QStringList Lines(const std::vector<PortHelp::PresentPort>& ports)
{
    QStringList lines;
    for (const PortHelp::PresentPort& p : ports)
        lines << QString::fromStdString(p.Path + " | " + p.Device + " | " + p.Description);
    return lines;
}

// The text as one line: the details break their sentences into lines of
// their own, so parts of them are compared without the breaks.
QString Plain(const QString& text)
{
    return text.simplified();
}

// Every line fits the details field, but for a path that cannot be broken.
bool LinesFit(const QString& text)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.size() > int(PortHelp::LineWidth) && line.trimmed().contains(QLatin1Char(' ')))
            return false;
    }
    return true;
}

} // namespace

class PortDetailsTest : public QObject
{
    Q_OBJECT

  private slots:
    void presentPorts();
    void presentPortsOfThisSystem();
    void details_data();
    void details();
};

// A /dev and /sys laid out as the kernel and udev lay them out: two USB
// adapters with by-id names, one without (a container without udev),
// built-in ports with and without a UART, and a console.
void PortDetailsTest::presentPorts()
{
    QTemporaryDir temp;
    const QString dev = temp.path() + "/dev";
    const QString sys = temp.path() + "/sys";
    const QString usb = sys + "/devices/pci0000:00/0000:00:14.0/usb1";
    // A USB device as sysfs shows it: its numbers and strings, and the
    // tty's device folder below it.
    auto usbDevice = [&](const QString& folder, const QStringList& files, const QString& device, const QString& tty) {
        const char* names[] = {"idVendor", "idProduct", "manufacturer", "product"};
        for (int i = 0; i < files.size(); ++i)
            Touch(usb + folder + "/" + names[i], files[i].toUtf8() + "\n");
        QDir().mkpath(usb + folder + device);
        Link(usb + folder + device, sys + "/class/tty/" + tty + "/device");
        Touch(dev + "/" + tty);
    };
    // FTDI adapter: ttyUSB1, its by-id link relative as udev makes it.
    usbDevice("/1-2", {"0403", "6001", "FTDI", "FT232R USB UART"}, "/1-2:1.0/ttyUSB1", "ttyUSB1");
    Link("../../ttyUSB1", dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // A product whose name repeats its maker's: ttyUSB0.
    usbDevice("/1-3", {"10c4", "ea60", "Silicon Labs", "Silicon Labs CP2102 USB to UART Bridge"}, "/1-3:1.0/ttyUSB0",
              "ttyUSB0");
    Link("../../ttyUSB0", dev + "/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0");
    // An adapter without a by-id name (a container without udev) and
    // without strings, whose device is the interface itself (CDC ACM).
    usbDevice("/1-4", {"2341", "0043"}, "/1-4:1.0", "ttyACM0");
    // A by-id link whose adapter went away during the scan.
    Link("../../ttyUSB7", dev + "/serial/by-id/usb-gone-if00-port0");
    // Built-in ports: ttyS0, ttyS2 and ttyS10 have a UART, ttyS1 has none.
    for (const char* port : {"ttyS0", "ttyS1", "ttyS2", "ttyS10"}) {
        Touch(dev + "/" + port);
        QDir().mkpath(sys + "/devices/platform/serial8250");
        Link(sys + "/devices/platform/serial8250", sys + "/class/tty/" + port + "/device");
        Touch(sys + "/class/tty/" + port + "/type", QByteArray(port) == "ttyS1" ? "0\n" : "4\n");
    }
    // A UART port whose device node is missing, and a console (no device).
    Touch(sys + "/class/tty/ttyS3/type", "4\n");
    Link(sys + "/devices/platform/serial8250", sys + "/class/tty/ttyS3/device");
    Touch(dev + "/tty1");
    QDir().mkpath(sys + "/class/tty/tty1");

    const auto ports =
        PortHelp::PresentPorts({QFile::encodeName(dev).toStdString(), QFile::encodeName(sys).toStdString()});
    const QString d = QDir(dev).canonicalPath();
    QCOMPARE(Lines(ports), (QStringList{
                               dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 | " + d +
                                   "/ttyUSB1 | FTDI FT232R USB UART (0403:6001)",
                               dev + "/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0 | " + d +
                                   "/ttyUSB0 | Silicon Labs CP2102 USB to UART Bridge (10c4:ea60)",
                               dev + "/ttyACM0 | " + dev + "/ttyACM0 | USB 2341:0043",
                               dev + "/ttyS0 | " + dev + "/ttyS0 | serial port",
                               dev + "/ttyS2 | " + dev + "/ttyS2 | serial port",
                               dev + "/ttyS10 | " + dev + "/ttyS10 | serial port",
                           }));
}

// On the real system: every port listed exists and is a character device,
// and each device is listed once.
void PortDetailsTest::presentPortsOfThisSystem()
{
    QStringList devices;
    for (const PortHelp::PresentPort& p : PortHelp::PresentPorts()) {
        const PortHelp::DeviceFacts facts = PortHelp::FactsOf(p.Path);
        QVERIFY2(facts.Exists && facts.CharDevice, p.Path.c_str());
        devices << QString::fromStdString(facts.Resolved);
    }
    devices.removeDuplicates();
    QCOMPARE(devices.size(), int(PortHelp::PresentPorts().size()));
}

// The fix that fits each case, from given facts: what must be said, and
// what must not (a fix that does not apply).
void PortDetailsTest::details_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("mapped");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("deviceGroup");
    QTest::addColumn<QList<int>>("loginGroups");
    QTest::addColumn<QList<int>>("accountGroups");
    QTest::addColumn<bool>("portsPresent");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("notSaid");
    const int dialout = 20;
    const int tty = 5;
    const int notFound = int(PortHelp::Failure::NotFound);
    const int noPermission = int(PortHelp::Failure::NoPermission);
    const QString head = "COM3 stands for /dev/ttyUSB0";
    const QString join = "sudo usermod -aG dialout ann\nthen log out and log in again: a new group counts only "
                         "from a new login.";
    QTest::newRow("missing, ports present")
        << notFound << true << 0 << 0 << QList<int>{} << QList<int>{} << true
        << QStringList{head + ": its line in the section [Ports] of /home/ann/mvq40-setup.INI.",
                       "The system says: No such file or directory.",
                       "Serial ports present now:\n"
                       "  /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                       "      /dev/ttyUSB1, FTDI FT232R USB UART (0403:6001)\n"
                       "  /dev/ttyS0\n      serial port\n",
                       "To use one of them as COM3, put its line into the section [Ports] of "
                       "/home/ann/mvq40-setup.INI and try again (the section is read at each open):\n    [Ports]\n"
                       "    COM3=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
                       "    COM3=/dev/ttyS0"}
        << QStringList{"usermod", "No serial port is present"};
    QTest::newRow("missing, no port present, default device")
        << notFound << false << 0 << 0 << QList<int>{} << QList<int>{} << false
        << QStringList{head + ": the default device of COM3, as the section [Ports] of /home/ann/mvq40-setup.INI "
                              "does not map it.",
                       "No serial port is present now.", "/dev/serial/by-id/"}
        << QStringList{"usermod", "Serial ports present now", "COM3="};
    QTest::newRow("no permission, not in the group")
        << noPermission << true << int(S_IFCHR | 0660) << dialout << QList<int>{1000} << QList<int>{1000} << false
        << QStringList{"The system says: Permission denied.",
                       "/dev/ttyUSB0 belongs to user root and group dialout (crw-rw----).",
                       "Members of dialout may open it; ann is not one. To join it, run\n    " + join}
        << QStringList{"Serial ports present", "this login began"};
    QTest::newRow("no permission, joined after this login began")
        << noPermission << true << int(S_IFCHR | 0660) << dialout << QList<int>{1000} << QList<int>{1000, dialout}
        << false
        << QStringList{"ann is a member of dialout, but this login began before that: log out and log in again"}
        << QStringList{"usermod"};
    QTest::newRow("no permission, already a member")
        << noPermission << true << int(S_IFCHR | 0660) << dialout << QList<int>{1000, dialout}
        << QList<int>{1000, dialout} << false << QStringList{"ann is one; something else refuses it"}
        << QStringList{"usermod", "log out"};
    QTest::newRow("no permission, only its owner")
        << noPermission << true << int(S_IFCHR | 0600) << tty << QList<int>{1000} << QList<int>{1000} << false
        << QStringList{"belongs to user root and group tty (crw-------).",
                       "Only root may open it: it is not set up for other users.",
                       "map COM3 to the adapter's device in the section [Ports] of /home/ann/mvq40-setup.INI",
                       "ann is not a member of dialout. To join it, run\n    " + join}
        << QStringList{"Members of tty"};
    QTest::newRow("no permission, only its owner, dialout member")
        << noPermission << true << int(S_IFCHR | 0600) << tty << QList<int>{1000, dialout} << QList<int>{1000, dialout}
        << false << QStringList{"Only root may open it"} << QStringList{"usermod"};
    QTest::newRow("in use") << int(PortHelp::Failure::InUse) << true << int(S_IFCHR | 0660) << dialout
                            << QList<int>{1000} << QList<int>{1000} << false
                            << QStringList{"Another program holds /dev/ttyUSB0: close it"}
                            << QStringList{"usermod", "Serial ports present"};
    QTest::newRow("not a serial device")
        << int(PortHelp::Failure::Other) << true << int(S_IFREG | 0644) << 0 << QList<int>{1000} << QList<int>{1000}
        << false << QStringList{"/dev/ttyUSB0 is not a serial device. Map COM3 to the programmer unit's adapter"}
        << QStringList{"usermod"};
}

void PortDetailsTest::details()
{
    QFETCH(int, kind);
    QFETCH(bool, mapped);
    QFETCH(int, mode);
    QFETCH(int, deviceGroup);
    QFETCH(QList<int>, loginGroups);
    QFETCH(QList<int>, accountGroups);
    QFETCH(bool, portsPresent);
    QFETCH(QStringList, said);
    QFETCH(QStringList, notSaid);
    PortHelp::OpenFailure failure;
    failure.PortName = "COM3";
    failure.Device = "/dev/ttyUSB0";
    failure.Mapped = mapped;
    failure.IniPath = "/home/ann/mvq40-setup.INI";
    failure.Kind = PortHelp::Failure(kind);
    const char* reasons[] = {"No such file or directory", "Permission denied", "Device or resource busy",
                             "Unknown error"};
    failure.Reason = reasons[kind];
    PortHelp::DeviceFacts device;
    if (mode != 0) {
        device.Exists = true;
        device.CharDevice = S_ISCHR(mode);
        device.Resolved = failure.Device;
        device.Mode = mode_t(mode);
        device.Group = gid_t(deviceGroup);
        device.OwnerName = "root";
        device.GroupName = deviceGroup == 20 ? "dialout" : "tty";
    }
    PortHelp::UserFacts user;
    user.Name = "ann";
    user.Uid = 1000;
    for (int g : loginGroups)
        user.LoginGroups.push_back(gid_t(g));
    for (int g : accountGroups)
        user.AccountGroups.push_back(gid_t(g));
    user.HasDialout = true;
    user.Dialout = 20;
    std::vector<PortHelp::PresentPort> present;
    if (portsPresent)
        present = {{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB1",
                    "FTDI FT232R USB UART (0403:6001)"},
                   {"/dev/ttyS0", "/dev/ttyS0", "serial port"}};
    const QString text = QString::fromStdString(PortHelp::Details(failure, device, user, present));
    for (const QString& part : said)
        QVERIFY2(Plain(text).contains(Plain(part)), qPrintable("missing: " + part + "\nin:\n" + text));
    for (const QString& part : notSaid)
        QVERIFY2(!Plain(text).contains(Plain(part)), qPrintable("unexpected: " + part + "\nin:\n" + text));
    QVERIFY(!text.endsWith(QLatin1Char('\n')));
    QVERIFY2(LinesFit(text), qPrintable(text));
}

QTEST_GUILESS_MAIN(PortDetailsTest)
#include "tst_portdetails.moc"

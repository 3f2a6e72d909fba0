// Help for a port that cannot be opened: the box keeps its text and gains
// details (the device, the system's reason, the fix); the ports present on
// the system; the devices the port list's names stand for, and the
// tooltips of the list and its items.
#include "support/TestWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QSerialPort>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ports/PortHelp.h"

namespace
{

// A real pseudo-terminal; its device path is Path().
class Pty
{
  public:
    Pty()
    {
        if (::openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0)
            qFatal("openpty failed");
        Name = QByteArray(::ttyname(Slave));
    }
    ~Pty()
    {
        ::close(Slave);
        ::close(Master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    QByteArray Path() const { return Name; }

  private:
    int Master = -1;
    int Slave = -1;
    QByteArray Name;
};

// Runs the code with the rights of the ordinary user "nobody" (the process
// is root: the effective user changes for the time being); false when that
// is not possible.
template <class Code> bool AsNobody(const Code& code)
{
    const passwd* nobody = ::getpwnam("nobody");
    if (geteuid() != 0 || !nobody || ::seteuid(nobody->pw_uid) != 0)
        return false;
    code();
    return ::seteuid(0) == 0;
}

void Touch(const QString& path, const QByteArray& content = {})
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    TestFolder::WriteFile(path, content);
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

// A window whose COM3 stands for `device` (through [Ports]).
std::unique_ptr<TMVQ40Setup> WindowOn(TestFolder& folder, const QByteArray& device)
{
    folder.WriteIni("[Ports]\r\nCOM3=" + device + "\r\n[Setup]\r\nCommPort=COM3\r\n");
    auto w = folder.Open();
    folder.Dialogs->Boxes.clear();
    return w;
}

} // namespace

class PortHelpTest : public QObject
{
    Q_OBJECT

  private slots:
    void presentPorts();
    void presentPortsOfThisSystem();
    void details_data();
    void details();
    void missingDevice();
    void defaultDeviceMissing();
    void bareNameIsUnderDev();
    void noPermission_data();
    void noPermission();
    void otherFailuresKeepTheirText();
    void portDevices_data();
    void portDevices();
    void tooltipNamesTheDevice();
    void itemTooltips();
};

// A /dev and /sys laid out as the kernel and udev lay them out: two USB
// adapters with by-id names, one without (a container without udev),
// built-in ports with and without a UART, and a console.
void PortHelpTest::presentPorts()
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
void PortHelpTest::presentPortsOfThisSystem()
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
void PortHelpTest::details_data()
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

void PortHelpTest::details()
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

// Through the window: the box keeps its text and one OK button's kind; the
// details name the device, the system's words and the ports present now.
void PortHelpTest::missingDevice()
{
    TestFolder folder;
    const QByteArray device = QFile::encodeName(folder.Dir()) + "ttyUSB0";
    auto w = WindowOn(folder, device);
    w->ButtonReadClick();
    QCOMPARE(folder.Dialogs->Boxes.size(), 1);
    const RecordedBox box = folder.Dialogs->Boxes.first();
    QCOMPARE(box.Kind, IDialogs::Kind::Error);
    QCOMPARE(box.Text, QStringLiteral("Can't find COM3 port"));
    QVERIFY2(Plain(box.Details)
                 .startsWith("COM3 stands for " + device + ": its line in the section [Ports] of " + folder.Ini() +
                             ". The system says: No such file or directory."),
             qPrintable(box.Details));
    const auto present = PortHelp::PresentPorts();
    if (present.empty()) {
        QVERIFY(Plain(box.Details).contains("No serial port is present now."));
    } else {
        for (const PortHelp::PresentPort& p : present)
            QVERIFY2(box.Details.contains("\n    COM3=" + QString::fromStdString(p.Path)), qPrintable(box.Details));
    }
}

void PortHelpTest::defaultDeviceMissing()
{
    TestFolder folder;
    folder.WriteIni("[Setup]\r\nCommPort=COM9\r\n");
    Environment env = folder.Env();
    const QString missing = folder.Dir() + "ttyS8";
    env.DefaultPortDevice = [&](const QString&) { return missing; };
    auto w = folder.Open(env);
    folder.Dialogs->Boxes.clear();
    w->ButtonReadClick();
    QCOMPARE(folder.Dialogs->Texts(), QStringList{"Can't find COM9 port"});
    QVERIFY2(Plain(folder.Dialogs->Boxes.first().Details)
                 .startsWith("COM9 stands for " + missing + ": the default device of COM9, as the section [Ports] of " +
                             folder.Ini() + " does not map it."),
             qPrintable(folder.Dialogs->Boxes.first().Details));
}

// A bare name in [Ports] is a device under /dev, for the open and for the
// help alike: an entry of that name in the current folder (here a link to
// a terminal the unit could be on) is neither opened nor described.
void PortHelpTest::bareNameIsUnderDev()
{
    Pty pty;
    TestFolder folder;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.Dir()));
    Link(QString::fromLatin1(pty.Path()), folder.Dir() + QStringLiteral("mvq40-unit"));
    auto w = WindowOn(folder, "mvq40-unit");
    QCOMPARE(WindowProbe::PortDevice(*w, 2), QStringLiteral("/dev/mvq40-unit"));
    w->ButtonReadClick();
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(folder.Dialogs->Texts(), QStringList{"Can't find COM3 port"});
    const QString details = Plain(folder.Dialogs->Boxes.first().Details);
    QVERIFY2(details.startsWith("COM3 stands for /dev/mvq40-unit: its line in the section [Ports] of " + folder.Ini() +
                                ". The system says: No such file or directory."),
             qPrintable(details));
    QVERIFY2(!details.contains(pty.Path()), qPrintable(details));
}

// A user without the rights for a real pseudo-terminal: as group dialout
// with mode 0660 (the user is not in the group), and as another user's
// device with mode 0600.
void PortHelpTest::noPermission_data()
{
    QTest::addColumn<bool>("dialoutDevice");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("group dialout, 0660") << true
                                         << QStringList{"group dialout (crw-rw----).",
                                                        "Members of dialout may open it; nobody is not one.",
                                                        "sudo usermod -aG dialout nobody\nthen log out and log in "
                                                        "again: a new group counts only from a new login."};
    QTest::newRow("another user's, 0600") << false
                                          << QStringList{"belongs to user root and group", "(crw-------).",
                                                         "Only root may open it", "sudo usermod -aG dialout nobody"};
}

void PortHelpTest::noPermission()
{
    QFETCH(bool, dialoutDevice);
    QFETCH(QStringList, said);
    if (geteuid() != 0)
        QSKIP("needs root to give the device to another user and then take an ordinary user's rights");
    const group* dialout = ::getgrnam("dialout");
    if (dialoutDevice && !dialout)
        QSKIP("this system has no group dialout");
    Pty pty;
    // The serial port layer's lock file for this terminal's number, which
    // a process killed earlier on a terminal of that number left behind:
    // root's, in the sticky lock folder, so that user nobody could neither
    // take it over nor remove it, and the open would fail on the lock
    // instead of on the device's rights.
    QByteArray name = pty.Path().mid(int(qstrlen("/dev/")));
    name.replace('/', '_');
    ::unlink(("/var/lock/LCK.." + name).constData());
    QVERIFY(::chown(pty.Path().constData(), 0, dialoutDevice ? dialout->gr_gid : gid_t(-1)) == 0);
    QVERIFY(::chmod(pty.Path().constData(), dialoutDevice ? 0660 : 0600) == 0);
    TestFolder folder;
    auto w = WindowOn(folder, pty.Path());
    QVERIFY2(AsNobody([&] { w->ButtonReadClick(); }), "cannot take the rights of user nobody");
    QCOMPARE(folder.Dialogs->Texts(), QStringList{"Can't open COM3 port"});
    const QString details = folder.Dialogs->Boxes.first().Details;
    QVERIFY2(Plain(details).startsWith("COM3 stands for " + pty.Path() + ": its line in the section [Ports] of " +
                                       folder.Ini() + ". The system says: Permission denied. " + pty.Path() +
                                       " belongs to user root"),
             qPrintable(details));
    for (const QString& part : said)
        QVERIFY2(Plain(details).contains(Plain(part)), qPrintable("missing: " + part + "\nin:\n" + details));
}

// The other failures keep their text too; the details name the device and
// say what stands in the way.
void PortHelpTest::otherFailuresKeepTheirText()
{
    Pty pty;
    TestFolder folder;
    QSerialPort other;
    other.setPortName(QString::fromLatin1(pty.Path()));
    QVERIFY(other.open(QIODevice::ReadWrite));
    auto w = WindowOn(folder, pty.Path());
    w->ButtonReadClick();
    QCOMPARE(folder.Dialogs->Texts(), QStringList{"COM3 port is used by other program"});
    QVERIFY2(
        Plain(folder.Dialogs->Boxes.first().Details).contains("Another program holds " + pty.Path() + ": close it"),
        qPrintable(folder.Dialogs->Boxes.first().Details));
    other.close();

    folder.WriteFile(folder.Dir() + "plain-file", "x");
    w = WindowOn(folder, QFile::encodeName(folder.Dir()) + "plain-file");
    w->ButtonReadClick();
    QCOMPARE(
        folder.Dialogs->Texts(),
        QStringList{QStringLiteral("Opening COM3 returns code: %1").arg(int(QSerialPort::UnsupportedOperationError))});
    QVERIFY(Plain(folder.Dialogs->Boxes.first().Details).contains(folder.Dir() + "plain-file is not a serial device."));
}

void PortHelpTest::portDevices_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("defaultSeam");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("device");
    QTest::newRow("mapped") << QByteArray("[Ports]\r\nCOM3=/dev/ttyUSB0\r\n") << false << 2 << "/dev/ttyUSB0";
    QTest::newRow("section and key in other case")
        << QByteArray("[ports]\r\ncom3 = /dev/serial/by-id/usb-x\r\n") << false << 2 << "/dev/serial/by-id/usb-x";
    QTest::newRow("not mapped") << QByteArray("[Ports]\r\nCOM3=/dev/ttyUSB0\r\n") << false << 0 << "/dev/ttyS0";
    QTest::newRow("COM9 default") << QByteArray() << false << 8 << "/dev/ttyS8";
    QTest::newRow("empty entry: default") << QByteArray("[Ports]\r\nCOM2=\r\n") << false << 1 << "/dev/ttyS1";
    QTest::newRow("default from the surroundings") << QByteArray() << true << 3 << "/dev/tnt-COM4";
    QTest::newRow("INI before the surroundings")
        << QByteArray("[Ports]\r\nCOM4=/dev/ttyACM0\r\n") << true << 3 << "/dev/ttyACM0";
    QTest::newRow("no selection") << QByteArray() << false << -1 << QString();
}

// The device each item of the port list stands for, from the window's own
// INI file and surroundings.
void PortHelpTest::portDevices()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, defaultSeam);
    QFETCH(int, index);
    QFETCH(QString, device);
    TestFolder folder;
    folder.WriteIni(ini);
    Environment env = folder.Env();
    if (defaultSeam)
        env.DefaultPortDevice = [](const QString& name) { return "/dev/tnt-" + name; };
    auto w = folder.Open(env);
    QCOMPARE(WindowProbe::PortDevice(*w, index), device);
}

void PortHelpTest::tooltipNamesTheDevice()
{
    TestFolder folder;
    folder.WriteIni("[Ports]\r\nCOM3=/dev/ttyUSB0\r\n[Setup]\r\nCommPort=com3\r\n");
    auto w = folder.Open();
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->currentIndex(), 2);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->toolTip(), QStringLiteral("/dev/ttyUSB0"));
    WindowProbe::Form(*w)->CmbBoxPort->setCurrentIndex(0);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->toolTip(), QStringLiteral("/dev/ttyS0"));
    WindowProbe::Form(*w)->CmbBoxPort->setCurrentIndex(-1);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->toolTip(), QStringLiteral("No port selected"));
    // A Read without a port says the same in its box.
    folder.Dialogs->Boxes.clear();
    w->ButtonReadClick();
    QCOMPARE(folder.Dialogs->Texts(), QStringList{"No port selected"});
    QCOMPARE(folder.Dialogs->Boxes.first().Kind, IDialogs::Kind::Error);
}

// Each item names its device and whether it is there, as it is when the
// list is opened.
void PortHelpTest::itemTooltips()
{
    Pty pty;
    TestFolder folder;
    const QString later = folder.Dir() + "adapter";
    folder.WriteFile(folder.Dir() + "plain-file", "x");
    folder.WriteIni("[Ports]\r\nCOM1=" + pty.Path() + "\r\nCOM2=" + QFile::encodeName(later) +
                    "\r\nCOM3=" + QFile::encodeName(folder.Dir()) + "plain-file\r\n");
    Environment env = folder.Env();
    env.DefaultPortDevice = [&](const QString& name) { return folder.Dir() + "tty-" + name; };
    auto w = folder.Open(env);
    w->show();
    QComboBox* list = WindowProbe::Form(*w)->CmbBoxPort;
    auto tips = [&] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemData(i, Qt::ToolTipRole).toString();
        return texts;
    };
    list->showPopup();
    QStringList expected{QString::fromLatin1(pty.Path()) + " (present)", later + " (not present)",
                         folder.Dir() + "plain-file (not a serial device)"};
    for (int n = 4; n <= 9; ++n)
        expected << folder.Dir() + "tty-COM" + QString::number(n) + " (not present)";
    QCOMPARE(tips(), expected);
    list->hidePopup();

    // The adapter is plugged in while the program runs.
    Link(QString::fromLatin1(pty.Path()), later);
    list->showPopup();
    expected[1] = later + " (present)";
    QCOMPARE(tips(), expected);
    list->hidePopup();
}

QTEST_MAIN(PortHelpTest)
#include "tst_porthelp.moc"

// Help for a port that cannot be opened, through the window: the box keeps
// its text and gains details (the device, the system's reason, the fix);
// the devices the port list's names stand for, and the tooltips of the
// list and its items.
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

void Link(const QString& target, const QString& link)
{
    QDir().mkpath(link.left(link.lastIndexOf(QLatin1Char('/'))));
    QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
             qPrintable(link));
}

// The text as one line: the details break their sentences into lines of
// their own, so parts of them are compared without the breaks.
QString Plain(const QString& text)
{
    return text.simplified();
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

// Through the window: the box keeps its text and one OK button's kind; the
// details name the device, the system's words and the ports present now.
void PortHelpTest::missingDevice()
{
    TestFolder folder;
    const QByteArray device = QFile::encodeName(folder.Dir()) + "ttyUSB0";
    auto w = WindowOn(folder, device);
    WindowProbe::ButtonReadClick(*w);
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
    WindowProbe::ButtonReadClick(*w);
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
    WindowProbe::ButtonReadClick(*w);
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
    QVERIFY2(AsNobody([&] { WindowProbe::ButtonReadClick(*w); }), "cannot take the rights of user nobody");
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
    WindowProbe::ButtonReadClick(*w);
    QCOMPARE(folder.Dialogs->Texts(), QStringList{"COM3 port is used by other program"});
    QVERIFY2(
        Plain(folder.Dialogs->Boxes.first().Details).contains("Another program holds " + pty.Path() + ": close it"),
        qPrintable(folder.Dialogs->Boxes.first().Details));
    other.close();

    folder.WriteFile(folder.Dir() + "plain-file", "x");
    w = WindowOn(folder, QFile::encodeName(folder.Dir()) + "plain-file");
    WindowProbe::ButtonReadClick(*w);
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
    WindowProbe::ButtonReadClick(*w);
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

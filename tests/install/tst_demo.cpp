// The demo's start (window/Demo.h) with the real simulator command in the
// installed layout (bin/, lib/mvq40-setup/ beside it) of a folder of the
// test's own: its folder and INI file made, the unit started in it and
// ended with the demo, its memory kept for --keep; one demo at a time;
// what stops it (nothing installed, no folder, a full disk, an option the
// unit does not know) told, with nothing left half made.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "support/FileSystems.h"
#include "window/Demo.h"

namespace
{

// A short write counts as a failure too. qFatal ends the whole run, whereas a QVERIFY in a helper
// would only return from the helper and let the test go on without its file.
void Write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Gives an empty array both for a missing file and for an empty one, so comparing with non-empty
// content also proves that the file is there.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An installed layout under `root`: the program's path in bin/, the unit
// and the device's settings in lib/mvq40-setup/.
QString Install(const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/bin"));
    QDir().mkpath(root + QStringLiteral("/lib/mvq40-setup/demo"));
    // Nothing is created at the returned program path: Start works out the lib/ folder from the
    // path's text, so /usr/bin/mvq40-setup leads to /usr/lib/mvq40-setup/.
    QFile::link(QStringLiteral(MVQ_ZQT52_SIM), root + QStringLiteral("/lib/mvq40-setup/zqt52-sim"));
    QFile::copy(QStringLiteral(MVQ_DEMO_DEVICE), root + QStringLiteral("/lib/mvq40-setup/demo/device.DHX"));
    return root + QStringLiteral("/bin/mvq40-setup");
}

// Takes the digits between "process " (8 characters) and the next semicolon of the summary:
// "process 4321; ..." gives 4321. The result is 0 when the text is absent or is not a number.
qint64 UnitProcess(const Demo& demo)
{
    const QString summary = demo.Summary();
    const qsizetype at = summary.indexOf(QStringLiteral("process "));
    return at < 0 ? 0 : summary.mid(at + 8).section(QLatin1Char(';'), 0, 0).toLongLong();
}

} // namespace

// Each slot builds its own temporary folder and shares nothing with the others, so a slot can run
// alone or in any order. A unit lives as long as the Demo object that started it, which is why the
// slots use blocks and reset() to choose when it ends.
class DemoTest : public QObject
{
    Q_OBJECT

  private slots:
    void startsTheUnitInItsFolder();
    void oneAtATime();
    void keepStartsFromTheMemory();
    void notInstalled();
    void unitOptionRefused();
    void noFolder();
    void fullDisk();
};

void DemoTest::startsTheUnitInItsFolder()
{
    QTemporaryDir temp;
    const QString program = Install(temp.path() + QStringLiteral("/usr"));
    const QString data = temp.path() + QStringLiteral("/data/mvq40-setup/");
    const QString folder = data + QStringLiteral("demo/");
    // Declared outside the block because the process is looked up again after the demo is gone.
    qint64 unit = 0;
    {
        Demo demo({});
        const DemoStartOutcome started = demo.Start(program, data);
        QCOMPARE(started.Status, DemoStartStatus::Started);
        QCOMPARE(demo.Directory(), folder);
        QCOMPARE(demo.IniPath(), folder + QStringLiteral("mvq40-setup.INI"));
        QCOMPARE(Read(demo.IniPath()), QByteArray("[Setup]\r\nCommPort=COM1\r\n\r\n[Ports]\r\nCOM1=device/zqt52\r\n"));
        // COM1 stands for the unit's pseudo-terminal.
        const QString link = QFile::symLinkTarget(folder + QStringLiteral("device/zqt52"));
        // symLinkTarget gives an empty string for a path that is not a link, so this also fails
        // when the link was never made.
        QVERIFY2(link.startsWith(QStringLiteral("/dev/pts/")), qPrintable(link));
        QVERIFY2(demo.Summary().contains(link + QStringLiteral(" (COM1)")), qPrintable(demo.Summary()));
        QVERIFY2(demo.Summary().contains(QStringLiteral("holds ") + temp.path() +
                                         QStringLiteral("/usr/lib/mvq40-setup/demo/device.DHX\n")),
                 qPrintable(demo.Summary()));
        unit = UnitProcess(demo);
        // Must come before the kill: process 0 would mean the test's own process group, which
        // exists, and the check would pass with no unit at all.
        QVERIFY(unit > 0);
        // Signal 0 delivers nothing and only asks whether the process exists. The same call after
        // the block expects -1, so the demo's destructor has to wait for the unit's end: a child
        // that has ended but was not waited for still counts as existing.
        QCOMPARE(::kill(pid_t(unit), 0), 0);
    }
    // Ended with the demo, the unit has written its memory.
    QCOMPARE(::kill(pid_t(unit), 0), -1);
    QVERIFY(QFile::exists(folder + QStringLiteral("device/memory.DHX")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("device/zqt52")));
}

void DemoTest::oneAtATime()
{
    // Declared before the demos, so it is destroyed after them and the folder is still there while
    // their units end.
    QTemporaryDir temp;
    const QString program = Install(temp.path() + QStringLiteral("/usr"));
    const QString data = temp.path() + QStringLiteral("/data/");
    // An INI file of the user's own stays as it is.
    QDir().mkpath(data + QStringLiteral("demo"));
    Write(data + QStringLiteral("demo/mvq40-setup.INI"), "[Setup]\r\nDebug=1\r\n");
    // Held by pointer so that it can be ended in the middle of the test, before the third one
    // starts.
    auto first = std::make_unique<Demo>(QStringList());
    QCOMPARE(first->Start(program, data).Status, DemoStartStatus::Started);
    // Both demos belong to this one process, so the exclusion has to work between objects and not
    // just between processes.
    Demo second({});
    const DemoStartOutcome refused = second.Start(program, data);
    QCOMPARE(refused.Status, DemoStartStatus::Running);
    QCOMPARE(refused.Reason, QStringLiteral("The demo runs already."));
    QVERIFY(second.Summary().isEmpty());
    first.reset();
    // The refused demo is still alive here; the start succeeds only if a refusal holds on to
    // nothing.
    Demo third({});
    QCOMPARE(third.Start(program, data).Status, DemoStartStatus::Started);
    QCOMPARE(Read(data + QStringLiteral("demo/mvq40-setup.INI")), QByteArray("[Setup]\r\nDebug=1\r\n"));
}

void DemoTest::keepStartsFromTheMemory()
{
    QTemporaryDir temp;
    const QString program = Install(temp.path() + QStringLiteral("/usr"));
    const QString data = temp.path() + QStringLiteral("/data/");
    const QString memory = data + QStringLiteral("demo/device/memory.DHX");
    {
        Demo demo({QStringLiteral("--keep")});
        QCOMPARE(demo.Start(program, data).Status, DemoStartStatus::Started);
        // No memory yet: the demo's settings.
        QVERIFY2(demo.Summary().contains(QStringLiteral("/demo/device.DHX\n")), qPrintable(demo.Summary()));
    }
    // The two blocks below depend on this file: without it, --keep would fall back to the demo's
    // settings, and the last check would pass for want of a memory to show.
    QVERIFY(QFile::exists(memory));
    {
        Demo demo({QStringLiteral("--keep")});
        QCOMPARE(demo.Start(program, data).Status, DemoStartStatus::Started);
        QVERIFY2(demo.Summary().contains(QStringLiteral("holds ") + memory + QLatin1Char('\n')),
                 qPrintable(demo.Summary()));
    }
    {
        Demo demo({});
        QCOMPARE(demo.Start(program, data).Status, DemoStartStatus::Started);
        QVERIFY2(!demo.Summary().contains(QStringLiteral("holds ") + memory), qPrintable(demo.Summary()));
    }
}

void DemoTest::notInstalled()
{
    QTemporaryDir temp;
    QDir().mkpath(temp.path() + QStringLiteral("/usr/bin"));
    Demo demo({});
    const DemoStartOutcome outcome =
        demo.Start(temp.path() + QStringLiteral("/usr/bin/mvq40-setup"), temp.path() + QStringLiteral("/data/"));
    QCOMPARE(outcome.Status, DemoStartStatus::NotInstalled);
    QVERIFY2(outcome.Details.contains(temp.path() + QStringLiteral("/usr/lib/mvq40-setup/zqt52-sim")),
             qPrintable(outcome.Details));
    // The installation is looked for before any folder is made, so a refused start leaves no trace
    // in the user's data.
    QVERIFY(!QFile::exists(temp.path() + QStringLiteral("/data")));
}

void DemoTest::unitOptionRefused()
{
    QTemporaryDir temp;
    const QString program = Install(temp.path() + QStringLiteral("/usr"));
    // The constructor takes any option; a bad one shows only when the unit is started, and the
    // details then name it.
    Demo demo({QStringLiteral("--no-such-switch")});
    const DemoStartOutcome outcome = demo.Start(program, temp.path() + QStringLiteral("/data/"));
    QCOMPARE(outcome.Status, DemoStartStatus::UnitFailed);
    QVERIFY2(outcome.Details.contains(QStringLiteral("no-such-switch")), qPrintable(outcome.Details));
}

void DemoTest::noFolder()
{
    QTemporaryDir temp;
    const QString program = Install(temp.path() + QStringLiteral("/usr"));
    const QString data = temp.path() + QStringLiteral("/data/");
    QDir().mkpath(data);
    // "demo" is a file of the user's.
    Write(data + QStringLiteral("demo"), "mine");
    Demo demo({});
    const DemoStartOutcome outcome = demo.Start(program, data);
    QCOMPARE(outcome.Status, DemoStartStatus::NoFolder);
    QVERIFY2(outcome.Details.contains(data + QStringLiteral("demo/device/")), qPrintable(outcome.Details));
    // The file in the way is neither replaced nor emptied.
    QCOMPARE(Read(data + QStringLiteral("demo")), QByteArray("mine"));
    // No home to make one in.
    Demo homeless({});
    QCOMPARE(homeless.Start(program, QString()).Status, DemoStartStatus::NoFolder);
}

void DemoTest::fullDisk()
{
    QTemporaryDir temp;
    const QString program = Install(temp.path() + QStringLiteral("/usr"));
    const QString data = temp.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    // Mounted over a folder that must exist already. Locals go in reverse order: the demo first,
    // then the disk, then the temporary folder beneath it.
    SmallDisk disk(data, 64);
    // Where the disk cannot be mounted the test is skipped with the reason, not failed.
    if (!disk.Mounted)
        QSKIP(qPrintable(disk.Reason));
    disk.Fill();
    Demo demo({});
    const DemoStartOutcome outcome = demo.Start(program, data + QLatin1Char('/'));
    QCOMPARE(outcome.Status, DemoStartStatus::NoFolder);
    QCOMPARE(outcome.Reason, QStringLiteral("The demo's INI file cannot be written."));
    // A leftover would do harm later: an INI file found at the start is kept as the user's own, so
    // a half-written one would stay.
    QVERIFY(!QFile::exists(demo.IniPath()));
    // The unit was not started.
    QVERIFY(!QFile::exists(data + QStringLiteral("/demo/device/zqt52")));
}

QTEST_MAIN(DemoTest)
#include "tst_demo.moc"

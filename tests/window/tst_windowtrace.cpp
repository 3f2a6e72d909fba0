// The window's line trace: off unless the INI file's [Trace] Enabled is
// set, then appended beside the INI file, the same records as the session's.
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <optional>

#include "support/FileSystems.h"
#include "support/SessionBench.h"
#include "support/TestWindow.h"

namespace
{

QByteArray Ini(const QString& device, const QByteArray& trace)
{
    return "[Ports]\r\nCOM3=" + device.toUtf8() + "\r\n[Setup]\r\nCommPort=COM3\r\n" + trace;
}

// The texts of the records of one direction.
QStringList Records(const QByteArray& trace, char direction)
{
    QStringList texts;
    for (const QByteArray& line : trace.split('\n'))
        if (line.size() > 12 && line[10] == ' ' && line[11] == direction && line[12] == ' ')
            texts << QString::fromLatin1(line.mid(13));
    return texts;
}

const QString TraceBoxText = QStringLiteral("Unable to write the trace file ");

// What a Read of the simulated unit's memory, all zeros, says.
const QString BlankTarget = QStringLiteral("The Target setup data is blank   \r\n");

} // namespace

class WindowTraceTest : public QObject
{
    Q_OBJECT

  private slots:
    void switchedByTheIni_data();
    void switchedByTheIni();
    void readTraced();
    void traceThatCannotBeWritten_data();
    void traceThatCannotBeWritten();
    void traceThatFailsDuringTransfers();
    void hangUpClosesThePortAtOnce_data();
    void hangUpClosesThePortAtOnce();
};

void WindowTraceTest::switchedByTheIni_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("traced");
    QTest::newRow("no section") << QByteArray() << false;
    QTest::newRow("Enabled=0") << QByteArray("[Trace]\r\nEnabled=0\r\n") << false;
    QTest::newRow("Enabled=1") << QByteArray("[Trace]\r\nEnabled=1\r\n") << true;
    QTest::newRow("letter case of section and key") << QByteArray("[TRACE]\r\nenabled=1\r\n") << true;
    QTest::newRow("another section's key") << QByteArray("[Setup]\r\nEnabled=1\r\n") << false;
}

void WindowTraceTest::switchedByTheIni()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, traced);
    SimulatedUnit unit;
    TestFolder folder;
    folder.WriteIni(Ini(unit.Device(), section));
    auto w = folder.Open();
    WindowProbe::ButtonReadClick(*w);
    const QString path = folder.Dir() + QStringLiteral("mvq40-setup.trace");
    QCOMPARE(WindowProbe::LineTracePath(*w), QFileInfo(path).absoluteFilePath());
    QCOMPARE(QFileInfo::exists(path), traced);
    if (traced)
        QCOMPARE(Records(TestFolder::ReadFile(path), '>'), unit.Requests());
    // The Read's own box, and none about the trace.
    QCOMPARE(folder.Dialogs->Texts(), QStringList{BlankTarget});
}

void WindowTraceTest::readTraced()
{
    SimulatedUnit unit;
    TestFolder folder;
    const QString path = folder.Dir() + QStringLiteral("mvq40-setup.trace");
    TestFolder::WriteFile(path, "     0.000 ! an earlier run\n");
    folder.WriteIni(Ini(unit.Device(), "[Trace]\r\nEnabled=1\r\n"));
    {
        auto w = folder.Open();
        WindowProbe::ButtonReadClick(*w);
        QCOMPARE(folder.Dialogs->Texts(), QStringList{BlankTarget});
    }
    const QByteArray trace = TestFolder::ReadFile(path);
    QVERIFY(trace.startsWith("     0.000 ! an earlier run\n"));
    QCOMPARE(Records(trace, '>'), unit.Requests());
    QCOMPARE(Records(trace, '<'), unit.Replies());
    const QStringList notes = Records(trace, '!');
    QVERIFY(notes.contains(QStringLiteral("trace of mvq40-setup 1.20")));
    QVERIFY(notes.contains(QStringLiteral("open ") + unit.Device()));
    QCOMPARE(notes.last(), QStringLiteral("port closed"));
}

void WindowTraceTest::traceThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("folder") << "folder";
    // A pipe nobody reads: the open must not wait for a reader.
    QTest::newRow("FIFO without a reader") << "fifo";
    // A device on which every write fails (a full disk), made in the
    // test's own folder.
    QTest::newRow("link to a full device") << "full";
}

// A trace file that is no regular file is refused at start-up with one
// box; the window shows and works without a trace.
void WindowTraceTest::traceThatCannotBeWritten()
{
    QFETCH(QString, target);
    SimulatedUnit unit;
    TestFolder folder;
    const QString path = folder.Dir() + QStringLiteral("mvq40-setup.trace");
    const QByteArray name = QFile::encodeName(path);
    if (target == QLatin1String("folder"))
        QVERIFY(QDir(folder.Dir()).mkdir(QStringLiteral("mvq40-setup.trace")));
    else if (target == QLatin1String("fifo"))
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    else {
        const QString node = MakeFullDevice(folder.Temp.path());
        if (node.isEmpty())
            QSKIP("device nodes cannot be made here (mknod needs CAP_MKNOD)");
        QVERIFY(::symlink(QFile::encodeName(node).constData(), name.constData()) == 0);
    }
    folder.WriteIni(Ini(unit.Device(), "[Trace]\r\nEnabled=1\r\n"));
    auto w = folder.Open();
    QCOMPARE(folder.Dialogs->Boxes.size(), 1);
    QVERIFY(folder.Dialogs->Boxes[0].Text.startsWith(QStringLiteral("Unable to write the trace file ")));
    QVERIFY(folder.Dialogs->Boxes[0].Details.contains(QStringLiteral("without a trace")));
    // The program works without it: the Read runs to its end.
    WindowProbe::ButtonReadClick(*w);
    QCOMPARE(folder.Dialogs->Boxes.size(), 2);
    QCOMPARE(folder.Dialogs->Boxes[1].Text, BlankTarget);
    QCOMPARE(int(unit.Requests().filter(QRegularExpression("^r")).size()), Wire::BlockCount);
}

// Records that cannot be written never stop a transfer: each Read and
// Write runs to its end with its own boxes, and then, once the window is
// idle again, one box tells the user, with the system's reason.
void WindowTraceTest::traceThatFailsDuringTransfers()
{
    // A regular trace file at the file size limit: each record fails.
    const QString reason = QStringLiteral("File too large");
    SimulatedUnit unit;
    TestFolder folder;
    const QString path = folder.Dir() + QStringLiteral("mvq40-setup.trace");
    const QByteArray earlier(64 * 1024, '#');
    TestFolder::WriteFile(path, earlier);
    FileSizeLimit limit(rlim_t(earlier.size()));
    QVERIFY(limit.Active);
    folder.WriteIni(Ini(unit.Device(), "[Trace]\r\nEnabled=1\r\n"));
    auto w = folder.Open();
    QVERIFY(folder.Dialogs->Boxes.isEmpty());
    QList<TargetActivity> activities;
    std::optional<bool> closedUnderTheBox;
    folder.Dialogs->Shown = [&](const RecordedBox&) {
        activities << WindowProbe::TargetActivity(*w);
        // The window manager's close, while the last box waits for its OK.
        if (folder.Dialogs->Boxes.size() == 4)
            closedUnderTheBox = w->close();
    };

    // Through the buttons, as the user starts them.
    emit WindowProbe::Form(*w)->ButtonWrite->clicked();
    emit WindowProbe::Form(*w)->ButtonRead->clicked();

    const QString traceBox = TraceBoxText + path;
    QCOMPARE(folder.Dialogs->Texts(), (QStringList{QStringLiteral("All data is written to target   \r\n"), traceBox,
                                                   QStringLiteral("All data is read from Target   \r\n"), traceBox}));
    QCOMPARE(activities, (QList<TargetActivity>{TargetActivity::TargetWriting, TargetActivity::TargetIdle,
                                                TargetActivity::TargetReading, TargetActivity::TargetIdle}));
    for (const int i : {1, 3}) {
        const RecordedBox& box = folder.Dialogs->Boxes[i];
        QCOMPARE(box.Kind, IDialogs::Kind::Error);
        QVERIFY2(box.Details.startsWith(reason + QStringLiteral(".\n")), qPrintable(box.Details));
    }
    // The Write went through whole, verified, and the Read brought it back.
    QCOMPARE(unit.Sim.Memory(), WindowProbe::SetupImage(*w));
    QCOMPARE(unit.Requests().filter(QRegularExpression(QStringLiteral("^r"))).size(), 32);
    QVERIFY(!WindowProbe::Link(*w).IsOpen());
    // The close waited for the trace's box as for a transfer's, then came.
    QCOMPARE(closedUnderTheBox, std::optional<bool>(false));
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
}

void WindowTraceTest::hangUpClosesThePortAtOnce_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("after"); // requests answered before the unit hangs up
    QTest::newRow("read") << false << 6;
    QTest::newRow("write") << true << 6;
    QTest::newRow("verify") << true << 22;
}

// The unit hangs up (a pulled cable) during a transfer: the first error of
// the port that went away (on a pseudo-terminal, the read that finds the
// line hung up) closes it, so nothing more is sent into it; the trace
// shows the lines sent, each of which the unit heard.
void WindowTraceTest::hangUpClosesThePortAtOnce()
{
    QFETCH(bool, write);
    QFETCH(int, after);
    Zqt52::Options options;
    options.HangUpAfter = after;
    SimulatedUnit unit(options);
    TestFolder folder;
    const QString path = folder.Dir() + QStringLiteral("mvq40-setup.trace");
    folder.WriteIni(Ini(unit.Device(), "[Trace]\r\nEnabled=1\r\n"));
    {
        auto w = folder.Open();
        if (write)
            WindowProbe::ButtonWriteClick(*w);
        else
            WindowProbe::ButtonReadClick(*w);
        QVERIFY(!WindowProbe::Link(*w).IsOpen());
    }
    const QByteArray trace = TestFolder::ReadFile(path);
    const QStringList notes = Records(trace, '!');
    QVERIFY2(!notes.filter(QRegularExpression(QStringLiteral("^port gone: "))).isEmpty(), trace.constData());
    QCOMPARE(unit.Requests().size(), after + 1);
    QCOMPARE(Records(trace, '>'), unit.Requests());
}

QTEST_MAIN(WindowTraceTest)
#include "tst_windowtrace.moc"

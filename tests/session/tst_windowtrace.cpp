// The window's line trace: off unless the INI file's [Trace] Enabled is
// set, then appended beside the INI file, the same records as the session's.
#include <QFileInfo>
#include <QTest>

#include "SessionBench.h"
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

} // namespace

class WindowTraceTest : public QObject
{
    Q_OBJECT

  private slots:
    void switchedByTheIni_data();
    void switchedByTheIni();
    void readTraced();
    void traceThatCannotBeWritten();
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
    QVERIFY(w->ConnectTarget(false));
    w->ClosePort();
    const QString path = folder.Dir() + QStringLiteral("mvq40-setup.trace");
    QCOMPARE(w->LineTracePath(), QFileInfo(path).absoluteFilePath());
    QCOMPARE(QFileInfo::exists(path), traced);
    if (traced)
        QCOMPARE(Records(TestFolder::ReadFile(path), '>'), unit.Requests());
    QVERIFY(folder.Dialogs->Boxes.isEmpty());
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
        w->ButtonReadClick();
        QCOMPARE(folder.Dialogs->Texts(), QStringList{QStringLiteral("The Target setup data is blank   \r\n")});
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

void WindowTraceTest::traceThatCannotBeWritten()
{
    SimulatedUnit unit;
    TestFolder folder;
    // A folder where the trace file would be.
    QVERIFY(QDir(folder.Dir()).mkdir(QStringLiteral("mvq40-setup.trace")));
    folder.WriteIni(Ini(unit.Device(), "[Trace]\r\nEnabled=1\r\n"));
    auto w = folder.Open();
    QCOMPARE(folder.Dialogs->Boxes.size(), 1);
    QVERIFY(folder.Dialogs->Boxes[0].Text.startsWith(QStringLiteral("Unable to write the trace file ")));
    QVERIFY(folder.Dialogs->Boxes[0].Details.contains(QStringLiteral("without a trace")));
    // The program works without it.
    QVERIFY(w->ConnectTarget(false));
    w->ClosePort();
}

QTEST_MAIN(WindowTraceTest)
#include "tst_windowtrace.moc"

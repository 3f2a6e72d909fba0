// Closing the window, and the signals of a logout, a closed terminal and
// Ctrl+C: never in the middle of a Read or Write. The request waits for the
// transfer to end; then, and when idle at once, the program closes as the
// Exit buttons do, writing its INI file.
#include "support/LinkBench.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>

#include "core/model/SetupImage.h"
#include "window/CloseSignals.h"

namespace
{

const QString ReadOk = QStringLiteral("All data is read from Target   \r\n");
const QString WrittenOk = QStringLiteral("All data is written to target   \r\n");

ImageWords Project(const char* description)
{
    ImageWords image = DefaultImage();
    SetDescription(image, description);
    return image;
}

// How the close is asked for: the window manager's close (the window's
// close event), or one of the three signals, raised for real and taken
// through the program's own signal handling.
enum class Ask { Window, Term, HangUp, Interrupt };

int SignalOf(Ask ask)
{
    return ask == Ask::Term ? SIGTERM : ask == Ask::HangUp ? SIGHUP : SIGINT;
}

// A window on the simulated unit with the program's signal handling.
class Bench : public LinkBench
{
  public:
    explicit Bench(Zqt52::Options options = {}, const QList<QPair<QString, ImageWords>>& projects = {})
        : LinkBench(std::move(options), ProjectFiles(projects))
    {
        QObject::connect(&Signals, &CloseSignals::Received, Window.get(), &TMVQ40Setup::CloseBySignal);
        Signals.Listen();
    }
    void AskToClose(Ask ask)
    {
        if (ask == Ask::Window)
            Window->close();
        else
            ::raise(SignalOf(ask));
    }
    QByteArray Ini() const { return TestFolder::ReadFile(Folder.Ini()); }
    CloseSignals Signals;
};

} // namespace

Q_DECLARE_METATYPE(Ask)

class CloseRequestsTest : public QObject
{
    Q_OBJECT

  private slots:
    void closeDuringWrite_data();
    void closeDuringWrite();
    void closeDuringRead_data();
    void closeDuringRead();
    void closeWhenIdle_data();
    void closeWhenIdle();
    void signalAnswersAWaitingBox();
    void signalIgnoredByTheStarter_data();
    void signalDuringTheFolderScan();
    void signalIgnoredByTheStarter();
};

void CloseRequestsTest::closeDuringWrite_data()
{
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<int>("atMs");
    QTest::newRow("window closed in the write phase") << Ask::Window << 600;
    QTest::newRow("window closed in the verify phase") << Ask::Window << 1300;
    QTest::newRow("SIGTERM") << Ask::Term << 600;
    QTest::newRow("SIGHUP") << Ask::HangUp << 1300;
    QTest::newRow("SIGINT") << Ask::Interrupt << 600;
}

void CloseRequestsTest::closeDuringWrite()
{
    QFETCH(Ask, ask);
    QFETCH(int, atMs);
    ImageWords other = Project("Plant B");
    other[45] = 0x1234;
    Bench bench({}, {{"0001.DHX", Project("Plant A")}});
    bench.Unit.SetMemory(other);
    TMVQ40Setup& w = bench.W();
    const ImageWords image = WindowProbe::SetupImage(w);
    QCOMPARE(image, Project("Plant A"));
    bool visibleAtEnd = false;
    QTimer::singleShot(atMs, [&] { bench.AskToClose(ask); });
    WindowProbe::ButtonWriteClick(w);
    visibleAtEnd = w.isVisible();
    // The whole transfer ran: 16 blocks written, 16 verified.
    const QStringList requests = bench.Requests().filter(QRegularExpression("^[rw]"));
    QCOMPARE(requests.size(), 32);
    QVERIFY(requests.last().startsWith("r7808"));
    QCOMPARE(bench.Unit.Memory(), image);
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList{WrittenOk});
    QVERIFY(visibleAtEnd);
    // Then it closes as Exit does.
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(WindowProbe::ScreenState(w), ScreenState::Exiting);
    const QByteArray ini = bench.Ini();
    QVERIFY2(ini.contains("CommPort=COM3\r\n"), ini.constData());
    QVERIFY2(ini.contains("Description=Plant A\r\n"), ini.constData());
}

void CloseRequestsTest::closeDuringRead_data()
{
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<QString>("deviceHolds");
    QTest::addColumn<QByteArray>("description"); // written at close
    // The device holds a saved project: its entry is selected at the end.
    QTest::newRow("window, device holds Plant B") << Ask::Window << "Plant B" << QByteArray("Plant B");
    // The device's data is no saved project: the project shown when the
    // Read began, not an empty description.
    QTest::newRow("window, device holds another project") << Ask::Window << "Substation 7" << QByteArray("Plant A");
    QTest::newRow("SIGTERM, device holds another project") << Ask::Term << "Substation 7" << QByteArray("Plant A");
}

void CloseRequestsTest::closeDuringRead()
{
    QFETCH(Ask, ask);
    QFETCH(QString, deviceHolds);
    QFETCH(QByteArray, description);
    Bench bench({}, {{"0001.DHX", Project("Plant A")}, {"0002.DHX", Project("Plant B")}});
    bench.Unit.SetMemory(Project(deviceHolds.toLatin1().constData()));
    TMVQ40Setup& w = bench.W();
    QCOMPARE(WindowProbe::Form(w)->CmbBoxDescription->currentText(), QStringLiteral("Plant A"));
    QTimer::singleShot(500, [&] { bench.AskToClose(ask); });
    WindowProbe::ButtonReadClick(w);
    QVERIFY(w.isVisible());
    QCOMPARE(bench.Folder.Dialogs->Texts(), QStringList{ReadOk});
    QCOMPARE(WindowProbe::SetupImage(w), Project(deviceHolds.toLatin1().constData()));
    QTRY_VERIFY(!w.isVisible());
    const QByteArray ini = bench.Ini();
    QVERIFY2(ini.contains("Description=" + description + "\r\n"), ini.constData());
}

void CloseRequestsTest::closeWhenIdle_data()
{
    QTest::addColumn<Ask>("ask");
    QTest::newRow("window") << Ask::Window;
    QTest::newRow("SIGTERM") << Ask::Term;
    QTest::newRow("SIGHUP") << Ask::HangUp;
    QTest::newRow("SIGINT") << Ask::Interrupt;
}

void CloseRequestsTest::closeWhenIdle()
{
    QFETCH(Ask, ask);
    Bench bench({}, {{"0001.DHX", Project("Plant A")}, {"0002.DHX", Project("Plant B")}});
    TMVQ40Setup& w = bench.W();
    WindowProbe::Form(w)->CmbBoxDescription->setCurrentIndex(1);
    WindowProbe::CmbBoxDescriptionChange(w);
    bench.AskToClose(ask);
    QTRY_VERIFY(!w.isVisible());
    const QByteArray ini = bench.Ini();
    QVERIFY2(ini.contains("CommPort=COM3\r\n"), ini.constData());
    QVERIFY2(ini.contains("Description=Plant B\r\n"), ini.constData());
    QVERIFY(bench.Unit.Requests().empty());
}

// A message box waiting for its OK when the signal comes does not keep the
// program from closing.
void CloseRequestsTest::signalAnswersAWaitingBox()
{
    Bench bench({}, {{"0001.DHX", Project("Plant A")}});
    TMVQ40Setup& w = bench.W();
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Critical, QString(), QStringLiteral("Waiting"), QMessageBox::Ok, &w);
        QTimer::singleShot(100, [] { ::raise(SIGTERM); });
        box.exec();
        answered = true;
    });
    QTRY_VERIFY(answered);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(bench.Ini().contains("Description=Plant A\r\n"));
}

void CloseRequestsTest::signalIgnoredByTheStarter_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("stays"); // ignored, else taken as a close request
    // nohup: the terminal that closes leaves the window open.
    QTest::newRow("SIGHUP under nohup") << SIGHUP << true;
    // A program a script starts in the background has SIGINT ignored; a
    // kill -INT of it asks for the close all the same.
    QTest::newRow("SIGINT of a background job") << SIGINT << false;
}

// SIGHUP ignored when the program starts stays ignored, while the others
// still close the window; once the signals are given back, the starter's
// ignoring is in force again.
void CloseRequestsTest::signalIgnoredByTheStarter()
{
    QFETCH(int, signal);
    QFETCH(bool, stays);
    struct sigaction ignore {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {
    };
    QCOMPARE(::sigaction(signal, &ignore, &before), 0);
    {
        Bench bench({}, {{"0001.DHX", Project("Plant A")}});
        QSignalSpy received(&bench.Signals, &CloseSignals::Received);
        ::raise(signal);
        if (stays)
            ::raise(SIGTERM);
        QTRY_VERIFY(!bench.W().isVisible());
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toInt(), stays ? SIGTERM : signal);
    }
    struct sigaction after {
    };
    QCOMPARE(::sigaction(signal, &before, &after), 0);
    QVERIFY(after.sa_handler == SIG_IGN);
}

// A signal while the window is still being built, here in the middle of
// the folder's scan (as a box of the scan is shown): it waits, and once
// the window is there it closes it as Exit does, the scan done.
void CloseRequestsTest::signalDuringTheFolderScan()
{
    TestFolder folder;
    const QList<QPair<QString, QByteArray>> files =
        ProjectFiles({{"0001.DHX", Project("Plant A")}, {"0002.DHX", Project("")}, {"0003.DHX", Project("Plant B")}});
    for (const auto& [name, content] : files)
        TestFolder::WriteFile(folder.Dir() + name, content);
    folder.WriteIni("[Setup]\r\nDescription=Plant B\r\n");
    bool raised = false;
    folder.Dialogs->Shown = [&raised](const RecordedBox&) {
        if (!raised) {
            raised = true;
            ::raise(SIGTERM);
        }
    };
    // As the program starts: the signals taken over before the window is
    // built, connected to it once it is there.
    CloseSignals closeSignals;
    auto w = folder.Open();
    QVERIFY(raised);
    QObject::connect(&closeSignals, &CloseSignals::Received, w.get(), &TMVQ40Setup::CloseBySignal);
    closeSignals.Listen();
    QTRY_VERIFY(!w->isVisible());
    const QByteArray ini = TestFolder::ReadFile(folder.Ini());
    QVERIFY2(ini.contains("Description=Plant B\r\n"), ini.constData());
}

QTEST_MAIN(CloseRequestsTest)
#include "tst_closerequests.moc"

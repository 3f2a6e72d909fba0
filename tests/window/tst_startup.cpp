// Start-up of the window: INI options, title, tabs.
#include "support/TestWindow.h"

#include <QTabBar>

class StartupTest : public QObject
{
    Q_OBJECT

  private slots:
    void titleWithoutProject();
    void dataTabFollowsDebug_data();
    void dataTabFollowsDebug();
    void titleWithProjectFile_data();
    void titleWithProjectFile();
    void commPortSelection_data();
    void commPortSelection();
    void masterTabOrder();
    void accelerators();
};

void StartupTest::titleWithoutProject()
{
    TestFolder folder;
    auto w = folder.Open();
    QCOMPARE(w->windowTitle(), QStringLiteral("MVQ40 Setup - 1.20"));
    QCOMPARE(WindowProbe::BaseTitle(*w), QStringLiteral("MVQ40 Setup - 1.20"));
    QCOMPARE(w->size(), QSize(645, 466));
    QCOMPARE(WindowProbe::Form(*w)->PanelMain->geometry(), QRect(5, 5, 636, 456));
}

void StartupTest::dataTabFollowsDebug_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("tabs");
    QTest::newRow("no file") << QByteArray() << 3;
    QTest::newRow("debug=1 lower case") << QByteArray("[setup]\r\ndebug=1\r\n") << 4;
    QTest::newRow("0x1") << QByteArray("[Setup]\r\nDebug=0x1\r\n") << 4;
    QTest::newRow("$1") << QByteArray("[Setup]\r\nDebug=$1\r\n") << 4;
    QTest::newRow("0") << QByteArray("[Setup]\r\nDebug=0\r\n") << 3;
    QTest::newRow("yes") << QByteArray("[Setup]\r\nDebug=yes\r\n") << 3;
}

void StartupTest::dataTabFollowsDebug()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, tabs);
    TestFolder folder;
    if (!ini.isEmpty())
        folder.WriteIni(ini);
    auto w = folder.Open();
    QCOMPARE(WindowProbe::Form(*w)->TabSetMain->count(), tabs);
}

void StartupTest::titleWithProjectFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("none") << QString() << "MVQ40 Setup - 1.20";
    QTest::newRow("0003.DHX") << "0003.DHX"
                              << "0003.DHX - MVQ40 Setup - 1.20";
    QTest::newRow("cut to 60") << QString(50, QLatin1Char('a')) << QString(50, QLatin1Char('a')) + " - MVQ40 S";
}

void StartupTest::titleWithProjectFile()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    TestFolder folder;
    auto w = folder.Open();
    WindowProbe::CurrentProjectFile(*w) = file;
    WindowProbe::RefreshTitle(*w);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(WindowProbe::ApplicationTitle(*w), title);
}

void StartupTest::commPortSelection_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("port");
    QTest::newRow("no file: COM2") << QByteArray() << "COM2";
    QTest::newRow("no key: COM2") << QByteArray("[Setup]\r\nDebug=1\r\n") << "COM2";
    QTest::newRow("com3 in lower case") << QByteArray("[SETUP]\r\ncommport=com3\r\n") << "COM3";
    QTest::newRow("COM10 is not in the list") << QByteArray("[Setup]\r\nCommPort=COM10\r\n") << QString();
    QTest::newRow("empty value") << QByteArray("[Setup]\r\nCommPort=\r\n") << QString();
}

void StartupTest::commPortSelection()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, port);
    TestFolder folder;
    if (!ini.isEmpty())
        folder.WriteIni(ini);
    auto w = folder.Open();
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->count(), 9);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->currentText(), port);
    QCOMPARE(WindowProbe::Form(*w)->CmbBoxPort->currentIndex() < 0, port.isEmpty());
}

// Tab order on the Master page: the description, the master settings, then
// the buttons with Exit before Print.
void StartupTest::masterTabOrder()
{
    TestFolder folder;
    auto w = folder.Open();
    QStringList order;
    QWidget* start = WindowProbe::Form(*w)->CmbBoxDescription;
    QWidget* at = start;
    do {
        if ((at->focusPolicy() & Qt::TabFocus) && WindowProbe::Form(*w)->Master->isAncestorOf(at))
            order << at->objectName();
        at = at->nextInFocusChain();
    } while (at != start);
    const QStringList expected = {"CmbBoxDescription", "CmbBoxVoltNom",       "CmbBoxVoltAsym",    "CmbBoxVoltMin",
                                  "CmbBoxVoltMax",     "CmbBoxFreqNom",       "CmbBoxFreqMin",     "CmbBoxFreqMax",
                                  "CmbBoxFreqDfDt",    "CmbBoxPhShift",       "ChkBoxCalibrate",   "ChkBoxDynEnb",
                                  "ButtonWrite",       "ButtonRead",          "CmbBoxPort",        "ButtonProjectNew",
                                  "ButtonProjectEdit", "ButtonProjectCancel", "ButtonProjectSave", "ButtonExit1",
                                  "ButtonProjectPrint"};
    QCOMPARE(order, expected);
}

// A label's accelerator focuses its control.
void StartupTest::accelerators()
{
    TestFolder folder;
    auto w = folder.Open();
    const QList<QPair<const char*, const char*>> buddies = {{"LabelDesciptionTxt", "CmbBoxDescription"},
                                                            {"LabelPort", "CmbBoxPort"},
                                                            {"LabelVoltage", "CmbBoxVoltNom"},
                                                            {"LabelFrequency", "CmbBoxFreqNom"},
                                                            {"LabelDynEnb", "CmbBoxVoltNom"},
                                                            {"LabelRel1Head", "CmbBoxRel1Fnc"},
                                                            {"LabelRel2Timers", "CmbBoxRel2TimeReact"},
                                                            {"LabelRel1PhSeq", "ChkBoxRel1PhSeqNorm"}};
    for (const auto& [label, control] : buddies) {
        auto* l = w->findChild<QLabel*>(label);
        QVERIFY2(l && l->buddy(), label);
        QCOMPARE(l->buddy()->objectName(), QString::fromLatin1(control));
    }
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"

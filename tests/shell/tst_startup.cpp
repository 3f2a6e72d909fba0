// Start-up of the window: INI options, title, tabs.
#include "support/TestWindow.h"

#include <QTabBar>

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void titleWithoutProject();
    void dataTabFollowsDebug_data();
    void dataTabFollowsDebug();
};

void StartupTest::titleWithoutProject()
{
    TestFolder folder;
    auto w = folder.Open();
    QCOMPARE(w->windowTitle(), QStringLiteral("MVQ40 Setup - 1.20"));
    QCOMPARE(w->BaseTitle, QStringLiteral("MVQ40 Setup - 1.20"));
    QCOMPARE(w->size(), QSize(645, 466));
    QCOMPARE(w->ui->PanelMain->geometry(), QRect(5, 5, 636, 456));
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
    QCOMPARE(w->ui->TabSetMain->count(), tabs);
}

QTEST_MAIN(StartupTest)
#include "tst_startup.moc"

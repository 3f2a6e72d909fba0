// mvq40-cli write reads the device first: the settings it changes listed by
// name, --dry-run stopping after the list, --expect refusing a device that
// holds another project, all against the zqt52-sim command and its log of
// requests.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "cli/CliProcess.h"
#include "cli/DemoImage.h"
#include "cli/ProjectIo.h"
#include "core/model/SetupImage.h"
#include "core/wire/LinkFormat.h"
#include "io/ProjectText.h"

namespace
{

QByteArray DemoFile()
{
    QFile file(QStringLiteral(MVQ_DEMO_DEVICE));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The demo with its hold time of relay 1 and its description changed.
QByteArray ChangedFile()
{
    ImageWords image = DemoImage();
    image[14] = 60000; // 10 Min.
    SetDescriptionText(image, QStringLiteral("Riverside feeder 3"));
    return ProjectFileContent(image);
}

const QRegularExpression WriteRequest(QStringLiteral("^w"));

// A unit on a pseudo-terminal, its requests logged, its memory dumped when
// it stops; the INI file maps COM4 to it.
struct Unit {
    explicit Unit(const CliFolder& folder, bool blank = false)
        : Sim(QStringList{QStringLiteral("--verbose"),
                          QStringLiteral("--dump=") + folder.Path(QStringLiteral("memory.DHX"))} +
              (blank ? QStringList{} : QStringList{QStringLiteral("--load=") + QStringLiteral(MVQ_DEMO_DEVICE)})),
          Ini(folder.Write(QStringLiteral("mvq40-setup.INI"),
                           "[Ports]\r\nCOM4=" + Sim.Device.toUtf8() + "\r\n[Setup]\r\nCommPort=COM4\r\n")),
          Folder(folder)
    {
    }
    QByteArray Memory()
    {
        Sim.Stop();
        return Folder.Read(QStringLiteral("memory.DHX"));
    }
    int Writes()
    {
        Sim.Stop();
        return Sim.Requests(WriteRequest);
    }
    SimProcess Sim;
    QString Ini;
    const CliFolder& Folder;
};

} // namespace

class TestCliWrite : public QObject
{
    Q_OBJECT

  private slots:
    void listsTheChangesThenWrites();
    void dryRunStopsAfterTheList();
    void expectRefusesAnotherProject_data();
    void expectRefusesAnotherProject();
    void expectTakesTheProjectOnTheDevice_data();
    void expectTakesTheProjectOnTheDevice();
    void blankDevice_data();
    void blankDevice();
};

void TestCliWrite::listsTheChangesThenWrites()
{
    CliFolder folder;
    Unit unit(folder);
    const QString file = folder.Write(QStringLiteral("changed.DHX"), ChangedFile());
    const CliRun run =
        folder.Run({QStringLiteral("--ini"), unit.Ini, QStringLiteral("--json"), QStringLiteral("write"), file});
    QVERIFY2(run.Status == 0, run.Err.constData());
    const QJsonObject document = QJsonDocument::fromJson(run.Out).object();
    QVERIFY(document.value(QStringLiteral("verified")).toBool());
    QCOMPARE(document.value(QStringLiteral("blank")).toBool(), false);
    const QJsonArray changes = document.value(QStringLiteral("changes")).toArray();
    QCOMPARE(changes.size(), 2);
    const QJsonObject first = changes[0].toObject();
    QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("Master / Desciption"));
    const QJsonArray values = first.value(QStringLiteral("values")).toArray();
    QCOMPARE(values[0].toObject().value(QStringLiteral("source")).toString(), QStringLiteral("device"));
    QCOMPARE(values[0].toObject().value(QStringLiteral("value")).toString(),
             QStringLiteral("\"Demo - Riverside substation, feeder 2\""));
    QCOMPARE(values[1].toObject().value(QStringLiteral("value")).toString(), QStringLiteral("\"Riverside feeder 3\""));
    QCOMPARE(changes[1].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Relay 1 / Timer / Hold"));
    QCOMPARE(unit.Memory(), ChangedFile());
}

void TestCliWrite::dryRunStopsAfterTheList()
{
    CliFolder folder;
    Unit unit(folder);
    const QString file = folder.Write(QStringLiteral("changed.DHX"), ChangedFile());
    // The option after the operand, as any option may stand.
    const CliRun run =
        folder.Run({QStringLiteral("--ini"), unit.Ini, QStringLiteral("write"), file, QStringLiteral("--dry-run")});
    QVERIFY2(run.Status == 0, run.Err.constData());
    QCOMPARE(QString::fromUtf8(run.Out),
             QStringLiteral("Master / Desciption: \"Demo - Riverside substation, feeder 2\" (device) -> \"Riverside "
                            "feeder 3\" (%1)\n"
                            "Relay 1 / Timer / Hold: 1 Min. (device) -> 10 Min. (%1)\n"
                            "Dry run: 2 setting(s) to change, nothing is written\n")
                 .arg(file));
    QCOMPARE(unit.Writes(), 0);
    QCOMPARE(unit.Sim.Requests(QRegularExpression(QStringLiteral("^r"))), Wire::BlockCount);
    QCOMPARE(unit.Memory(), DemoFile());
}

void TestCliWrite::expectRefusesAnotherProject_data()
{
    QTest::addColumn<QString>("expect"); // %1: the changed file, %2: its folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("another description") << QStringLiteral("Riverside feeder 3") << 3
                                         << QStringLiteral("holds \"Demo - Riverside substation, feeder 2\", not "
                                                           "\"Riverside feeder 3\"; nothing is written");
    QTest::newRow("the start of the device's description")
        << QStringLiteral("Demo - Riverside") << 3
        << QStringLiteral("holds \"Demo - Riverside substation, feeder 2\", not \"Demo - Riverside\"");
    QTest::newRow("another project file")
        << QStringLiteral("%1") << 3
        << QStringLiteral("does not hold %1 (it holds \"Demo - Riverside substation, feeder 2\")");
    QTest::newRow("a project file that is not there")
        << QStringLiteral("%2/nothere.DHX") << 1
        << QStringLiteral("There is no file %2/nothere.DHX: --expect names a project file or a description");
    QTest::newRow("a project file name in other letter case")
        << QStringLiteral("nothere.dhx") << 1 << QStringLiteral("There is no file nothere.dhx");
}

void TestCliWrite::expectRefusesAnotherProject()
{
    QFETCH(QString, expect);
    QFETCH(int, status);
    QFETCH(QString, message);
    CliFolder folder;
    Unit unit(folder);
    const QString file = folder.Write(QStringLiteral("changed.DHX"), ChangedFile());
    const QString here = folder.Path(QString()).chopped(1);
    // --expect before the command, as options may stand anywhere.
    const CliRun run = folder.Run({QStringLiteral("--expect"), expect.arg(file, here), QStringLiteral("--ini"),
                                   unit.Ini, QStringLiteral("write"), file});
    QCOMPARE(run.Status, status);
    QVERIFY2(QString::fromUtf8(run.Err).contains(message.arg(file, here)), run.Err.constData());
    // Nothing was written; a name that is not there is told before the
    // device is asked.
    QCOMPARE(unit.Writes(), 0);
    QCOMPARE(unit.Sim.Requests(QRegularExpression(QStringLiteral("^r"))), status == 1 ? 0 : Wire::BlockCount);
    QCOMPARE(unit.Memory(), DemoFile());
}

void TestCliWrite::expectTakesTheProjectOnTheDevice_data()
{
    QTest::addColumn<QString>("expect");
    QTest::newRow("its description, other letter case") << QStringLiteral("DEMO - riverside substation, feeder 2");
    QTest::newRow("its project file") << QStringLiteral(MVQ_DEMO_DEVICE);
}

void TestCliWrite::expectTakesTheProjectOnTheDevice()
{
    QFETCH(QString, expect);
    CliFolder folder;
    Unit unit(folder);
    const QString file = folder.Write(QStringLiteral("changed.DHX"), ChangedFile());
    const CliRun run = folder.Run(
        {QStringLiteral("--ini"), unit.Ini, QStringLiteral("write"), file, QStringLiteral("--expect=") + expect});
    QVERIFY2(run.Status == 0, run.Err.constData());
    QVERIFY(run.Out.endsWith(QStringLiteral("%1 is written to the device and verified\n").arg(file).toUtf8()));
    QCOMPARE(unit.Memory(), ChangedFile());
}

void TestCliWrite::blankDevice_data()
{
    QTest::addColumn<bool>("dryRun");
    QTest::newRow("write") << false;
    QTest::newRow("dry run") << true;
}

void TestCliWrite::blankDevice()
{
    QFETCH(bool, dryRun);
    // A blank device has nothing to lose: every setting of the file is
    // listed as what is (or would be) written, and the write goes on.
    {
        CliFolder folder;
        Unit unit(folder, true);
        const QString file = folder.Write(QStringLiteral("changed.DHX"), ChangedFile());
        QStringList arguments{QStringLiteral("--ini"), unit.Ini, QStringLiteral("write"), file};
        if (dryRun)
            arguments << QStringLiteral("--dry-run");
        const CliRun run = folder.Run(arguments);
        QVERIFY2(run.Status == 0, run.Err.constData());
        // Not an error: no blank message.
        QCOMPARE(run.Err, QByteArray());
        const QStringList lines = QString::fromUtf8(run.Out).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0),
                 QStringLiteral("The device is blank: every setting of %1 %2:")
                     .arg(file, dryRun ? QStringLiteral("would be written") : QStringLiteral("is written")));
        QVERIFY(lines.contains(QStringLiteral("Master / Desciption: \"Riverside feeder 3\"")));
        QVERIFY(lines.contains(QStringLiteral("Relay 1 / Timer / Hold: 10 Min.")));
        const int settings = int(lines.size()) - 2;
        QVERIFY2(settings > 30, qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.last(), dryRun ? QStringLiteral("Dry run: the device is blank, %1 setting(s) to write, nothing "
                                                       "is written")
                                            .arg(settings)
                                      : QStringLiteral("%1 is written to the device and verified").arg(file));
        if (dryRun) {
            QCOMPARE(unit.Writes(), 0);
            QVERIFY(!unit.Memory().contains(":10"));
        } else {
            QCOMPARE(unit.Memory(), ChangedFile());
        }
    }
    // ... but it holds no project that --expect can name.
    {
        CliFolder folder;
        Unit unit(folder, true);
        const QString file = folder.Write(QStringLiteral("changed.DHX"), ChangedFile());
        const CliRun run =
            folder.Run({QStringLiteral("--ini"), unit.Ini, QStringLiteral("--json"), QStringLiteral("write"), file,
                        QStringLiteral("--expect"), QStringLiteral("Riverside feeder 3")});
        QCOMPARE(run.Status, 3);
        QVERIFY2(QJsonDocument::fromJson(run.Out)
                     .object()
                     .value(QStringLiteral("error"))
                     .toString()
                     .contains(QStringLiteral("is blank, it does not hold \"Riverside feeder 3\"; nothing is written")),
                 run.Out.constData());
        QCOMPARE(unit.Writes(), 0);
    }
}

QTEST_GUILESS_MAIN(TestCliWrite)
#include "tst_cliwrite.moc"

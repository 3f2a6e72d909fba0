// The command line's transfer history, as a process against the zqt52-sim
// command: the records of read, write and verify with every field, a
// history that cannot be kept, `history` and `record` with their bad
// input and their output files.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliProcess.h"
#include "cli/DemoImage.h"
#include "cli/OddEntries.h"
#include "cli/ProjectIo.h"
#include "core/model/SetupImage.h"
#include "history/History.h"
#include "support/FileSystems.h"

namespace
{

// The demo's image with the choices given: setting, choice text.
ImageWords Changed(ImageWords image, const QList<QPair<SettingId, const char16_t*>>& choices)
{
    for (const auto& [id, text] : choices) {
        const Setting& setting = BuiltInCatalogue()[size_t(id)];
        StoreChoice(setting, FindChoiceText(setting, text), image);
    }
    return image;
}

QJsonObject Json(const QByteArray& out)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qWarning("not a JSON object (%s): %s", qPrintable(error.errorString()), out.constData());
    return document.object();
}

QStringList Lines(const QByteArray& out)
{
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

// The text of pages first..last of a PDF file.
QString PdfText(const QString& pdf, int first, int last)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                                                QString::number(last), pdf, QStringLiteral("-")});
    process.waitForFinished(30000);
    // The font's ligatures as the letters they stand for.
    return QString::fromUtf8(process.readAllStandardOutput())
        .replace(QChar(0xFB00), QLatin1String("ff"))
        .replace(QChar(0xFB01), QLatin1String("fi"))
        .replace(QChar(0xFB02), QLatin1String("fl"));
}

int PdfPages(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(30000);
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                              .match(QString::fromUtf8(process.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// A unit holding the demo's settings on COM4 of an INI file in the test's
// folder, whose history is the folder's history/.
struct Unit {
    explicit Unit(const CliFolder& folder, const QStringList& options = {})
        : Sim(QStringList{QStringLiteral("--load=") + QStringLiteral(MVQ_DEMO_DEVICE)} + options),
          Ini(folder.Write(QStringLiteral("mvq40-setup.INI"),
                           "[Ports]\r\nCOM4=" + Sim.Device.toUtf8() + "\r\n[Setup]\r\nCommPort=COM4\r\n")),
          History(folder.Path(QStringLiteral("history/")))
    {
    }
    std::vector<History::Record> Records() const { return History::ReadRecords(History).All; }
    SimProcess Sim;
    QString Ini;
    QString History;
};

void CompareCommonFields(const History::Record& record, const Unit& unit)
{
    QCOMPARE(record.Program, QStringLiteral("mvq40-cli"));
    QCOMPARE(record.Version, QStringLiteral(MVQ_VERSION_TEXT));
    QCOMPARE(record.Port, QStringLiteral("COM4"));
    QCOMPARE(record.Device, unit.Sim.Device);
    QCOMPARE(record.UnitVersion, 1);
    QVERIFY(!record.User.isEmpty() && !record.Host.isEmpty());
    QCOMPARE(QDateTime::fromString(record.Local, Qt::ISODate).toUTC(), QDateTime::fromString(record.Utc, Qt::ISODate));
}

} // namespace

class TestCliHistory : public QObject
{
    Q_OBJECT

  private slots:
    void recordsOfReadWriteVerify();
    void recordsOfFailures();
    void historyThatCannotBeKept_data();
    void historyThatCannotBeKept();
    void historyCommand();
    void badInput_data();
    void badInput();
    void commissioningRecord();
    void recordOutputsRefused();
    void recordKeepsLongWordsOnThePage();
};

void TestCliHistory::recordsOfReadWriteVerify()
{
    CliFolder folder;
    Unit unit(folder);
    const ImageWords demo = DemoImage();
    const ImageWords left = Changed(demo, {{VoltMin, u"-5 %"}});
    const QString file = folder.Write(QStringLiteral("left.DHX"), ProjectFileContent(left));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "read", "-o", "found.DHX"}).Status, 0);
    QCOMPARE(folder.Run({"--ini", unit.Ini, "verify", file}).Status, 3);
    const CliRun written = folder.Run({"--ini", unit.Ini, "write", file});
    QCOMPARE(written.Status, 0);
    QCOMPARE(written.Err, QByteArray());
    QCOMPARE(folder.Run({"--ini", unit.Ini, "verify", file}).Status, 0);

    const std::vector<History::Record> records = unit.Records();
    // write reads the device first: its as-found record comes before the
    // write's own.
    QCOMPARE(int(records.size()), 5);
    for (const History::Record& record : records)
        CompareCommonFields(record, unit);
    const QList<QPair<QString, QString>> kinds = {{"read", "read"},
                                                  {"verify", "1 verify errors: Master / Voltage / Min. limit: -5 % "
                                                             "(written) -> -10 % (device)"},
                                                  {"read", "read"},
                                                  {"write", "written and verified"},
                                                  {"verify", "verified"}};
    const QStringList files = {QStringLiteral("found.DHX"), file, QString(), file, file};
    const QList<ImageWords> images = {demo, demo, demo, left, left};
    for (int at = 0; at < 5; ++at) {
        const History::Record& record = records[size_t(at)];
        QCOMPARE(record.Operation, kinds[at].first);
        QCOMPARE(record.Outcome, kinds[at].second);
        QCOMPARE(record.ProjectFile, files[at]);
        QCOMPARE(record.Description, QStringLiteral("Demo - Riverside substation, feeder 2"));
        QCOMPARE(record.Sha256, History::Sha256Of(images[at]));
        ImageWords kept{};
        QString error;
        QVERIFY2(History::LoadImage(unit.History, record, kept, &error), qPrintable(error));
        QVERIFY(kept == images[at]);
    }
}

void TestCliHistory::recordsOfFailures()
{
    CliFolder folder;
    // Word 13 is Relay 1's reaction timer.
    Unit unit(folder, {QStringLiteral("--change-word=13")});
    const QString file = folder.Write(QStringLiteral("demo.DHX"), ProjectFileContent(DemoImage()));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", file}).Status, 3);
    const CliRun missing = folder.Run({"--ini", unit.Ini, "--port", folder.Path("no-such-device"), "read"});
    QCOMPARE(missing.Status, 2);
    const std::vector<History::Record> records = unit.Records();
    // The as-found read, the write, the failed read.
    QCOMPARE(int(records.size()), 3);
    CompareCommonFields(records[0], unit);
    QCOMPARE(records[0].Operation, QStringLiteral("read"));
    CompareCommonFields(records[1], unit);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^1 verify errors: Relay 1 / Timer / Reaction: 0\\.1 Sec\\. \\(written\\) "
                                          "-> .* \\(device\\)$"))
            .match(records[1].Outcome)
            .hasMatch(),
        qPrintable(records[1].Outcome));
    QCOMPARE(records[1].Sha256, History::Sha256Of(DemoImage()));
    const History::Record& failed = records[2];
    QCOMPARE(failed.Operation, QStringLiteral("read"));
    QCOMPARE(failed.Port, folder.Path("no-such-device"));
    QCOMPARE(failed.UnitVersion, 0);
    QVERIFY2(failed.Outcome.startsWith(QStringLiteral("failed: Can't find ")), qPrintable(failed.Outcome));
    QCOMPARE(failed.Image, QString());
}

void TestCliHistory::historyThatCannotBeKept_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file") << "file"
                            << "is not a folder";
    QTest::newRow("a FIFO") << "fifo"
                            << "is not a folder";
    QTest::newRow("a link out") << "link"
                                << "is a symbolic link";
    QTest::newRow("a full disk") << "full"
                                 << "No space left on device";
}

void TestCliHistory::historyThatCannotBeKept()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    CliFolder folder;
    Unit unit(folder);
    const QString history = folder.Path(QStringLiteral("history"));
    std::unique_ptr<SmallDisk> disk;
    if (what == QLatin1String("file")) {
        folder.Write(QStringLiteral("history"), "a file");
    } else if (what == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(history).constData(), 0600) == 0);
    } else if (what == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(folder.Path(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(folder.Path(QStringLiteral("elsewhere")), history));
    } else {
        QVERIFY(QDir().mkpath(history));
        disk = std::make_unique<SmallDisk>(history, 16);
        if (!disk->Mounted)
            QSKIP(qPrintable(disk->Reason));
        disk->Fill();
    }
    const QString file = folder.Write(QStringLiteral("demo.DHX"), ProjectFileContent(DemoImage()));
    // Two reads in one run: told once; the transfers go as ever.
    const CliRun diff = folder.Run({"--ini", unit.Ini, "diff", "device", "device"});
    QCOMPARE(diff.Status, 0);
    QCOMPARE(Lines(diff.Err).size(), 1);
    QVERIFY2(diff.Err.startsWith("mvq40-cli: The history of transfers is not kept: ") &&
                 diff.Err.contains(reason.toUtf8()),
             diff.Err);
    const CliRun written = folder.Run({"--ini", unit.Ini, "--json", "write", file});
    QCOMPARE(written.Status, 0);
    QCOMPARE(Lines(written.Err).size(), 1);
    const QJsonObject json = Json(written.Out);
    QCOMPARE(json.value(QStringLiteral("verified")).toBool(), true);
    QVERIFY(json.value(QStringLiteral("history")).toString().startsWith(QStringLiteral("No record of this write")));
    QCOMPARE(QDir(folder.Path(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestCliHistory::historyCommand()
{
    CliFolder folder;
    Unit unit(folder);
    const QString left =
        folder.Write(QStringLiteral("left.DHX"),
                     ProjectFileContent(Changed(DemoImage(), {{VoltMin, u"-5 %"}, {Rel1TimeHold, u"10 Min."}})));
    // Record 1 is the write's as-found read, 2 the write.
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", left}).Status, 0);
    for (int n = 0; n < 20; ++n)
        QCOMPARE(folder.Run({"--ini", unit.Ini, "verify", left}).Status, 0);

    // Newest first, twenty of them; all of them with "all".
    const CliRun list = folder.Run({"--ini", unit.Ini, "history"});
    QCOMPARE(list.Status, 0);
    QStringList lines = Lines(list.Out);
    QCOMPARE(lines.size(), 20);
    QVERIFY2(lines[0].startsWith(QStringLiteral("22  ")) && lines[0].contains(QStringLiteral("  verify  COM4 (")) &&
                 lines[0].contains(QStringLiteral("  verified  \"Demo - Riverside substation, feeder 2\"  ")),
             qPrintable(lines[0]));
    QVERIFY(lines[19].startsWith(QStringLiteral("3  ")));
    lines = Lines(folder.Run({"--ini", unit.Ini, "history", "all"}).Out);
    QCOMPARE(lines.size(), 22);
    QVERIFY2(lines[21].startsWith(QStringLiteral("1  ")) && lines[21].contains(QStringLiteral("  read  COM4 (")),
             qPrintable(lines[21]));
    const QJsonObject listed = Json(folder.Run({"--ini", unit.Ini, "--json", "history", "all"}).Out);
    QCOMPARE(listed.value(QStringLiteral("records")).toArray().size(), 22);
    QCOMPARE(listed.value(QStringLiteral("records")).toArray()[0].toObject().value(QStringLiteral("number")).toInt(),
             22);

    // One record whole, and what it changed from the device's previous one.
    const CliRun shown = folder.Run({"--ini", unit.Ini, "history", "2"});
    QCOMPARE(shown.Status, 0);
    lines = Lines(shown.Out);
    QCOMPARE(lines.value(0), QStringLiteral("record 2"));
    QVERIFY(lines.contains(QStringLiteral("operation: write")));
    QVERIFY(lines.contains(QStringLiteral("outcome: written and verified")));
    QVERIFY(lines.contains(QStringLiteral("port: COM4")));
    QVERIFY(lines.contains(QStringLiteral("unitVersion: 1")));
    QVERIFY(lines.contains(QStringLiteral("projectFile: ") + left));
    QVERIFY(lines.contains(QStringLiteral("sha256: ") + unit.Records()[1].Sha256));
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{QStringLiteral("Master / Voltage / Min. limit: -10 % (record 1) -> -5 % (record 2)"),
                          QStringLiteral("Relay 1 / Timer / Hold: 1 Min. (record 1) -> 10 Min. (record 2)")}));
    QVERIFY(lines[lines.size() - 3].startsWith(QStringLiteral("Differences from record 1 (")));
    QVERIFY(Lines(folder.Run({"--ini", unit.Ini, "history", "1"}).Out)
                .contains(QStringLiteral("No earlier record of this device keeps an image.")));
    const QJsonObject one = Json(folder.Run({"--ini", unit.Ini, "--json", "history", "2"}).Out);
    QCOMPARE(one.value(QStringLiteral("previous")).toInt(), 1);
    QCOMPARE(one.value(QStringLiteral("differences")).toArray().size(), 2);
    QCOMPARE(one.value(QStringLiteral("record")).toObject().value(QStringLiteral("operation")).toString(),
             QStringLiteral("write"));
}

void TestCliHistory::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("record 0") << QStringList{"history", "0"} << "There is no record 0: the records are numbered 1 to 2";
    QTest::newRow("record 3") << QStringList{"history", "3"} << "There is no record 3: the records are numbered 1 to 2";
    QTest::newRow("not a number") << QStringList{"history", "x"}
                                  << "There is no record x: the records are numbered 1 to 2";
    QTest::newRow("two operands") << QStringList{"history", "1", "2"} << "usage: mvq40-cli history [all|N]";
    QTest::newRow("history with -o") << QStringList{"history", "-o", "x"} << "history takes no -o";
    QTest::newRow("--as-found elsewhere")
        << QStringList{"history", "--as-found", "1"} << "history takes no --as-found or --as-left";
    QTest::newRow("record without -o") << QStringList{"record"}
                                       << "usage: mvq40-cli record [--as-found N] [--as-left N] -o OUT.pdf";
    QTest::newRow("record of a read") << QStringList{"record", "--as-left", "1", "-o", "r.pdf"}
                                      << "Record 1 is a read, not a write";
    QTest::newRow("as-found of no image")
        << QStringList{"record", "--as-found", "2", "-o", "r.pdf"} << "Record 2 keeps no image: failed: ";
    QTest::newRow("no write recorded") << QStringList{"record", "-o", "r.pdf"} << "No write is recorded on ";
}

void TestCliHistory::badInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    CliFolder folder;
    Unit unit(folder);
    QCOMPARE(folder.Run({"--ini", unit.Ini, "read"}).Status, 0);
    QCOMPARE(folder.Run({"--ini", unit.Ini, "--port", folder.Path("none"), "read"}).Status, 2);
    const CliRun run = folder.Run(QStringList{"--ini", unit.Ini} + arguments);
    QCOMPARE(run.Status, 1);
    QVERIFY2(run.Err.startsWith("mvq40-cli: " + message.toUtf8()), run.Err);
    QVERIFY(!QFile::exists(folder.Path(QStringLiteral("r.pdf"))));
    const QJsonObject json = Json(folder.Run(QStringList{"--ini", unit.Ini, "--json"} + arguments).Out);
    QCOMPARE(json.value(QStringLiteral("status")).toInt(), 1);
    QVERIFY2(json.value(QStringLiteral("error")).toString().startsWith(message),
             qPrintable(json.value(QStringLiteral("error")).toString()));
}

void TestCliHistory::commissioningRecord()
{
    CliFolder folder;
    Unit unit(folder);
    // As found: every spare word differs from the as-left image, so that
    // the differences run over a page.
    ImageWords found = DemoImage();
    for (int word = 32; word < 96; ++word)
        found[size_t(word)] = uint16_t(0x1000 + word);
    unit.Sim.Stop();
    Unit later(folder,
               {QStringLiteral("--load=") + folder.Write(QStringLiteral("found.DHX"), ProjectFileContent(found))});
    const ImageWords left = Changed(DemoImage(), {{VoltMin, u"-5 %"}});
    const QString file = folder.Write(QStringLiteral("left.DHX"), ProjectFileContent(left));
    QCOMPARE(folder.Run({"--ini", later.Ini, "read"}).Status, 0);
    QCOMPARE(folder.Run({"--ini", later.Ini, "write", file}).Status, 0);
    const QString pdf = folder.Path(QStringLiteral("record.pdf"));
    const CliRun run = folder.Run({"--ini", later.Ini, "record", "-o", pdf});
    QCOMPARE(run.Status, 0);
    QVERIFY2(run.Out.startsWith("The record of write "), run.Out);
    const int pages = PdfPages(pdf);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // Page 1: the window's printout of the as-left image.
    const QString first = PdfText(pdf, 1, 1);
    QVERIFY(first.contains(QStringLiteral("Demo - Riverside substation, feeder 2")));
    QVERIFY(!first.contains(QStringLiteral("Commissioning record")));
    // Then the record, its differences starting on page 2.
    const QString second = PdfText(pdf, 2, 2);
    const std::vector<History::Record> records = later.Records();
    for (const QString& expected :
         {QStringLiteral("Commissioning record"), QStringLiteral("Unit: ZQT52, software version 1"),
          QStringLiteral("Port: COM4 (%1)").arg(later.Sim.Device),
          QStringLiteral("Written: %1 (%2), written and verified").arg(records[2].Local, records[2].Utc),
          QStringLiteral("As-left image SHA-256: ") + History::Sha256Of(left),
          QStringLiteral("As found -> as left, by setting:"),
          QStringLiteral("Master / Voltage / Min. limit: -10 % (as found) -> -5 % (as left)")})
        QVERIFY2(second.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + second));
    const QString rest = PdfText(pdf, 3, pages);
    QVERIFY2(rest.contains(QStringLiteral("word 0x5F: 0x105F (as found) -> ")), qPrintable(rest));
    QVERIFY(rest.contains(QStringLiteral("Engineer's name:")));
    QVERIFY(rest.contains(QStringLiteral("Notes:")));
    QVERIFY(rest.contains(QStringLiteral("Signature:")));

    // Records named: as found the write's own image, no difference.
    const QJsonObject json =
        Json(folder.Run({"--ini", later.Ini, "--json", "record", "--as-found", "3", "--as-left", "3", "-o", pdf}).Out);
    QCOMPARE(json.value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(json.value(QStringLiteral("asFound")).toInt(), 3);
    QCOMPARE(json.value(QStringLiteral("differences")).toArray().size(), 0);
    QCOMPARE(PdfPages(pdf), 2);
    QVERIFY(PdfText(pdf, 2, 2).contains(QStringLiteral("As found -> as left: no setting differs.")));
}

void TestCliHistory::recordOutputsRefused()
{
    CliFolder folder;
    Unit unit(folder);
    const QString file = folder.Write(QStringLiteral("left.DHX"), ProjectFileContent(DemoImage()));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", file}).Status, 0);
    for (const QString& kind : OddKinds()) {
        const QByteArray path =
            QFile::encodeName(folder.Path(QStringLiteral("odd-") + QString(kind).replace(u' ', u'-')));
        OddEntry entry(kind, path);
        QVERIFY(entry.Made);
        const CliRun run = folder.Run({"--ini", unit.Ini, "record", "-o", QFile::decodeName(path)});
        QCOMPARE(run.Status, 1);
        QVERIFY2(run.Err.startsWith("mvq40-cli: Error printing to "), run.Err);
        QVERIFY(entry.Unchanged());
    }
    QVERIFY(QFile::link(folder.Path(QStringLiteral("nowhere/x.pdf")), folder.Path(QStringLiteral("dangling.pdf"))));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "record", "-o", folder.Path(QStringLiteral("dangling.pdf"))}).Status, 1);
    const CliRun full = folder.Run({"--ini", unit.Ini, "record", "-o", "/dev/full"});
    QCOMPARE(full.Status, 1);
    QVERIFY2(full.Err.startsWith("mvq40-cli: Error printing to /dev/full"), full.Err);
}

void TestCliHistory::recordKeepsLongWordsOnThePage()
{
    // A description of 63 letters without a blank, the widest the window
    // takes: the record's lines break it at the page's edge, not cut it.
    CliFolder folder;
    Unit unit(folder);
    const QString description(63, u'W');
    const QString file = folder.Write(QStringLiteral("long.DHX"), ProjectFileContent(DemoImage()));
    QCOMPARE(folder.Run({"set", file, QStringLiteral("Master / Desciption=") + description}).Status, 0);
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", file}).Status, 0);
    const QString pdf = folder.Path(QStringLiteral("record.pdf"));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "record", "-o", pdf}).Status, 0);
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("2"), pdf, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    const QString boxes = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\""));
    const QRegularExpression word(QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\""
                                                 "[^>]*>([^<]*)</word>"));
    const double width = page.match(boxes).captured(1).toDouble();
    QVERIFY(width > 500);
    int letters = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QVERIFY2(m.captured(1).toDouble() <= width, qPrintable(m.captured(2)));
        const QString text = m.captured(2).remove(QStringLiteral("&quot;"));
        if (!text.isEmpty() && text.count(u'W') == text.size())
            letters += int(text.size());
    }
    // The description twice: the record's own line and the difference.
    QCOMPARE(letters, 2 * 63);
}

QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_clihistory.moc"

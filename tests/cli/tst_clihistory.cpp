// The command line's transfer history, as a process against the zqt52-sim
// command: the records of read, write and verify with every field, a
// history that cannot be kept, `history` and `record` with their bad
// input and their output files.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <QElapsedTimer>

#include <optional>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliProcess.h"
#include "cli/DemoImage.h"
#include "cli/OddEntries.h"
#include "cli/ProjectIo.h"
#include "core/model/SetupImage.h"
#include "history/History.h"
#include "history/TransferRecords.h"
#include "support/FileSystems.h"

namespace
{

// The SHA-256 of the demo's image and of the demo with Master / Voltage /
// Min. limit at -5 %, taken apart from the program (its 128 words, low
// byte first, as sha256sum gives them).
const QString DemoDigest = QStringLiteral("fec10fcb64264fe76158c46919d3ab3e4173673e35b3cf022b80a8db4a89ea42");
const QString LeftDigest = QStringLiteral("aae1b3fcce0ce99a69df998f233896b1424851a05fbd4aaf62035b1a93213b4d");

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

// The text of pages first..last of a PDF file; with `layout` the lines as
// they stand on the page, the cells of a row on one line.
QString PdfText(const QString& pdf, int first, int last, bool layout = false)
{
    QProcess process;
    QStringList arguments{
        QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"), QString::number(last), pdf,
        QStringLiteral("-")};
    if (layout)
        arguments.prepend(QStringLiteral("-layout"));
    process.start(QStringLiteral("pdftotext"), arguments);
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

// The page that holds `text` first; 0 when none does.
int PageOf(const QString& pdf, const QString& text)
{
    for (int page = 1; page <= PdfPages(pdf); ++page)
        if (PdfText(pdf, page, page).contains(text))
            return page;
    return 0;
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
    void recordRefusesWritesNotVerified_data();
    void recordRefusesWritesNotVerified();
    void recordOfTheLatestDeviceOnly();
    void asFoundChoice_data();
    void asFoundChoice();
    void swappedImageRefused();
    void writeThatNeverFinished();
    void refusedSaveNamesNoFile_data();
    void refusedSaveNamesNoFile();
    void verifyOnRecord_data();
    void verifyOnRecord();
    void previousRecordKeepsAnImage();
    void recordPages();
    void recordOfAWindowWrite();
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
    // write's own two, the one appended before the first block and the
    // one of its outcome.
    QCOMPARE(int(records.size()), 6);
    for (const History::Record& record : records)
        CompareCommonFields(record, unit);
    const QList<QPair<QString, QString>> kinds = {{"read", "read"},
                                                  {"verify", "1 verify errors: Master / Voltage / Min. limit: -5 % "
                                                             "(left.DHX) -> -10 % (device)"},
                                                  {"read", "read"},
                                                  {"write", "started"},
                                                  {"write", "written and verified"},
                                                  {"verify", "verified"}};
    const QStringList files = {folder.Path(QStringLiteral("found.DHX")), file, QString(), file, file, file};
    const QList<ImageWords> images = {demo, demo, demo, left, left, left};
    const QStringList digests = {DemoDigest, DemoDigest, DemoDigest, LeftDigest, LeftDigest, LeftDigest};
    for (int at = 0; at < 6; ++at) {
        const History::Record& record = records[size_t(at)];
        QCOMPARE(record.Operation, kinds[at].first);
        QCOMPARE(record.Outcome, kinds[at].second);
        QCOMPARE(record.ProjectFile, files[at]);
        QCOMPARE(record.Description, QStringLiteral("Demo - Riverside substation, feeder 2"));
        QCOMPARE(record.Sha256, digests[at]);
        const History::ImageLoadOutcome kept = History::LoadImage(unit.History, record);
        QVERIFY2(kept.Status == History::ImageLoadStatus::Loaded, qPrintable(kept.Reason));
        QVERIFY(kept.Image == images[at]);
    }
    // The write's two records are one write, whose as-found is the read
    // before it; its verify read back the image meant.
    QVERIFY(!records[3].Id.isEmpty());
    QCOMPARE(records[4].Id, records[3].Id);
    QCOMPARE(records[4].AsFound, records[2].Id);
    QCOMPARE(records[4].ReadBackSha256, LeftDigest);
    QCOMPARE(records[4].ReadBack, QString());
    QCOMPARE(records[3].ReadBackSha256, QString());
    QVERIFY(records[0].Id != records[2].Id);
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
    // The as-found read, the write's two records, the failed read.
    QCOMPARE(int(records.size()), 4);
    CompareCommonFields(records[0], unit);
    QCOMPARE(records[0].Operation, QStringLiteral("read"));
    CompareCommonFields(records[2], unit);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^1 verify errors: Relay 1 / Timer / Reaction: 0\\.1 Sec\\. \\(written\\) "
                                          "-> .* \\(device\\)$"))
            .match(records[2].Outcome)
            .hasMatch(),
        qPrintable(records[2].Outcome));
    QCOMPARE(records[2].Sha256, DemoDigest);
    // What the device holds is kept beside what was meant.
    const History::ImageLoadOutcome readBack = History::LoadReadBack(unit.History, records[2]);
    QVERIFY2(readBack.Status == History::ImageLoadStatus::Loaded, qPrintable(readBack.Reason));
    ImageWords expected = DemoImage();
    expected[13] ^= 1;
    QVERIFY(readBack.Image == expected);
    // The demo with word 13's lowest bit inverted, by sha256sum.
    QCOMPARE(records[2].ReadBackSha256,
             QStringLiteral("2a7c3ec6f1e7b24afe2955c4f58602c7152af74b86b93fe7cb3bbe769e8b9150"));
    const History::Record& failed = records[3];
    QCOMPARE(failed.Operation, QStringLiteral("read"));
    QCOMPARE(failed.Port, folder.Path("no-such-device"));
    QCOMPARE(failed.UnitVersion, 0);
    QVERIFY2(failed.Outcome.startsWith(QStringLiteral("failed: Can't find ")), qPrintable(failed.Outcome));
    QCOMPARE(failed.Image, QString());

    // history N shows both images when they differ.
    const QStringList shown = Lines(folder.Run({"--ini", unit.Ini, "history", "3"}).Out);
    QVERIFY2(shown.contains(QStringLiteral("readBack: ") + records[2].ReadBack), qPrintable(shown.join(u'\n')));
    qsizetype told = 0;
    while (told < shown.size() &&
           !shown[told].startsWith(QStringLiteral("The device holds other settings than were written: the image read "
                                                  "back (")))
        ++told;
    QVERIFY2(told < shown.size(), qPrintable(shown.join(u'\n')));
    QVERIFY2(shown.value(told + 1).startsWith(QStringLiteral("Relay 1 / Timer / Reaction: 0.1 Sec. (written) -> ")) &&
                 shown.value(told + 1).endsWith(QStringLiteral(" (read back)")),
             qPrintable(shown.value(told + 1)));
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
    // Record 1 is the write's as-found read, 2 and 3 the write.
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", left}).Status, 0);
    for (int n = 0; n < 20; ++n)
        QCOMPARE(folder.Run({"--ini", unit.Ini, "verify", left}).Status, 0);

    // Newest first, twenty of them; all of them with "all".
    const CliRun list = folder.Run({"--ini", unit.Ini, "history"});
    QCOMPARE(list.Status, 0);
    QStringList lines = Lines(list.Out);
    QCOMPARE(lines.size(), 20);
    QVERIFY2(lines[0].startsWith(QStringLiteral("23  ")) && lines[0].contains(QStringLiteral("  verify  COM4 (")) &&
                 lines[0].contains(QStringLiteral("  verified  \"Demo - Riverside substation, feeder 2\"  ")),
             qPrintable(lines[0]));
    QVERIFY(lines[19].startsWith(QStringLiteral("4  ")));
    lines = Lines(folder.Run({"--ini", unit.Ini, "history", "all"}).Out);
    QCOMPARE(lines.size(), 23);
    QVERIFY2(lines[22].startsWith(QStringLiteral("1  ")) && lines[22].contains(QStringLiteral("  read  COM4 (")),
             qPrintable(lines[22]));
    QVERIFY2(lines[21].contains(QStringLiteral("  write  COM4 (")) &&
                 lines[21].contains(QStringLiteral("  started; its outcome is record 3  ")),
             qPrintable(lines[21]));
    const QJsonObject listed = Json(folder.Run({"--ini", unit.Ini, "--json", "history", "all"}).Out);
    QCOMPARE(listed.value(QStringLiteral("records")).toArray().size(), 23);
    QCOMPARE(listed.value(QStringLiteral("records")).toArray()[0].toObject().value(QStringLiteral("number")).toInt(),
             23);

    // One record whole, and what it changed from the device's previous one.
    const CliRun shown = folder.Run({"--ini", unit.Ini, "history", "3"});
    QCOMPARE(shown.Status, 0);
    lines = Lines(shown.Out);
    QCOMPARE(lines.value(0), QStringLiteral("record 3"));
    QVERIFY(lines.contains(QStringLiteral("operation: write")));
    QVERIFY(lines.contains(QStringLiteral("outcome: written and verified")));
    QVERIFY(lines.contains(QStringLiteral("port: COM4")));
    QVERIFY(lines.contains(QStringLiteral("unitVersion: 1")));
    QVERIFY(lines.contains(QStringLiteral("projectFile: ") + left));
    QVERIFY(lines.contains(QStringLiteral("sha256: ") + unit.Records()[2].Sha256));
    QVERIFY(lines.contains(QStringLiteral("readBackSha256: ") + unit.Records()[2].Sha256));
    // From the read before it, not from the write's started record.
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList{QStringLiteral("Master / Voltage / Min. limit: -10 % (record 1) -> -5 % (record 3)"),
                          QStringLiteral("Relay 1 / Timer / Hold: 1 Min. (record 1) -> 10 Min. (record 3)")}));
    QVERIFY(lines[lines.size() - 3].startsWith(QStringLiteral("Differences from record 1 (")));
    QVERIFY(Lines(folder.Run({"--ini", unit.Ini, "history", "1"}).Out)
                .contains(QStringLiteral("No earlier record of this device keeps an image.")));
    const QJsonObject one = Json(folder.Run({"--ini", unit.Ini, "--json", "history", "3"}).Out);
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
    QTest::newRow("record without -o")
        << QStringList{"record"}
        << "usage: mvq40-cli record [--as-found N] [--as-left N] [--by NAME] [--note TEXT] -o OUT.pdf";
    QTest::newRow("--by elsewhere") << QStringList{"history", "--by", "A. Smith"} << "history takes no --by or --note";
    QTest::newRow("record of a read") << QStringList{"record", "--as-left", "1", "-o", "r.pdf"}
                                      << "Record 1 is a read, not a write";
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
    const CliRun run = folder.Run({"--ini", later.Ini, "record", "--by", "A. Engineer", "--note",
                                   "Relay 2 tested with the injection set", "-o", pdf});
    QCOMPARE(run.Status, 0);
    QVERIFY2(run.Out.startsWith("The record of write "), run.Out);
    const int pages = PdfPages(pdf);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    // Page 1: the window's printout of the as-left image, its footer the
    // project file written, with that file's date.
    const QString first = PdfText(pdf, 1, 1);
    QVERIFY(first.contains(QStringLiteral("Demo - Riverside substation, feeder 2")));
    QVERIFY(!first.contains(QStringLiteral("Commissioning record")));
    QVERIFY2(first.contains(QStringLiteral("File: left.DHX ")) && !first.contains(QStringLiteral("????")),
             qPrintable(first));
    // Then the record: the write of record 4, its as-found the read the
    // write made (record 2), not the read before it.
    const QString second = PdfText(pdf, 2, 2);
    const std::vector<History::Record> records = later.Records();
    for (const QString& expected :
         {QStringLiteral("Commissioning record"), QStringLiteral("Unit: ZQT52, software version 1"),
          QStringLiteral("Port: COM4 (%1)").arg(later.Sim.Device), QStringLiteral("the unit tells no serial number"),
          QStringLiteral("Written: %1 (%2), written and verified").arg(records[3].Local, records[3].Utc),
          QStringLiteral("As-left image SHA-256: ") + LeftDigest,
          QStringLiteral("As found: record 2 (read of %1)").arg(records[1].Local),
          QStringLiteral("* marks the 65 setting(s) that differ")})
        QVERIFY2(second.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + second));
    // The settings in full, side by side, the differences marked.
    const QString table = PdfText(pdf, 2, pages, true);
    const auto row = [&](const QString& mark, const QString& setting, const QString& found, const QString& left) {
        return QRegularExpression(QStringLiteral("^%1\\s+%2\\s+%3\\s+%4\\s*$")
                                      .arg(QRegularExpression::escape(mark), QRegularExpression::escape(setting),
                                           QRegularExpression::escape(found), QRegularExpression::escape(left)),
                                  QRegularExpression::MultilineOption)
            .match(table)
            .hasMatch();
    };
    QVERIFY2(row(QStringLiteral("*"), QStringLiteral("Master / Voltage / Min. limit"), QStringLiteral("-10 %"),
                 QStringLiteral("-5 %")),
             qPrintable(table));
    QVERIFY(
        row(QString(), QStringLiteral("Relay 1 / Timer / Hold"), QStringLiteral("1 Min."), QStringLiteral("1 Min.")));
    QVERIFY(row(QStringLiteral("*"), QStringLiteral("word 0x5F"), QStringLiteral("0x105F"), QStringLiteral("0xFFFF")));
    QVERIFY(table.contains(QStringLiteral("Engineer's name: A. Engineer")));
    QVERIFY(table.contains(QStringLiteral("Relay 2 tested with the injection set")));
    QVERIFY(table.contains(QStringLiteral("Signature:")));

    // The same file written again: its as-found is the left image.
    QCOMPARE(folder.Run({"--ini", later.Ini, "write", file}).Status, 0);
    const QJsonObject json = Json(folder.Run({"--ini", later.Ini, "--json", "record", "-o", pdf}).Out);
    QCOMPARE(json.value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(json.value(QStringLiteral("asLeft")).toInt(), 7);
    QCOMPARE(json.value(QStringLiteral("asFound")).toInt(), 5);
    QCOMPARE(json.value(QStringLiteral("differences")).toArray().size(), 0);
    QVERIFY(PdfText(pdf, 2, 2).contains(QStringLiteral("The settings as found and as left; no setting differs.")));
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
    const QString fullDevice = MakeFullDevice(folder.Path(QString()).chopped(1));
    if (fullDevice.isEmpty())
        QSKIP("cannot make a device node (mknod needs root)");
    const CliRun full = folder.Run({"--ini", unit.Ini, "record", "-o", fullDevice});
    QCOMPARE(full.Status, 1);
    QVERIFY2(full.Err.startsWith("mvq40-cli: Error printing to " + fullDevice.toUtf8()), full.Err);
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

void TestCliHistory::recordRefusesWritesNotVerified_data()
{
    QTest::addColumn<QStringList>("sim");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome"); // a regular expression
    // Word 9 is Master / Frequency / Max. limit's word.
    QTest::newRow("the write fell silent") << QStringList{"--silent-write-from=0x40"} << 2
                                           << "failed: No responce from target Or the target button was released";
    QTest::newRow("a word stored wrong") << QStringList{"--change-word=9"} << 3 << "1 verify errors: .* \\(device\\)";
    // 40 requests: the identification and the 16 blocks of the as-found
    // read, the write's identification, its 16 blocks, then the first
    // verify blocks (word 9 among them) and silence.
    QTest::newRow("the verify fell silent after a wrong word")
        << QStringList{"--change-word=9", "--hangup-after=40"} << 2
        << "failed: No responce from target Or the target button was released; Found 1 errors verifying data in "
           "target";
}

void TestCliHistory::recordRefusesWritesNotVerified()
{
    QFETCH(QStringList, sim);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    CliFolder folder;
    Unit unit(folder, sim);
    const QString file =
        folder.Write(QStringLiteral("left.DHX"), ProjectFileContent(Changed(DemoImage(), {{VoltMin, u"-5 %"}})));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", file}).Status, status);
    const std::vector<History::Record> records = unit.Records();
    QCOMPARE(int(records.size()), 3);
    QCOMPARE(records[1].Outcome, QStringLiteral("started"));
    QVERIFY2(QRegularExpression(QLatin1Char('^') + outcome + QLatin1Char('$')).match(records[2].Outcome).hasMatch(),
             qPrintable(records[2].Outcome));
    const QString pdf = folder.Path(QStringLiteral("r.pdf"));
    // Neither by default nor when named: exit 1, the outcome told, no file.
    const QList<QPair<QStringList, QString>> refusals = {
        {{"record", "-o", pdf},
         QStringLiteral("Record 3, the latest write on COM4 (%1), is a write that was not verified (%2); it is "
                        "not an as-left record")
             .arg(unit.Sim.Device, records[2].Outcome)},
        {{"record", "--as-left", "3", "-o", pdf},
         QStringLiteral("Record 3 is a write that was not verified (%1)").arg(records[2].Outcome)},
        {{"record", "--as-left", "2", "-o", pdf},
         QStringLiteral("Record 2 is the start of a write whose outcome is record 3: name that record")}};
    for (const auto& [arguments, message] : refusals) {
        const CliRun run = folder.Run(QStringList{"--ini", unit.Ini} + arguments);
        QCOMPARE(run.Status, 1);
        QVERIFY2(run.Err.startsWith("mvq40-cli: " + message.toUtf8()), run.Err);
        QVERIFY(!QFile::exists(pdf));
    }
}

void TestCliHistory::recordOfTheLatestDeviceOnly()
{
    // The programmer unit moved from relay A (COM4) to relay B (COM5):
    // A's write was verified, B's fell silent.
    CliFolder folder;
    const QString relayB = folder.Path(QStringLiteral("relay-b"));
    SimProcess a({QStringLiteral("--load=") + QStringLiteral(MVQ_DEMO_DEVICE)});
    std::optional<SimProcess> b(std::in_place, QStringList{QStringLiteral("--load=") + QStringLiteral(MVQ_DEMO_DEVICE),
                                                           QStringLiteral("--silent-write-from=0x40"),
                                                           QStringLiteral("--link=") + relayB});
    const QString ini = folder.Write(QStringLiteral("mvq40-setup.INI"),
                                     "[Ports]\r\nCOM4=" + a.Device.toUtf8() + "\r\nCOM5=" + relayB.toUtf8() + "\r\n");
    const QString file =
        folder.Write(QStringLiteral("left.DHX"), ProjectFileContent(Changed(DemoImage(), {{VoltMin, u"-5 %"}})));
    QCOMPARE(folder.Run({"--ini", ini, "--port", "COM4", "write", file}).Status, 0);
    QCOMPARE(folder.Run({"--ini", ini, "--port", "COM5", "write", file}).Status, 2);
    // Records: 1-3 on A, 4-6 on B.
    const QString pdf = folder.Path(QStringLiteral("r.pdf"));
    const CliRun latest = folder.Run({"--ini", ini, "record", "-o", pdf});
    QCOMPARE(latest.Status, 1);
    QVERIFY2(latest.Err.startsWith("mvq40-cli: Record 6, the latest write on COM5 (" + relayB.toUtf8() + ")"),
             latest.Err);
    QVERIFY(!QFile::exists(pdf));
    // A's write named: its as-found is A's read, never B's.
    const QJsonObject named = Json(folder.Run({"--ini", ini, "--json", "record", "--as-left", "3", "-o", pdf}).Out);
    QCOMPARE(named.value(QStringLiteral("status")).toInt(), 0);
    QCOMPARE(named.value(QStringLiteral("asFound")).toInt(), 1);
    const CliRun other = folder.Run({"--ini", ini, "record", "--as-left", "3", "--as-found", "4", "-o", pdf});
    QCOMPARE(other.Status, 1);
    QVERIFY2(other.Err.startsWith("mvq40-cli: Record 4 cannot be the as-found of record 3: it was made on " +
                                  relayB.toUtf8() + ", the write on " + a.Device.toUtf8()),
             other.Err);

    // B written again, the button held: its record names the read just
    // before this write, and the write that failed before that read.
    b.reset();
    SimProcess again({QStringLiteral("--load=") + QStringLiteral(MVQ_DEMO_DEVICE), QStringLiteral("--link=") + relayB});
    QCOMPARE(folder.Run({"--ini", ini, "--port", "COM5", "write", file}).Status, 0);
    const QJsonObject retried = Json(folder.Run({"--ini", ini, "--json", "record", "-o", pdf}).Out);
    QCOMPARE(retried.value(QStringLiteral("asLeft")).toInt(), 9);
    QCOMPARE(retried.value(QStringLiteral("asFound")).toInt(), 7);
    const QString text = PdfText(pdf, 2, 2).simplified();
    QVERIFY2(text.contains(QStringLiteral("Before the as-found read, record 6, a write to this device (")) &&
                 text.contains(QStringLiteral("was not verified: failed: No responce from target Or the target "
                                              "button was released. The as-found is what it left.")),
             qPrintable(text));
}

void TestCliHistory::asFoundChoice_data()
{
    QTest::addColumn<int>("asLeft");
    QTest::addColumn<int>("asFound");
    QTest::addColumn<QString>("refusal"); // empty: taken
    // 1 read, 2-4 a write (its read, started, outcome), 5 read, 6 verify,
    // 7-9 a write, 10 a read that failed.
    QTest::newRow("a read just before") << 9 << 5 << QString();
    QTest::newRow("a verify just before") << 9 << 6 << QString();
    QTest::newRow("a write") << 9 << 4 << "it is a write, not a read or a verify";
    QTest::newRow("a write's started record") << 9 << 8 << "it is a write, not a read or a verify";
    QTest::newRow("the write itself") << 9 << 9 << "it is a write, not a read or a verify";
    QTest::newRow("a write came between") << 9 << 1 << "record 3, a write to that device, came between";
    QTest::newRow("made after the write") << 4 << 5 << "it was made after the write";
    QTest::newRow("a read without an image") << 9 << 10 << "it keeps no image (failed: ";
}

void TestCliHistory::asFoundChoice()
{
    QFETCH(int, asLeft);
    QFETCH(int, asFound);
    QFETCH(QString, refusal);
    CliFolder folder;
    Unit unit(folder);
    const QString file =
        folder.Write(QStringLiteral("left.DHX"), ProjectFileContent(Changed(DemoImage(), {{VoltMin, u"-5 %"}})));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "read"}).Status, 0);
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", file}).Status, 0);
    QCOMPARE(folder.Run({"--ini", unit.Ini, "read"}).Status, 0);
    QCOMPARE(folder.Run({"--ini", unit.Ini, "verify", file}).Status, 0);
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", file}).Status, 0);
    QCOMPARE(folder.Run({"--ini", unit.Ini, "--port", folder.Path("none"), "read"}).Status, 2);
    QCOMPARE(int(unit.Records().size()), 10);
    const QString pdf = folder.Path(QStringLiteral("r.pdf"));
    const CliRun run = folder.Run({"--ini", unit.Ini, "--json", "record", "--as-left", QString::number(asLeft),
                                   "--as-found", QString::number(asFound), "-o", pdf});
    const QJsonObject json = Json(run.Out);
    if (refusal.isEmpty()) {
        QCOMPARE(run.Status, 0);
        QCOMPARE(json.value(QStringLiteral("asFound")).toInt(), asFound);
        return;
    }
    QCOMPARE(run.Status, 1);
    QVERIFY2(
        json.value(QStringLiteral("error"))
            .toString()
            .startsWith(QStringLiteral("Record %1 cannot be the as-found of record %2: ").arg(asFound).arg(asLeft) +
                        refusal),
        qPrintable(json.value(QStringLiteral("error")).toString()));
    QVERIFY(!QFile::exists(pdf));
}

void TestCliHistory::swappedImageRefused()
{
    // The image kept replaced by a sound project of other settings: its
    // digest gives it away.
    CliFolder folder;
    Unit unit(folder);
    const QString file =
        folder.Write(QStringLiteral("left.DHX"), ProjectFileContent(Changed(DemoImage(), {{VoltMin, u"-5 %"}})));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", file}).Status, 0);
    const History::Record written = unit.Records().at(2);
    const QString image = unit.History + written.Image;
    const QByteArray other = ProjectFileContent(Changed(DemoImage(), {{VoltMin, u"-15 %"}}));
    QVERIFY(QFile::remove(image));
    folder.Write(image.mid(folder.Path(QString()).size()), other);
    const ProjectLoadOutcome parsed = LoadProjectFile(image, BuiltInCatalogue());
    QVERIFY2(parsed.Status == ProjectLoadStatus::Loaded, qPrintable(parsed.Reason));
    const QByteArray message = "mvq40-cli: " + image.toUtf8() + " is not the image of record 3: its SHA-256 differs";
    const CliRun record = folder.Run({"--ini", unit.Ini, "record", "-o", folder.Path(QStringLiteral("r.pdf"))});
    QCOMPARE(record.Status, 1);
    QVERIFY2(record.Err.startsWith(message), record.Err);
    QVERIFY(!QFile::exists(folder.Path(QStringLiteral("r.pdf"))));
    const CliRun shown = folder.Run({"--ini", unit.Ini, "history", "3"});
    QCOMPARE(shown.Status, 1);
    QVERIFY2(shown.Err.startsWith(message), shown.Err);
}

void TestCliHistory::writeThatNeverFinished()
{
    // Killed while the unit does not answer a block of the write: the
    // started record is all that is left of it.
    CliFolder folder;
    Unit unit(folder, {QStringLiteral("--silent-write-from=0x40")});
    const QString file =
        folder.Write(QStringLiteral("left.DHX"), ProjectFileContent(Changed(DemoImage(), {{VoltMin, u"-5 %"}})));
    QProcess write;
    folder.Start(write, {"--ini", unit.Ini, "write", file});
    QElapsedTimer waited;
    waited.start();
    while (unit.Records().size() < 2 && waited.elapsed() < 10000)
        QTest::qWait(20);
    QCOMPARE(int(unit.Records().size()), 2);
    QTest::qWait(200);
    QCOMPARE(write.state(), QProcess::Running);
    ::kill(pid_t(write.processId()), SIGKILL);
    QVERIFY(write.waitForFinished(10000));
    QCOMPARE(int(unit.Records().size()), 2);

    const QStringList listed = Lines(folder.Run({"--ini", unit.Ini, "history"}).Out);
    QVERIFY2(listed.value(0).startsWith(QStringLiteral("2  ")) &&
                 listed.value(0).contains(QStringLiteral("  write  COM4 (")) &&
                 listed.value(0).contains(QStringLiteral("  did not finish: the device may hold part of it  ")),
             qPrintable(listed.join(u'\n')));
    QVERIFY(Lines(folder.Run({"--ini", unit.Ini, "history", "2"}).Out)
                .contains(QStringLiteral("outcome: did not finish: the device may hold part of it")));
    const CliRun record = folder.Run({"--ini", unit.Ini, "record", "-o", folder.Path(QStringLiteral("r.pdf"))});
    QCOMPARE(record.Status, 1);
    QVERIFY2(record.Err.startsWith("mvq40-cli: Record 2, the latest write on COM4 (" + unit.Sim.Device.toUtf8() +
                                   "), is a write that did not finish: the device may hold part of it"),
             record.Err);
    // The next read through that port tells it; the one after it not.
    const CliRun read = folder.Run({"--ini", unit.Ini, "read"});
    QCOMPARE(read.Status, 0);
    QCOMPARE(Lines(read.Err),
             QStringList{QStringLiteral("mvq40-cli: A write to this device started %1 (%2) did not finish: the "
                                        "device may hold part of it.")
                             .arg(unit.Records()[1].Local, file)});
    QCOMPARE(folder.Run({"--ini", unit.Ini, "read"}).Err, QByteArray());
}

void TestCliHistory::refusedSaveNamesNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a dangling link") << "dangling";
    QTest::newRow("a full device") << "full";
}

void TestCliHistory::refusedSaveNamesNoFile()
{
    QFETCH(QString, kind);
    CliFolder folder;
    Unit unit(folder);
    QString target = folder.Path(QStringLiteral("saved.DHX"));
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0600) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(folder.Path(QStringLiteral("nowhere/x.DHX")), target));
    } else {
        target = MakeFullDevice(folder.Path(QString()).chopped(1), QStringLiteral("full.DHX"));
        if (target.isEmpty())
            QSKIP("cannot make a device node (mknod needs root)");
    }
    const CliRun run = folder.Run({"--ini", unit.Ini, "read", "-o", target});
    QCOMPARE(run.Status, 1);
    const std::vector<History::Record> records = unit.Records();
    QCOMPARE(int(records.size()), 1);
    QCOMPARE(records[0].ProjectFile, QString());
    QVERIFY2(records[0].Outcome.startsWith(QStringLiteral("read; not saved as %1: ").arg(target)),
             qPrintable(records[0].Outcome));
    QCOMPARE(records[0].Sha256, DemoDigest);
}

void TestCliHistory::verifyOnRecord_data()
{
    QTest::addColumn<QString>("device"); // "demo", "blank", "missing"
    QTest::addColumn<int>("lastWord");   // the file's word 127
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outcome"); // its start
    QTest::newRow("the same") << "demo" << -1 << 0 << "verified";
    QTest::newRow("word 0x7F differs") << "demo" << 0x4141 << 3 << "1 verify errors: ";
    QTest::newRow("the device blank") << "blank" << -1 << 4 << "failed: The Target setup data is blank";
    QTest::newRow("the device missing") << "missing" << -1 << 2 << "failed: Can't find ";
}

void TestCliHistory::verifyOnRecord()
{
    QFETCH(QString, device);
    QFETCH(int, lastWord);
    QFETCH(int, status);
    QFETCH(QString, outcome);
    CliFolder folder;
    const QString blank = folder.Write(QStringLiteral("blank.DHX"), ":00000001FF\r\n");
    Unit unit(folder,
              device == QLatin1String("blank") ? QStringList{QStringLiteral("--load=") + blank} : QStringList{});
    ImageWords image = DemoImage();
    if (lastWord >= 0)
        image[127] = uint16_t(lastWord);
    const QString file = folder.Write(QStringLiteral("file.DHX"), ProjectFileContent(image));
    QStringList arguments{"--ini", unit.Ini};
    if (device == QLatin1String("missing"))
        arguments << "--port" << folder.Path(QStringLiteral("none"));
    QCOMPARE(folder.Run(arguments + QStringList{"verify", file}).Status, status);
    const std::vector<History::Record> records = unit.Records();
    QCOMPARE(int(records.size()), 1);
    QCOMPARE(records[0].Operation, QStringLiteral("verify"));
    QCOMPARE(records[0].ProjectFile, file);
    QVERIFY2(records[0].Outcome.startsWith(outcome), qPrintable(records[0].Outcome));
    QCOMPARE(records[0].Image.isEmpty(), device == QLatin1String("missing"));
}

void TestCliHistory::previousRecordKeepsAnImage()
{
    // One device path (a link the unit makes) read, gone, read again with
    // other settings: the read that failed between keeps no image.
    CliFolder folder;
    const QString link = folder.Path(QStringLiteral("unit"));
    const QByteArray ini = "[Ports]\r\nCOM4=" + link.toUtf8() + "\r\n[Setup]\r\nCommPort=COM4\r\n";
    const QString iniPath = folder.Write(QStringLiteral("mvq40-setup.INI"), ini);
    {
        SimProcess first(
            {QStringLiteral("--load=") + QStringLiteral(MVQ_DEMO_DEVICE), QStringLiteral("--link=") + link});
        QCOMPARE(folder.Run({"--ini", iniPath, "read"}).Status, 0);
    }
    QCOMPARE(folder.Run({"--ini", iniPath, "read"}).Status, 2);
    const QString other =
        folder.Write(QStringLiteral("other.DHX"), ProjectFileContent(Changed(DemoImage(), {{VoltMin, u"-5 %"}})));
    SimProcess second({QStringLiteral("--load=") + other, QStringLiteral("--link=") + link});
    QCOMPARE(folder.Run({"--ini", iniPath, "read"}).Status, 0);
    const CliRun shown = folder.Run({"--ini", iniPath, "history", "3"});
    QCOMPARE(shown.Status, 0);
    const QStringList lines = Lines(shown.Out);
    QVERIFY2(lines.last() == QStringLiteral("Master / Voltage / Min. limit: -10 % (record 1) -> -5 % (record 3)"),
             qPrintable(lines.join(u'\n')));
}

void TestCliHistory::recordPages()
{
    CliFolder folder;
    Unit unit(folder);
    const QString file =
        folder.Write(QStringLiteral("left.DHX"), ProjectFileContent(Changed(DemoImage(), {{VoltMin, u"-5 %"}})));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "write", file}).Status, 0);
    // The project file gone, and the record made from another folder.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(folder.Path(QStringLiteral("elsewhere"))));
    folder.Write(QStringLiteral("elsewhere/left.DHX"), ProjectFileContent(DemoImage()));
    const QString pdf = folder.Path(QStringLiteral("record.pdf"));
    QProcess process;
    process.setWorkingDirectory(folder.Path(QStringLiteral("elsewhere")));
    process.start(QStringLiteral(MVQ40_CLI),
                  {QStringLiteral("--ini"), unit.Ini, QStringLiteral("record"), QStringLiteral("--note"),
                   QStringLiteral("checked \u202Eevil\u202C\x1b[2J by"), QStringLiteral("-o"), pdf});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString first = PdfText(pdf, 1, 1);
    QVERIFY2(first.contains(QStringLiteral("File: left.DHX no longer exists")), qPrintable(first));
    const QString second = PdfText(pdf, 2, 2);
    QVERIFY2(second.contains(QStringLiteral("Project file: %1 (no longer there").arg(file)), qPrintable(second));
    QVERIFY2(second.contains(QStringLiteral("checked \\u202Eevil\\u202C\\x1B[2J by")), qPrintable(second));
    // Pages after the first keep its margins: nothing nearer the paper's
    // edge than 10 mm (28.3 pt) but for the printer's own rounding.
    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("2"),
                                              QStringLiteral("-l"), QStringLiteral("2"), pdf, QStringLiteral("-")});
    QVERIFY(boxes.waitForFinished(30000));
    const QString text = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\""));
    double left = 1e9, top = 1e9;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        left = std::min(left, m.captured(1).toDouble());
        top = std::min(top, m.captured(2).toDouble());
    }
    QVERIFY2(left >= 27.5 && left < 40, qPrintable(QString::number(left)));
    QVERIFY2(top >= 27.5 && top < 40, qPrintable(QString::number(top)));

    // The engineer's part is never cut in two by a page's end.
    QCOMPARE(folder.Run({"--ini", unit.Ini, "record", "--by", "A. Engineer", "-o", pdf}).Status, 0);
    QVERIFY(PageOf(pdf, QStringLiteral("Engineer's name: A. Engineer")) > 1);
    QCOMPARE(PageOf(pdf, QStringLiteral("Signature:")), PageOf(pdf, QStringLiteral("Engineer's name: A. Engineer")));

    // Notes longer than a page go on over the next pages, every word kept.
    QStringList words;
    for (int n = 1; n <= 1500; ++n)
        words << QStringLiteral("w%1").arg(n, 4, 10, QLatin1Char('0'));
    QCOMPARE(folder.Run({"--ini", unit.Ini, "record", "--note", words.join(u' '), "-o", pdf}).Status, 0);
    const int pages = PdfPages(pdf);
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    const QStringList painted = PdfText(pdf, 2, pages).split(QRegularExpression(QStringLiteral("\\s+")));
    for (const QString& expected : {words.first(), words[749], words.last()})
        QVERIFY2(painted.contains(expected), qPrintable(expected));
    QCOMPARE(int(painted.filter(QRegularExpression(QStringLiteral("^w\\d{4}$"))).size()), 1500);
}

void TestCliHistory::recordOfAWindowWrite()
{
    // A window's Write with no Read before it: its project file is a name
    // in the window's folder (the INI file's), whatever folder the record
    // is made in, and there is no as-found.
    CliFolder folder;
    Unit unit(folder);
    const ImageWords left = Changed(DemoImage(), {{VoltMin, u"-5 %"}});
    folder.Write(QStringLiteral("0007.DHX"), ProjectFileContent(left));
    History::Log log(unit.History);
    History::Transfer write = History::WriteStartedRecord(left, QStringLiteral("0007.DHX"), log.NewId(), {});
    write.Program = QStringLiteral("mvq40-setup");
    write.Version = QStringLiteral(MVQ_VERSION_TEXT);
    write.Port = QStringLiteral("COM4");
    write.Device = unit.Sim.Device;
    QCOMPARE(log.Append(write).Status, History::AppendStatus::Appended);
    write.Outcome = QStringLiteral("written and verified");
    write.ReadBack = left;
    QCOMPARE(log.Append(write).Status, History::AppendStatus::Appended);
    QVERIFY(QDir().mkpath(folder.Path(QStringLiteral("elsewhere"))));
    const QString pdf = folder.Path(QStringLiteral("record.pdf"));
    QProcess process;
    process.setWorkingDirectory(folder.Path(QStringLiteral("elsewhere")));
    process.start(QStringLiteral(MVQ40_CLI),
                  {QStringLiteral("--ini"), unit.Ini, QStringLiteral("record"), QStringLiteral("-o"), pdf});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString first = PdfText(pdf, 1, 1);
    QVERIFY2(first.contains(QStringLiteral("File: 0007.DHX ")) && !first.contains(QStringLiteral("????")) &&
                 !first.contains(QStringLiteral("no longer exists")),
             qPrintable(first));
    const QString second = PdfText(pdf, 2, 2);
    for (const QString& expected :
         {QStringLiteral("As found: no as-found was read before this write"), QStringLiteral("The settings as left:"),
          QStringLiteral("Project file: 0007.DHX\n")})
        QVERIFY2(second.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + second));
    QVERIFY(
        PdfText(pdf, 2, 2, true).contains(QRegularExpression(QStringLiteral("Master / Voltage / Min. limit\\s+-5 %"))));
}

QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_clihistory.moc"

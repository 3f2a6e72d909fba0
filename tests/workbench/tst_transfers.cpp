// The transfers of both programs without a window: Read judged against the
// saved project of its description, Write with its verify, Verify against a
// file, each with its records and the report the window draws. The unit is
// the line of the session's link inside the process, on the line's own
// clock.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "core/model/SetupImage.h"
#include "history/History.h"
#include "history/TransferRecords.h"
#include "session/Messages.h"
#include "support/SessionBench.h"
#include "workbench/Transfers.h"

// Runs whole transfers between Workbench::Transfers and a simulated unit in the same process, then
// compares the report, the history on the disk and the unit's memory. A Bench ties these together:
// the transfers talk through its session to the unit, and write their records into the bench's own
// folder. Tests choose the unit's behaviour by Zqt52::Options, set its memory directly, and pass
// callbacks that look at the state in the middle of a transfer. What one transfer leaves behind
// matters to the next: a good read becomes the as-found of the write after it, and a started
// record without an end shows up in the next read.
Q_DECLARE_METATYPE(Zqt52::Options)
Q_DECLARE_METATYPE(Session::ReadVerdict)
Q_DECLARE_METATYPE(Workbench::Box)
Q_DECLARE_METATYPE(std::optional<ScreenState>)
Q_DECLARE_METATYPE(Workbench::ReadRecording)
Q_DECLARE_METATYPE(Workbench::BeforeWriteStatus)

using Workbench::Box;
using Workbench::Port;

namespace
{

// The one file name that all saved projects here carry, so a record either names this file or
// none.
const QString ProjectFile = QStringLiteral("0007.DHX");

// A device set up as "Feeder 2": the default settings under that
// description.
ImageWords Feeder()
{
    ImageWords image = DefaultImage();
    // The description is part of the image itself, so it takes part in every comparison of words.
    SetDescription(image, "Feeder 2");
    return image;
}

// Flips the lowest bit of one word, so the result differs in exactly that word whatever it held.
// The image comes by value, and the caller's stays as it was. The word has to be a valid index.
ImageWords Changed(ImageWords image, int word)
{
    image[size_t(word)] ^= 1;
    return image;
}

// A unit on the line, the session on it and the transfers with their
// history in a folder of their own.
struct Bench {
    // A history folder can be passed in by a test that needs a particular one, such as a path that
    // cannot become a folder. Otherwise the history lies in the bench's temporary folder and goes
    // with it.
    explicit Bench(Zqt52::Options options = {}, const QString& historyFolder = {})
        : Unit(std::move(options)), Session(Unit.Link),
          Folder(historyFolder.isEmpty() ? Temporary.path() + QStringLiteral("/history") : historyFolder),
          Transfers(Session, Keeping())
    {
    }
    // Called while the Bench is still being built. The lambdas keep a pointer to the bench, so it
    // has to stay where it is for as long as Transfers lives.
    Workbench::RecordKeeping Keeping()
    {
        Workbench::RecordKeeping keeping;
        // The return type has to be spelled out: without it the lambda would return a copy of the
        // log instead of a reference to the bench's own.
        keeping.Log = [this]() -> History::Log& {
            // Made at the first record and used for all later ones.
            if (!Log)
                Log = std::make_unique<History::Log>(Folder);
            return *Log;
        };
        keeping.Program = QStringLiteral("workbench-test");
        keeping.Version = QStringLiteral("1");
        // Collects what the transfers tell about their records, in order, for the test of a
        // history that cannot be kept.
        keeping.Told = [this](const History::AppendOutcome& kept) { Told << kept; };
        return keeping;
    }
    // The first part is the name that the records show, the second the device that is opened.
    const Port Com3{QStringLiteral("COM3"), InProcessUnit::Device()};
    // The records kept so far, oldest first.
    std::vector<History::Record> Records() const
    {
        // Reads the files anew at each call, so a callback can use it to see what is on the disk
        // at that very moment. Before anything has been kept it gives an empty list.
        const History::ReadOutcome read = History::ReadRecords(Folder);
        return read.All;
    }

    // The order of these members matters, as they are built from top to bottom: Folder needs the
    // path of Temporary, Session needs the link of Unit, and Transfers needs the session and the
    // members its lambdas use. They are destroyed the other way round, so Transfers goes before
    // all that it refers to.
    QTemporaryDir Temporary;
    InProcessUnit Unit;
    Session::DeviceSession Session;
    QString Folder;
    std::unique_ptr<History::Log> Log;
    QList<History::AppendOutcome> Told;
    Workbench::Transfers Transfers;
};

// A Read's inputs: the settings found out of range or not, the saved
// project under the description, when there is one.
Workbench::ReadInputs Inputs(bool settingsInvalid, std::optional<ImageWords> saved, QStringList* asked = nullptr)
{
    Workbench::ReadInputs inputs;
    // Stands in for the window's check of the settings: the answer is fixed beforehand and does
    // not depend on the words read.
    inputs.Taken = [settingsInvalid](const Session::ReadResult&) { return settingsInvalid; };
    inputs.SavedProjectOf = [saved, asked](const QString& description) -> std::optional<Workbench::SavedProject> {
        // Notes each question, so a test can check how often and with which description the
        // project was looked up. The list belongs to the caller and has to outlive the read.
        if (asked)
            *asked << description;
        // The answer does not depend on the description asked for, so a row can pair any device
        // with any saved project.
        if (!saved)
            return std::nullopt;
        return Workbench::SavedProject{*saved, ProjectFile};
    };
    return inputs;
}

Workbench::WriteInputs WriteOf(const ImageWords& image)
{
    return {image, ProjectFile, {BuiltInCatalogue(), false}};
}

} // namespace

// The class has no fields: each test builds a Bench of its own, so no history, unit or as-found
// passes from one test or row to another.
class TransfersTest : public QObject
{
    Q_OBJECT

  private slots:
    void readVerdicts_data();
    void readVerdicts();
    void readRecordings_data();
    void readRecordings();
    void failedReadIsNoAsFound();
    void readTellsUnfinishedWrite();
    void writeOutcomes_data();
    void writeOutcomes();
    void writeJournalledBeforeCallersPrepare();
    void writeNamesAsFoundOfSameDevice();
    void historyNotKeptIsTold();
    void verifyCountsWrongWords_data();
    void verifyCountsWrongWords();
    void readBeforeWrite_data();
    void readBeforeWrite();
    void readBeforeWriteThatFailed();
};

void TransfersTest::readVerdicts_data()
{
    // QTest stores a column's values by their metatype, which is why the types of this table are
    // declared with Q_DECLARE_METATYPE at the top.
    QTest::addColumn<ImageWords>("device");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<std::optional<ImageWords>>("saved");
    QTest::addColumn<Session::ReadVerdict>("verdict");
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("projectLine");
    QTest::addColumn<std::optional<ScreenState>>("screen");
    QTest::addColumn<std::optional<ScreenState>>("afterBox");
    QTest::addColumn<bool>("leaves");
    QTest::addColumn<QString>("recordFile");

    using V = Session::ReadVerdict;
    namespace T = Workbench::ReadTexts;
    // These constants have the exact type of their columns. QTest checks the type of each value
    // streamed into a row, and a bare ScreenState would not match a column of std::optional.
    const std::optional<ScreenState> none;
    const std::optional<ScreenState> view = ScreenState::ViewProject;
    const std::optional<ScreenState> fresh = ScreenState::NewProject;
    const std::optional<ImageWords> same = Feeder();
    // Differs from the device in word 40 alone: one bit is enough for the verdict Different.
    const std::optional<ImageWords> other = Changed(Feeder(), 40);
    const QString holds = QStringLiteral("The device holds the saved project 0007.DHX.");
    const QString left = QStringLiteral("The device does not hold the saved project 0007.DHX of its description.");
    const QString unknown = QStringLiteral("No saved project has the description \"Feeder 2\".");

    // The saved project equals the device, so the window shows that project, nothing changes after
    // the box, and the record names the file.
    QTest::newRow("same") << Feeder() << false << same << V::Same << Box::Info << T::Read << holds << view << none
                          << false << ProjectFile;
    // The project the window had is left, and the record names no file, because the device does
    // not hold the saved one.
    QTest::newRow("different") << Feeder() << false << other << V::Different << Box::Error << T::Different << left
                               << fresh << fresh << true << QString();
    // With no project to compare, the read is still a success with an Info box, and the window
    // gets a new project.
    QTest::newRow("unknown") << Feeder() << false << std::optional<ImageWords>() << V::Unknown << Box::Info << T::Read
                             << unknown << fresh << none << false << QString();
    // Out of range: the saved project is kept while the box is open, then
    // the window holds a new project.
    QTest::newRow("invalid, saved project") << Feeder() << true << same << V::Invalid << Box::Error << T::OutOfRange
                                            << holds << view << fresh << false << ProjectFile;
    // Both findings come together here, and one text tells both. The verdict stays Invalid:
    // settings out of range come before the comparison with the project.
    QTest::newRow("invalid, other project") << Feeder() << true << other << V::Invalid << Box::Error
                                            << T::OutOfRangeAndOther << left << fresh << fresh << true << QString();
    QTest::newRow("invalid, no project") << Feeder() << true << std::optional<ImageWords>() << V::Invalid << Box::Error
                                         << T::OutOfRange << unknown << fresh << fresh << false << QString();
    // An erased device: nothing to say of the projects, and no record names
    // one even when the saved project is erased too.
    ImageWords erased{};
    erased.fill(0xFFFF);
    QTest::newRow("blank") << erased << false << std::optional<ImageWords>() << V::Blank << Box::Error << T::Blank
                           << QString() << fresh << none << false << QString();
    QTest::newRow("blank, saved blank") << erased << false << std::optional<ImageWords>(erased) << V::Blank
                                        << Box::Error << T::Blank << QString() << view << none << false << QString();
}

void TransfersTest::readVerdicts()
{
    QFETCH(ImageWords, device);
    QFETCH(bool, invalid);
    QFETCH(std::optional<ImageWords>, saved);
    QFETCH(Session::ReadVerdict, verdict);
    QFETCH(Box, box);
    QFETCH(QString, text);
    QFETCH(QString, projectLine);
    QFETCH(std::optional<ScreenState>, screen);
    QFETCH(std::optional<ScreenState>, afterBox);
    QFETCH(bool, leaves);
    QFETCH(QString, recordFile);

    Bench bench;
    // Put straight into the unit's memory, so the history is still empty and the read's record
    // will be the only one.
    bench.Unit.Line.Engine.Memory = device;
    QStringList asked;
    const Workbench::ReadReport report = bench.Transfers.Read(bench.Com3, Inputs(invalid, saved, &asked), {});
    QVERIFY(report.Judged);
    QCOMPARE(report.Read.words, device);
    QCOMPARE(report.Findings.verdict, verdict);
    QCOMPARE(report.Shown, box);
    QCOMPARE(report.Text, text);
    QCOMPARE(report.Screen, screen);
    QCOMPARE(report.ScreenAfterBox, afterBox);
    QCOMPARE(report.LeavesProject, leaves);
    const bool blank = verdict == Session::ReadVerdict::Blank;
    QCOMPARE(report.Restore, blank);
    // The window marks the settings of every judged read but a blank one.
    QCOMPARE(report.Marks, !blank);
    // The project is looked up exactly once, with the description the report shows, and on a blank
    // device too.
    QCOMPARE(asked, QStringList{report.Description});

    // The details after the marks: the projects' line, then the record's.
    const std::vector<History::Record> records = bench.Records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].Operation, QStringLiteral("read"));
    QCOMPARE(records[0].Outcome, QStringLiteral("read"));
    // Empty unless the device holds the saved project word for word, and empty for a blank device
    // even then.
    QCOMPARE(records[0].ProjectFile, recordFile);
    QCOMPARE(records[0].Port, QStringLiteral("COM3"));
    const QString note = History::RecordNote(report.Kept);
    QVERIFY(note.startsWith(QStringLiteral("The record of this read is in ")));
    // Without a projects' line, as on a blank device, the record's note stands alone, with no
    // empty lines before it.
    QCOMPARE(report.Details, projectLine.isEmpty() ? note : projectLine + QStringLiteral("\n\n") + note);
}

void TransfersTest::readRecordings_data()
{
    QTest::addColumn<Workbench::ReadRecording>("recording");
    // The word from which the unit stops answering reads, with -1 for a unit that answers to the
    // end. With 64 the first eight blocks of eight words come through and the ninth does not.
    QTest::addColumn<int>("silentFrom");
    // How many records there are when the caller's finishing runs, when
    // the read is taken (the port closed), and at the end.
    QTest::addColumn<int>("atFinishing");
    QTest::addColumn<int>("atTaken");
    QTest::addColumn<int>("atEnd");
    // True where the report hands the finished transfer to the caller instead of keeping it.
    QTest::addColumn<bool>("unkept");
    using R = Workbench::ReadRecording;
    // The three good reads differ only in when the record appears: after Taken has given its
    // answer, between finishing and Taken, or not at all until the caller keeps it.
    QTest::newRow("after verdict") << R::AfterVerdict << -1 << 0 << 0 << 1 << false;
    QTest::newRow("in final pause") << R::InFinalPause << -1 << 0 << 1 << 1 << false;
    QTest::newRow("by caller") << R::ByCaller << -1 << 0 << 0 << 0 << true;
    // A read that failed is kept once it is over, whoever keeps a
    // complete one.
    QTest::newRow("in final pause, failed") << R::InFinalPause << 64 << -1 << 0 << 1 << false;
    QTest::newRow("by caller, failed") << R::ByCaller << 64 << -1 << 0 << 1 << false;
}

void TransfersTest::readRecordings()
{
    QFETCH(Workbench::ReadRecording, recording);
    QFETCH(int, silentFrom);
    QFETCH(int, atFinishing);
    QFETCH(int, atTaken);
    QFETCH(int, atEnd);
    QFETCH(bool, unkept);
    Zqt52::Options options;
    options.SilentReadFrom = silentFrom;
    Bench bench(options);
    bench.Unit.Line.Engine.Memory = Feeder();
    // Both start at -1 to tell a callback that never ran from one that ran and found no records.
    // The rows of failed reads expect exactly this -1 for finishing.
    int finishing = -1;
    int taken = -1;
    Session::Callbacks callbacks;
    callbacks.finishing = [&](const Session::ReadResult&) { finishing = int(bench.Records().size()); };
    Workbench::ReadInputs inputs = Inputs(false, std::nullopt);
    inputs.Recording = recording;
    // Replaces the answer made by Inputs() with one that also counts the records at this moment.
    // It runs for a failed read as well, so taken is 0 there and not -1.
    inputs.Taken = [&](const Session::ReadResult&) {
        taken = int(bench.Records().size());
        return false;
    };
    const Workbench::ReadReport report = bench.Transfers.Read(bench.Com3, inputs, callbacks);
    QCOMPARE(finishing, atFinishing);
    QCOMPARE(taken, atTaken);
    QCOMPARE(int(bench.Records().size()), atEnd);
    // Set only for a complete read that the caller is to keep. After a failed one the record has
    // been written already, and a second one must not follow.
    QCOMPARE(report.Unkept.has_value(), unkept);
    if (unkept) {
        // The caller completes it and keeps it.
        History::Transfer transfer = *report.Unkept;
        // This is what the caller's keeping is for: it can fill in the project file before the
        // record is written.
        transfer.ProjectFile = ProjectFile;
        bench.Transfers.Keep(transfer, bench.Com3);
        QCOMPARE(bench.Records().back().ProjectFile, ProjectFile);
        QCOMPARE(bench.Records().back().Outcome, QStringLiteral("read"));
    }
}

void TransfersTest::failedReadIsNoAsFound()
{
    Bench bench;
    bench.Unit.Line.Engine.Memory = Feeder();
    // This good read alone would be the as-found of the next write, which is what the failed read
    // below has to undo.
    QVERIFY(bench.Transfers.Read(bench.Com3, Inputs(false, std::nullopt), {}).Judged);

    // The next read falls silent at its ninth block: its box is the
    // session's, at its moment, and the report shows nothing more.
    bench.Unit.Line.Engine = Zqt52::Unit([] {
        Zqt52::Options options;
        options.SilentReadFrom = 64;
        return options;
    }());
    // The new engine starts with its own memory, so the image has to be put in again.
    bench.Unit.Line.Engine.Memory = Feeder();
    Seen seen;
    bool taken = false;
    Workbench::ReadInputs inputs = Inputs(false, std::nullopt);
    inputs.Taken = [&taken](const Session::ReadResult&) {
        taken = true;
        return false;
    };
    const Workbench::ReadReport failed = bench.Transfers.Read(bench.Com3, inputs, seen.Callbacks());
    // Taken is called even though the read failed, so a caller cannot conclude from the call alone
    // that the words are complete.
    QVERIFY(taken);
    QVERIFY(!failed.Judged);
    // The callbacks have already shown the failure. A box in the report as well would tell the
    // user the same thing twice.
    QCOMPARE(failed.Shown, Box::None);
    QVERIFY(!failed.Screen);
    QCOMPARE(seen.Failures, QStringList{Session::Messages::NoResponseNotPressed});
    const std::vector<History::Record> records = bench.Records();
    QCOMPARE(records.size(), size_t(2));
    // The failed read is on record too, with the same message that the user saw.
    QCOMPARE(records[1].Outcome, History::FailedOutcome(Session::Messages::NoResponseNotPressed));

    // A write after it has no as-found: the read that failed came between.
    bench.Unit.Line.Engine = Zqt52::Unit();
    // The fresh engine has default options, so this write succeeds, and an empty AsFound can only
    // come from the failed read in between.
    const Workbench::WriteReport written = bench.Transfers.Write(bench.Com3, WriteOf(Feeder()), {});
    QCOMPARE(written.Shown, Box::Info);
    QCOMPARE(written.Kept.Written.AsFound, QString());
}

void TransfersTest::readTellsUnfinishedWrite()
{
    // A write that began (its started record) and never ended.
    Bench bench;
    // Kept by hand instead of by a write, so that the history holds a beginning without an end,
    // under the same port as the read below.
    bench.Transfers.Keep(History::WriteStartedRecord(Feeder(), ProjectFile, bench.Transfers.NewId(), {}), bench.Com3);
    bench.Unit.Line.Engine.Memory = Feeder();
    const Workbench::ReadReport report = bench.Transfers.Read(bench.Com3, Inputs(false, Feeder()), {});
    const QString unfinished = History::UnfinishedWriteNoteFor(report.Kept);
    QVERIFY(!unfinished.isEmpty());
    // The unfinished write stands between the projects' line and the record's note, each set apart
    // by an empty line.
    QCOMPARE(report.Details, QStringLiteral("The device holds the saved project 0007.DHX.\n\n") + unfinished +
                                 QStringLiteral("\n\n") + History::RecordNote(report.Kept));
}

void TransfersTest::writeOutcomes_data()
{
    QTest::addColumn<Zqt52::Options>("options");
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("connectFailed");
    QTest::addColumn<bool>("marks");
    QTest::addColumn<int>("verifiedWords");
    QTest::addColumn<QString>("outcome");

    // Three rows share this reason or its form: the records tell a failed write by the message of
    // its failure.
    const QString noAnswer = History::FailedOutcome(Session::Messages::NoResponseNotPressed);
    QTest::newRow("verified") << Zqt52::Options{} << Box::Info << Workbench::WrittenText << false << true
                              << int(ImageSize) << QStringLiteral("written and verified");
    Zqt52::Options changed;
    // Words 40 and 41 read back differently from what was written, which makes 2 errors. The
    // verify does not stop at the first: it still covers all ImageSize words.
    changed.ChangedWords = {{40, std::nullopt}, {41, std::nullopt}};
    QTest::newRow("verify errors") << changed << Box::Error << Session::Messages::VerifyErrors(2) << false << true
                                   << int(ImageSize) << QStringLiteral("2 verify errors");
    // No answer at the first block written: the box came at its moment;
    // no word was read back.
    Zqt52::Options silent;
    silent.SilentWriteFrom = 0;
    QTest::newRow("silent write") << silent << Box::None << QString() << false << true << 0 << noAnswer;
    // The port vanishes in the write pass: the unit hangs up after its
    // identification and four blocks.
    Zqt52::Options vanished;
    vanished.HangUpAfter = 5;
    // Only the beginning of the outcome is given, as the test compares with startsWith. The
    // failure's own words after it are left open.
    QTest::newRow("vanished port") << vanished << Box::None << QString() << false << true << 0
                                   << QStringLiteral("failed: ");
    Zqt52::Options never;
    // The unit never answers, so the connect fails. Nothing has been written, and the settings get
    // no marks.
    never.ButtonAfterMs = -1;
    QTest::newRow("no unit") << never << Box::None << QString() << true << false << 0 << noAnswer;
    Zqt52::Options newer;
    // The connect itself succeeds and the version is refused afterwards, so ConnectFailed stays
    // false although no write begins.
    newer.Version = 2;
    QTest::newRow("version not supported") << newer << Box::None << QString() << false << false << 0
                                           << History::FailedOutcome(Session::Messages::VersionNotSupported);
}

void TransfersTest::writeOutcomes()
{
    QFETCH(Zqt52::Options, options);
    QFETCH(Box, box);
    QFETCH(QString, text);
    QFETCH(bool, connectFailed);
    QFETCH(bool, marks);
    QFETCH(int, verifiedWords);
    QFETCH(QString, outcome);

    Bench bench(options);
    const Workbench::WriteReport report = bench.Transfers.Write(bench.Com3, WriteOf(Feeder()), {});
    QCOMPARE(report.Shown, box);
    QCOMPARE(report.Text, text);
    QCOMPARE(report.ConnectFailed, connectFailed);
    QCOMPARE(report.Marks, marks);
    // Counts the words read back, not those sent, so it stays 0 when the line breaks in the write
    // pass.
    QCOMPARE(report.Written.verifiedWords, verifiedWords);
    // A record that was kept is not told in the box.
    QCOMPARE(report.Details, QString());

    // The outcome's record, with the started one before it when the write
    // began; both with the write's id.
    const std::vector<History::Record> records = bench.Records();
    QVERIFY(!records.empty());
    QVERIFY2(records.back().Outcome.startsWith(outcome), qPrintable(records.back().Outcome));
    QCOMPARE(records.back().Id, report.Kept.Written.Id);
    // A write counts as begun once the unit is connected and its version accepted. Only then is a
    // started record kept.
    const bool began = !connectFailed && report.Written.failure != Session::Failure::VersionNotSupported;
    // A write that began leaves two records, the started one and the outcome. One that never began
    // leaves the outcome alone.
    QCOMPARE(records.size(), size_t(began ? 2 : 1));
    // The common id is what ties an outcome to its start. A started record without such a partner
    // reads as a write that never ended.
    if (began)
        QCOMPARE(records.front().Id, records.back().Id);
}

void TransfersTest::writeJournalledBeforeCallersPrepare()
{
    Bench bench;
    std::vector<History::Record> before;
    Session::Callbacks callbacks;
    // Takes its copy of the history from the disk while the write is still under way, before the
    // caller's own preparation is done.
    callbacks.prepare = [&] { before = bench.Records(); };
    const Workbench::WriteReport report = bench.Transfers.Write(bench.Com3, WriteOf(Feeder()), callbacks);
    QCOMPARE(report.Shown, Box::Info);
    QCOMPARE(before.size(), size_t(1));
    // The start is on the disk before the write is over, so a program that dies in the middle
    // still leaves a trace of it.
    QCOMPARE(before[0].Outcome, QLatin1String(History::StartedOutcome));
    QCOMPARE(bench.Unit.Line.Engine.Memory, Feeder());
}

void TransfersTest::writeNamesAsFoundOfSameDevice()
{
    Bench bench;
    bench.Unit.Line.Engine.Memory = Feeder();
    // This read gets the id that the first write below has to name as the state it found.
    const Workbench::ReadReport read = bench.Transfers.Read(bench.Com3, Inputs(false, Feeder()), {});
    const Workbench::WriteReport first = bench.Transfers.Write(bench.Com3, WriteOf(Feeder()), {});
    // Checked on its own, because two empty ids would make the next comparison pass without
    // meaning anything.
    QVERIFY(!read.Kept.Written.Id.isEmpty());
    QCOMPARE(first.Kept.Written.AsFound, read.Kept.Written.Id);
    // Taken once: the write came between.
    const Workbench::WriteReport second = bench.Transfers.Write(bench.Com3, WriteOf(Feeder()), {});
    // The first write used the as-found up. After it the device no longer holds what was read, so
    // naming that read again would be false.
    QCOMPARE(second.Kept.Written.AsFound, QString());
    // A read of another device is no as-found of this one.
    bench.Transfers.SetAsFound(QStringLiteral("/dev/ttyS9"), read.Kept.Written.Id);
    const Workbench::WriteReport third = bench.Transfers.Write(bench.Com3, WriteOf(Feeder()), {});
    // The id is a real one, but it was set for another device path, and the write on COM3 must not
    // take it over.
    QCOMPARE(third.Kept.Written.AsFound, QString());
}

void TransfersTest::historyNotKeptIsTold()
{
    // The history's folder is taken by a file: no record can be kept; the
    // write goes on, and its box tells it.
    QTemporaryDir dir;
    // An empty file with the name of the history folder: as long as it is there, no folder can be
    // made under that name.
    const QString taken = dir.path() + QStringLiteral("/history");
    QFile file(taken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Bench bench({}, taken);
    const Workbench::WriteReport report = bench.Transfers.Write(bench.Com3, WriteOf(Feeder()), {});
    QCOMPARE(report.Shown, Box::Info);
    // Keeping records is secondary to the transfer: the device has the new settings although
    // neither record could be written.
    QCOMPARE(bench.Unit.Line.Engine.Memory, Feeder());
    QVERIFY(report.Kept.Status != History::AppendStatus::Appended);
    // After a good record the box says nothing of it. Only the refusal brings this text into the
    // details.
    QCOMPARE(report.Details, History::RecordNote(report.Kept));
    QVERIFY(report.Details.startsWith(QStringLiteral("No record of this write was kept: ")));
    // Told after each record refused, the first refusal marked as such.
    QCOMPARE(bench.Told.size(), 2);
    // The mark lets a window tell the user once and stay quiet about the refusals that follow.
    // Here the started record is refused first and the outcome's record second.
    QVERIFY(bench.Told[0].FirstFailure);
    QVERIFY(!bench.Told[1].FirstFailure);
}

void TransfersTest::verifyCountsWrongWords_data()
{
    QTest::addColumn<ImageWords>("device");
    QTest::addColumn<bool>("compared");
    QTest::addColumn<int>("wrong");
    QTest::addColumn<QString>("outcome");
    ImageWords erased{};
    erased.fill(0xFFFF);
    QTest::newRow("same") << Feeder() << true << 0 << QStringLiteral("verified");
    // One wrong word gives the singular "error"; the table of the writes has the plural for two.
    QTest::newRow("one word") << Changed(Feeder(), 40) << true << 1 << QStringLiteral("1 verify error");
    // A blank device is not compared at all, so there is no count of wrong words, and the outcome
    // is a failure with the text that the caller passed to Verify.
    QTest::newRow("blank") << erased << false << 0 << History::FailedOutcome(QStringLiteral("blank"));
}

void TransfersTest::verifyCountsWrongWords()
{
    QFETCH(ImageWords, device);
    QFETCH(bool, compared);
    QFETCH(int, wrong);
    QFETCH(QString, outcome);
    Bench bench;
    bench.Unit.Line.Engine.Memory = device;
    const Workbench::VerifyReport report = bench.Transfers.Verify(
        bench.Com3, Feeder(), ProjectFile, {BuiltInCatalogue(), false}, QStringLiteral("blank"), {});
    // Compared and Blank exclude each other in these rows, and WrongWords is looked at only after
    // a comparison.
    QCOMPARE(report.Compared, compared);
    QCOMPARE(report.Blank, !compared);
    if (compared)
        QCOMPARE(report.WrongWords, wrong);
    const std::vector<History::Record> records = bench.Records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].Operation, QStringLiteral("verify"));
    QVERIFY2(records[0].Outcome.startsWith(outcome), qPrintable(records[0].Outcome));
}

// The main function and the moc code need only the class's declaration, so the remaining slots can
// be defined further down in the same file.
QTEST_GUILESS_MAIN(TransfersTest)
#include "tst_transfers.moc"

namespace
{

Workbench::BeforeWriteInputs BeforeWriteOf(const ImageWords& image, std::optional<ImageWords> saved)
{
    // Both branches of the choice need one common type, and a SavedProject and std::nullopt have
    // none, so the first is wrapped in an optional by name. The last text is the one that appears
    // in brackets behind the new value in the change lines.
    return {image,
            saved ? std::optional<Workbench::SavedProject>(Workbench::SavedProject{*saved, ProjectFile}) : std::nullopt,
            {BuiltInCatalogue(), false},
            QStringLiteral("project 0007.DHX")};
}

// Works on its own copy, so Feeder() under another description can be written as one expression.
ImageWords Described(ImageWords image, const char* description)
{
    SetDescription(image, description);
    return image;
}

} // namespace

void TransfersTest::readBeforeWrite_data()
{
    QTest::addColumn<ImageWords>("device");
    QTest::addColumn<std::optional<ImageWords>>("saved");
    QTest::addColumn<ImageWords>("image");
    QTest::addColumn<Workbench::BeforeWriteStatus>("status");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("changes");
    // The project file the read's record names: the device holds it.
    QTest::addColumn<QString>("recordFile");

    using S = Workbench::BeforeWriteStatus;
    const std::optional<ImageWords> none;
    ImageWords held = Feeder();
    // Word 18 is the hold time of relay 2. The value 200 reads as "2 Sec." in the change lines,
    // against the default's "5 Sec.".
    held[18] = 200;
    const QString hold = QStringLiteral("Relay 2 / Timer / Hold: ");
    ImageWords erased{};
    erased.fill(0xFFFF);

    // The rule behind the rows: the write goes ahead when the device is blank, holds the saved
    // project, or already holds the image. In the other rows settings would be lost that no
    // project shows to be saved, and the user is asked.
    QTest::newRow("blank: nothing to lose") << erased << std::optional<ImageWords>(Feeder()) << Feeder() << S::Write
                                            << QString() << QStringList() << QString();
    // The changes are listed even when there is nothing to ask. Each line leads from the device's
    // value to the one to be written, here from 5 Sec. to 2 Sec.
    QTest::newRow("the saved project, changed in the window")
        << Feeder() << std::optional<ImageWords>(Feeder()) << held << S::Write << QStringLiteral("Feeder 2")
        << QStringList{hold + QStringLiteral("5 Sec. (device) -> 2 Sec. (project 0007.DHX)")} << ProjectFile;
    // There is no saved project, but writing the same image loses nothing, so the change list is
    // empty and no question is needed.
    QTest::newRow("the image itself, no saved project")
        << held << none << held << S::Write << QStringLiteral("Feeder 2") << QStringList() << QString();
    // A saved project under the description is not enough: its hold time is 5 Sec. and the
    // device's is 2 Sec., so the device's setting would be lost.
    QTest::newRow("other settings than the saved project")
        << held << std::optional<ImageWords>(Feeder()) << Feeder() << S::Ask << QStringLiteral("Feeder 2")
        << QStringList{hold + QStringLiteral("2 Sec. (device) -> 5 Sec. (project 0007.DHX)")} << QString();
    QTest::newRow("settings no project holds")
        << held << none << Feeder() << S::Ask << QStringLiteral("Feeder 2")
        << QStringList{hold + QStringLiteral("2 Sec. (device) -> 5 Sec. (project 0007.DHX)")} << QString();
    // The description is compared like any other setting and has a change line of its own, with
    // both texts in quotes.
    QTest::newRow("another description")
        << Described(Feeder(), "Plant B") << std::optional<ImageWords>(Feeder()) << Feeder() << S::Ask
        << QStringLiteral("Plant B")
        << QStringList{QStringLiteral("Master / Desciption: \"Plant B\" (device) -> \"Feeder 2\" (project 0007.DHX)")}
        << QString();
}

void TransfersTest::readBeforeWrite()
{
    QFETCH(ImageWords, device);
    QFETCH(std::optional<ImageWords>, saved);
    QFETCH(ImageWords, image);
    QFETCH(Workbench::BeforeWriteStatus, status);
    QFETCH(QString, description);
    QFETCH(QStringList, changes);
    QFETCH(QString, recordFile);

    Bench bench;
    bench.Unit.Line.Engine.Memory = device;
    Seen seen;
    const Workbench::BeforeWriteOutcome found =
        bench.Transfers.ReadBeforeWrite(bench.Com3, BeforeWriteOf(image, saved), seen.Callbacks());
    QCOMPARE(found.Status, status);
    QCOMPARE(found.Description, description);
    QCOMPARE(found.ChangeLines, changes);
    // There is one line of text for each change, so the two lists have the same length.
    QCOMPARE(int(found.Changes.size()), int(changes.size()));
    QVERIFY(seen.Failures.isEmpty());
    // Nothing is written by the read.
    QVERIFY(bench.Unit.Line.Engine.Memory == device);

    // The read is on record as a Read's is, and is the as-found of the
    // write that follows it.
    const std::vector<History::Record> records = bench.Records();
    QCOMPARE(records.size(), size_t(1));
    QCOMPARE(records[0].Operation, QStringLiteral("read"));
    QCOMPARE(records[0].Outcome, QStringLiteral("read"));
    QCOMPARE(records[0].ProjectFile, recordFile);
    // The outcome carries the id of the very record on the disk, so the caller can refer to the
    // read later.
    QCOMPARE(records[0].Id, found.Found.Kept.Written.Id);
    QVERIFY(!records[0].Id.isEmpty());
    // Written in the rows with Ask too: the status is advice to the caller, and Transfers does not
    // hold the write back because of it.
    const Workbench::WriteReport written = bench.Transfers.Write(bench.Com3, WriteOf(image), {});
    QCOMPARE(written.Shown, Box::Info);
    // The read before the write counts as the as-found just as a Read by the user does, with no
    // call to SetAsFound.
    QCOMPARE(written.Kept.Written.AsFound, records[0].Id);
    QVERIFY(bench.Unit.Line.Engine.Memory == image);
}

void TransfersTest::readBeforeWriteThatFailed()
{
    // The read falls silent at its ninth block: nothing to decide on.
    Zqt52::Options options;
    // Eight blocks of eight words are answered, so the read fails with part of the image already
    // there.
    options.SilentReadFrom = 64;
    Bench bench(options);
    bench.Unit.Line.Engine.Memory = Feeder();
    Seen seen;
    const Workbench::BeforeWriteOutcome found = bench.Transfers.ReadBeforeWrite(
        bench.Com3, BeforeWriteOf(Described(Feeder(), "Feeder 3"), Feeder()), seen.Callbacks());
    // ReadFailed is a status of its own, so a caller cannot take a broken read for a blank device
    // and write over it.
    QCOMPARE(found.Status, Workbench::BeforeWriteStatus::ReadFailed);
    QCOMPARE(found.Reason, Session::Messages::NoResponseNotPressed);
    // Its box is the failure's, shown at its moment as a Read's.
    QCOMPARE(seen.Failures, QStringList{Session::Messages::NoResponseNotPressed});
    // The image has another description than the device, so a comparison would have found a
    // change. The empty list shows that none was made with an incomplete read.
    QVERIFY(found.ChangeLines.isEmpty());
    const std::vector<History::Record> records = bench.Records();
    QCOMPARE(records.size(), size_t(1));
    // The failed read is kept in the history like any other, with the message as its outcome.
    QCOMPARE(records[0].Outcome, History::FailedOutcome(Session::Messages::NoResponseNotPressed));

    // No port at all: the connect's failure.
    Bench gone;
    // A second collector, so the failure counted below is that of the connect alone.
    Seen told;
    const Workbench::BeforeWriteOutcome none =
        gone.Transfers.ReadBeforeWrite({QStringLiteral("COM9"), gone.Temporary.path() + QStringLiteral("/none")},
                                       BeforeWriteOf(Feeder(), Feeder()), told.Callbacks());
    QCOMPARE(none.Status, Workbench::BeforeWriteStatus::ReadFailed);
    QVERIFY(!none.Reason.isEmpty());
    // Told exactly once, by the callback. The outcome repeats the reason for the caller but brings
    // no second box.
    QCOMPARE(told.Failures.size(), 1);
}

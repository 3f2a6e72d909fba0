// The file layer of the Windows build (io/*_win.cpp), run under Wine: safe
// saves, reads of regular files only, wide-character paths, the program
// folder and free space, the history's append, lock, cut back, stale
// temporaries and chunked reads, the folder lock of import and set, the
// port names and the trace's file.
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <windows.h>

#include "history/History.h"
#include "history/LogFile.h"
#include "history/LogReader.h"
#include "io/FilePaths.h"
#include "io/FolderLock.h"
#include "io/ProgramFolder.h"
#include "io/SafeFile.h"
#include "session/PortNames.h"
#include "session/TraceFile.h"

// Runs the Windows file layer against real files, folders, a pipe and locks, and checks the
// outcomes mostly by looking at the disk again. QTest calls init() before each test function and
// each of its data rows, so each starts in an empty folder of its own, whose path is kept in
// Folder. The history tests work on two levels: History::Log for whole appends, and below it the
// calls that open, lock, cut back and close a log by its handle. Two tests add a second thread
// that contends for a lock, and these depend on when each side takes and lets go of it.
class WindowsFilesTest : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void replaceKeepsNoTemporary_data();
    void replaceKeepsNoTemporary();
    void createNewNeverReplaces();
    void notRegularRefused_data();
    void notRegularRefused();
    void readBounded();
    void fileStateSeesRewrite();
    void freeSpaceAndAccess();
    void programFolder();
    void historyAppends();
    void historyWaitsForTheLock();
    void historyCutBack();
    void historyRemovesStaleTemporaries();
    void historyReadsInChunks();
    void folderLockHoldsOthersOff();
    void namesAndPorts();

  private:
    // Ends in a slash, so the tests join a name to it by plain concatenation.
    QString Folder;
    // Owns the folder on the disk. When init() puts a new one here, the destructor of the old one
    // removes the folder of the test before.
    std::unique_ptr<QTemporaryDir> Dir;
};

namespace
{

// A named pipe of the test's own, its server end open while it lives.
class OwnPipe
{
  public:
    // Path keeps the forward slashes that the file functions are handed, and only the call below
    // gets the backslashes that a pipe's name needs.
    explicit OwnPipe(const QString& name) : Path(QStringLiteral("//./pipe/") + name)
    {
        // The pointer from utf16() belongs to the temporary QString, which lives until the end of
        // the full expression and so outlasts the call. PIPE_NOWAIT keeps the server end from
        // blocking.
        Handle = ::CreateNamedPipeW(reinterpret_cast<const wchar_t*>(QString(Path).replace('/', '\\').utf16()),
                                    PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT, 4, 512, 512, 0, nullptr);
    }
    // A pipe that could not be created leaves INVALID_HANDLE_VALUE, which must not be closed.
    ~OwnPipe()
    {
        if (Handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(Handle);
    }
    const QString Path;
    HANDLE Handle = INVALID_HANDLE_VALUE;
};

} // namespace

void WindowsFilesTest::init()
{
    // Letters beyond ASCII and beyond the code page in the folder's name.
    Dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/S\u00fcd-\u0141\u00f3d\u017a-XXXXXX"));
    // A failure here makes QTest skip the test function, so no test runs with a stale Folder.
    QVERIFY(Dir->isValid());
    Folder = Dir->path() + QLatin1Char('/');
}

void WindowsFilesTest::replaceKeepsNoTemporary_data()
{
    // The name is a column so that the listing at the end of the test can be compared with it,
    // letters beyond the code page included.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existed");
    QTest::newRow("new file") << QStringLiteral("0001.DHX") << false;
    QTest::newRow("over an old one") << QStringLiteral("0001.DHX") << true;
    QTest::newRow("non-ASCII name") << QStringLiteral("Feeder S\u00fcd \u0141\u00f3d\u017a.DHX") << true;
}

// The old content has 36 bytes and the new one 3. A save that wrote over the old file without
// cutting it would leave 33 bytes behind, and both the size and the bytes read would show it. A
// folder listing that fails counts as empty here, which differs from the one expected name and so
// fails the test too.
void WindowsFilesTest::replaceKeepsNoTemporary()
{
    QFETCH(QString, name);
    QFETCH(bool, existed);
    const QString path = Folder + name;
    if (existed)
        QCOMPARE(WriteWholeFile(path, "old content, longer than the new one").Status, FileWriteStatus::Written);
    const FileWriteOutcome written = WriteWholeFile(path, "new");
    QCOMPARE(written.Status, FileWriteStatus::Written);
    QVERIFY(written.Info.Regular);
    QCOMPARE(written.Info.Size, 3);
    const FileReadOutcome read = ReadRegularFile(path, 1000);
    QCOMPARE(read.Status, FileReadStatus::Read);
    QCOMPARE(read.Bytes, QByteArray("new"));
    // The temporary file is gone: the folder holds the file alone.
    QCOMPARE(FolderEntries(Folder).value_or(QStringList()), QStringList{name});
}

// The second save must be refused as Exists with the first content untouched. The count of one
// entry shows that the refused save left no temporary file either.
void WindowsFilesTest::createNewNeverReplaces()
{
    const QString path = Folder + QStringLiteral("0002.DHX");
    QCOMPARE(WriteWholeFile(path, "first", WriteMode::CreateNew).Status, FileWriteStatus::Written);
    QCOMPARE(WriteWholeFile(path, "second", WriteMode::CreateNew).Status, FileWriteStatus::Exists);
    QCOMPARE(ReadRegularFile(path, 100).Bytes, QByteArray("first"));
    QCOMPARE(FolderEntries(Folder).value_or(QStringList()).size(), 1);
}

void WindowsFilesTest::notRegularRefused_data()
{
    QTest::addColumn<QString>("kind");
    // The kind is more than a label: the test also looks for this very word in the reason of the
    // refusal.
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("pipe") << QStringLiteral("pipe");
}

void WindowsFilesTest::notRegularRefused()
{
    QFETCH(QString, kind);
    // Declared outside the branch so that the server end stays open until the test is over. Closed
    // earlier, the pipe's name would be gone and the calls below would meet a missing path
    // instead.
    std::unique_ptr<OwnPipe> pipe;
    QString path;
    if (kind == QLatin1String("folder")) {
        path = Folder + QStringLiteral("sub");
        QVERIFY(
            ::CreateDirectoryW(reinterpret_cast<const wchar_t*>(QString(path).replace('/', '\\').utf16()), nullptr));
    } else {
        // The process number keeps two runs at the same time from sharing a pipe name.
        pipe = std::make_unique<OwnPipe>(QStringLiteral("mvq40-test-%1").arg(::GetCurrentProcessId()));
        QVERIFY(pipe->Handle != INVALID_HANDLE_VALUE);
        path = pipe->Path;
    }
    const FileWriteOutcome written = WriteWholeFile(path, "data");
    QCOMPARE(written.Status, FileWriteStatus::Failed);
    QVERIFY(written.NotRegular);
    QVERIFY(written.OldKept);
    QVERIFY2(written.Reason.contains(kind), qPrintable(written.Reason));
    // WriteRefusal gives the reason without a write being tried, and it must be word for word the
    // one the write gave.
    QCOMPARE(WriteRefusal(path), written.Reason);
    QCOMPARE(ReadRegularFile(path, 100).Status, FileReadStatus::NotRegular);
    const Session::TraceFileOutcome trace = Session::OpenTraceFile(path);
    QCOMPARE(trace.Status, Session::TraceOpenStatus::NotRegular);
    // An outcome other than an opened file carries no file object, only a reason to show.
    QCOMPARE(trace.File, nullptr);
    QVERIFY(!trace.Reason.isEmpty());
}

// The limit is inclusive. For a file of 5000 bytes a limit of 4999 gives TooLarge, and a limit of
// 5000 gives all of it. A missing file has a status of its own, so a caller can tell it from one
// that is too large.
void WindowsFilesTest::readBounded()
{
    const QString path = Folder + QStringLiteral("big.DHX");
    QCOMPARE(WriteWholeFile(path, QByteArray(5000, 'x')).Status, FileWriteStatus::Written);
    QCOMPARE(ReadRegularFile(path, 4999).Status, FileReadStatus::TooLarge);
    QCOMPARE(ReadRegularFile(path, 5000).Bytes.size(), 5000);
    QCOMPARE(ReadRegularFile(Folder + QStringLiteral("none.DHX"), 10).Status, FileReadStatus::Missing);
}

void WindowsFilesTest::fileStateSeesRewrite()
{
    const QString path = Folder + QStringLiteral("state.DHX");
    QCOMPARE(WriteWholeFile(path, "one").Status, FileWriteStatus::Written);
    const PathInfo first = InfoOf(path);
    // An Inode of 0 would leave nothing to tell one file from another by, so a real one is
    // required before states are compared.
    QVERIFY(first.Exists && first.Regular && first.Inode != 0);
    QVERIFY(SameFileState(first, InfoOf(path)));
    bool seenInList = false;
    // The state from a folder listing must equal the one asked by path, or a caller that mixes the
    // two would see changes where there are none. The visitor returns true to go on to the next
    // entry.
    QVERIFY(VisitFolderEntries(Folder, [&](const QByteArray& name, const PathInfo& info) {
        seenInList = PathFromBytes(name) == QLatin1String("state.DHX") && SameFileState(info, first);
        return true;
    }));
    QVERIFY(seenInList);
    // A save puts another file under the name.
    QCOMPARE(WriteWholeFile(path, "two").Status, FileWriteStatus::Written);
    // Both contents are 3 bytes long, so the size cannot give the rewrite away. The difference has
    // to come from the rest of the state.
    QVERIFY(!SameFileState(first, InfoOf(path)));
}

// A missing folder gives -1, which keeps it apart from a full volume with 0 bytes free. In the
// listing a failure turns into the entry "?", so that it cannot pass for the empty folder
// expected.
void WindowsFilesTest::freeSpaceAndAccess()
{
    QVERIFY(FreeBytes(Folder) > 0);
    QCOMPARE(FreeBytes(Folder + QStringLiteral("missing/")), -1);
    QVERIFY(MayWriteIn(Folder));
    QVERIFY(!MayWriteIn(Folder + QStringLiteral("missing/")));
    // The look leaves nothing behind.
    QCOMPARE(FolderEntries(Folder).value_or(QStringList{QStringLiteral("?")}), QStringList());
}

void WindowsFilesTest::programFolder()
{
    const QString executable = ExecutablePath();
    QVERIFY2(executable.endsWith(QLatin1String("/tst_windowsfiles.exe")), qPrintable(executable));
    QVERIFY(!executable.contains(QLatin1Char('\\')));
    // Only the ending changes, from .exe to .INI, and neither file has to exist: the folder is
    // still empty here.
    QCOMPARE(IniPathOf(Folder + QStringLiteral("mvq40-setup.exe")), Folder + QStringLiteral("mvq40-setup.INI"));

    const QString user = UserDataFolder();
    QVERIFY2(user.endsWith(QLatin1String("/AppData/Local/mvq40-setup/")), qPrintable(user));
    // Without an INI file beside the executable: the user's folder.
    const QString program = Folder + QStringLiteral("mvq40-setup.exe");
    // This choice has to come before the INI file is written below, because the file's presence
    // alone turns the same call to the portable answer.
    ProgramFolder chosen = ChooseProgramFolder(program, user);
    QVERIFY(!chosen.Portable);
    QCOMPARE(chosen.IniPath, user + QStringLiteral("mvq40-setup.INI"));
    // With one, even empty: a portable copy.
    QCOMPARE(WriteWholeFile(Folder + QStringLiteral("mvq40-setup.INI"), "").Status, FileWriteStatus::Written);
    chosen = ChooseProgramFolder(program, user);
    QVERIFY(chosen.Portable);
    QCOMPARE(chosen.Directory, Folder);

    // None of a, b and c exists yet, so one call has to make the whole chain.
    const FolderMakeOutcome made = MakeFolder(Folder + QStringLiteral("a/b/c/"));
    QVERIFY2(made.Status == FolderMakeStatus::Made, qPrintable(made.Reason));
    QVERIFY(InfoOf(Folder + QStringLiteral("a/b/c")).Folder);
}

void WindowsFilesTest::historyAppends()
{
    // Nothing in this test makes the history folder: it has to come into being with the log's own
    // work.
    History::Log log(Folder + QStringLiteral("history/"), QString());
    History::Transfer transfer;
    transfer.Program = QStringLiteral("mvq40-cli");
    transfer.Operation = QStringLiteral("read");
    transfer.Outcome = QStringLiteral("read");
    transfer.Description = QStringLiteral("Feeder S\u00fcd");
    ImageWords image;
    image.fill(0xFFFF);
    transfer.Image = image;
    // The same transfer twice must give two records, each with an image file that exists.
    for (int i = 0; i < 2; ++i) {
        const History::AppendOutcome kept = log.Append(transfer);
        QCOMPARE(kept.Status, History::AppendStatus::Appended);
        QVERIFY(InfoOf(kept.ImagePath).Regular);
    }
    const History::ReadOutcome read = History::ReadRecords(Folder + QStringLiteral("history/"));
    QVERIFY(read.Read);
    QCOMPARE(read.All.size(), size_t(2));
    // Records come back oldest first, so index 1 is the second append. Its non-ASCII description
    // must survive the way to the file and back.
    QCOMPARE(read.All[1].Description, transfer.Description);
    QCOMPARE(read.Skipped, 0);
}

namespace
{

// The least a transfer needs in these tests: no image and no description.
History::Transfer ReadTransfer()
{
    History::Transfer transfer;
    transfer.Program = QStringLiteral("mvq40-cli");
    transfer.Operation = QStringLiteral("read");
    transfer.Outcome = QStringLiteral("read");
    return transfer;
}

} // namespace

void WindowsFilesTest::historyWaitsForTheLock()
{
    // Another program's append holds the log locked (here another handle
    // of this one: the lock is the handle's); the append waits for it and
    // numbers its record after the one written meanwhile.
    const QString folder = Folder + QStringLiteral("history/");
    // The first append makes the log and takes number 1, so the other side has an existing file to
    // open and lock.
    History::Log log(folder, QString());
    QCOMPARE(log.Append(ReadTransfer()).Status, History::AppendStatus::Appended);
    const History::FolderOpenOutcome opened = History::OpenFolder(folder);
    QVERIFY2(opened.Status == History::FolderOpenStatus::Opened, qPrintable(opened.Reason));
    const History::FileHandle dir = opened.Folder;
    const History::LogOpenOutcome otherOpened =
        History::OpenLogToAppend(dir, folder + QLatin1String(History::LogFileName));
    QVERIFY2(otherOpened.Status == History::LogOpenStatus::Opened, qPrintable(otherOpened.Reason));
    const History::FileHandle other = otherOpened.Log;
    std::atomic<bool> locked{false};
    // Set after locked, so once the main thread sees tried as true, locked already holds its final
    // value.
    std::atomic<bool> tried{false};
    // The other append writes its record only after a while: an append
    // that did not wait for it would take its number.
    std::thread holder([&] {
        // Held until the lambda returns, so the sleep and the write below both happen under the
        // lock.
        const History::AppendLock lock(other);
        locked = lock.Locked;
        tried = true;
        if (lock.Locked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            History::Record record;
            // The line goes in by AppendBytes, which is given finished bytes, so the number is set
            // by hand to the one that follows record 1.
            record.Number = 2;
            record.Outcome = QStringLiteral("read");
            History::AppendBytes(other, History::RecordLine(record) + '\n');
        }
    });
    // Without this wait the append below could get to the lock first, and there would be nothing
    // to wait for.
    while (!tried)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!locked) {
        // QFAIL returns from the function, and destroying a thread that was not joined ends the
        // whole program.
        holder.join();
        QFAIL("the log could not be locked");
    }
    QElapsedTimer waited;
    waited.start();
    const History::AppendOutcome third = log.Append(ReadTransfer());
    holder.join();
    QVERIFY2(third.Status == History::AppendStatus::Appended, qPrintable(third.Reason));
    // The holder sleeps for 400 ms, but the timer starts a little after the lock was taken. Half
    // of that leaves room for slow scheduling and still rules out an append that did not wait.
    QVERIFY(waited.elapsed() >= 200);
    QCOMPARE(third.Written.Number, 3);
    QVERIFY(History::CloseLog(other).Status == History::LogCloseStatus::Closed);
    History::CloseFolder(dir);
    const History::ReadOutcome read = History::ReadRecords(folder);
    QCOMPARE(read.All.size(), size_t(3));
    QCOMPARE(read.All[2].Number, 3);
}

void WindowsFilesTest::historyCutBack()
{
    // The append-only handle cannot move the end itself: the cut back
    // leaves exactly the length it was given, and appends go on there.
    const QString folder = Folder + QStringLiteral("history/");
    const History::FolderOpenOutcome opened = History::OpenFolder(folder);
    QVERIFY2(opened.Status == History::FolderOpenStatus::Opened, qPrintable(opened.Reason));
    const History::FileHandle dir = opened.Folder;
    const QString logPath = folder + QLatin1String(History::LogFileName);
    const History::LogOpenOutcome logOpened = History::OpenLogToAppend(dir, logPath);
    QVERIFY2(logOpened.Status == History::LogOpenStatus::Opened, qPrintable(logOpened.Reason));
    const History::FileHandle log = logOpened.Log;
    QVERIFY(History::AppendBytes(log, "first\n").Status == History::BytesAppendStatus::Appended);
    QVERIFY(History::AppendBytes(log, "half a li").Status == History::BytesAppendStatus::Appended);
    // "first\n" has 6 bytes and "half a li" has 9, which makes 15. Cutting back to 6 removes the
    // unfinished line and keeps the whole one.
    QCOMPARE(History::LogSize(log).Size, 15);
    History::CutBack(log, 6);
    QCOMPARE(History::LogSize(log).Size, 6);
    QVERIFY(History::AppendBytes(log, "second\n").Status == History::BytesAppendStatus::Appended);
    QVERIFY(History::SyncLog(log).Status == History::LogSyncStatus::Synced);
    QVERIFY(History::CloseLog(log).Status == History::LogCloseStatus::Closed);
    History::CloseFolder(dir);
    // The second line stands right behind byte 6. Had the handle kept its old end at 15, there
    // would be a gap between the two lines.
    QCOMPARE(ReadRegularFile(logPath, 100).Bytes, QByteArray("first\nsecond\n"));
}

void WindowsFilesTest::historyRemovesStaleTemporaries()
{
    // A killed program's temporary image file goes at the next append; one
    // of a program that is there (this one) stays.
    const QString folder = Folder + QStringLiteral("history/");
    QCOMPARE(MakeFolder(folder).Status, FolderMakeStatus::Made);
    // The field after the time is a process number, here one so high that no running program is
    // expected to have it.
    const QString gone = folder + QStringLiteral("20270105T031500Z-2147483600-1.DHX.Ab12Cd");
    const QString mine = folder + QStringLiteral("20270105T031500Z-%1-1.DHX.Ab12Cd").arg(::GetCurrentProcessId());
    // Ends like a temporary image file but has no time and process number in front, so the
    // clean-up must leave it alone.
    const QString other = folder + QStringLiteral("notes-1.DHX.Ab12Cd");
    for (const QString& path : {gone, mine, other})
        QCOMPARE(WriteWholeFile(path, "x").Status, FileWriteStatus::Written);
    History::Log log(folder, QString());
    QCOMPARE(log.Append(ReadTransfer()).Status, History::AppendStatus::Appended);
    QVERIFY(!InfoOf(gone).Exists);
    QVERIFY(InfoOf(mine).Exists);
    QVERIFY(InfoOf(other).Exists);
}

void WindowsFilesTest::historyReadsInChunks()
{
    // A log of many chunks, read from its end and by halving.
    const QString folder = Folder + QStringLiteral("history/");
    QCOMPARE(MakeFolder(folder).Status, FolderMakeStatus::Made);
    QByteArray content;
    History::Record record;
    record.Outcome = QStringLiteral("read");
    // Letters of two bytes each in UTF-8, so characters and bytes do not count the same.
    record.Description = QString(60, QChar(u'\u00fc'));
    for (int number = 1; number <= 3000; ++number) {
        record.Number = number;
        content += History::RecordLine(record) + '\n';
    }
    // Makes sure that the log spans more than four blocks of 64 KiB, 262144 bytes, which 3000
    // records reach at about 88 bytes a line.
    QVERIFY(content.size() > 4 * 64 * 1024);
    QCOMPARE(WriteWholeFile(folder + QLatin1String(History::LogFileName), content).Status, FileWriteStatus::Written);
    History::LogReader log(folder);
    QVERIFY2(log.Open(), qPrintable(log.Reason()));
    QCOMPARE(log.Newest(), 3000);
    const std::optional<History::Record> found = log.Find(1234);
    QVERIFY(found);
    QCOMPARE(found->Number, 1234);
    QCOMPARE(found->Description, record.Description);
    std::vector<int> newest;
    // The visitor returns false once it has three records, and Backward still reports success:
    // stopping early is no error.
    QVERIFY(log.Backward([&](const History::Record& r) {
        newest.push_back(r.Number);
        return newest.size() < 3;
    }));
    QCOMPARE(newest, (std::vector<int>{3000, 2999, 2998}));
    // A line cut by the edge of a chunk and not joined again would be counted here.
    QCOMPARE(log.Skipped(), 0);
}

void WindowsFilesTest::folderLockHoldsOthersOff()
{
    // A second lock of the same folder (under another spelling of its
    // name) waits until the first is let go.
    std::atomic<bool> second{false};
    std::thread other;
    {
        // The inner block ends the first lock's life, and only then can the other thread go on.
        const FolderLock first(Folder);
        other = std::thread([&] {
            // Windows ignores case in file names, so the upper-case path is the same folder and
            // must lead to the same lock.
            const FolderLock lock(Folder.toUpper());
            second = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QVERIFY(!second);
    }
    // Returns only when the other thread has had the lock, so a first lock that was never let go
    // would hang here.
    other.join();
    QVERIFY(second);
}

void WindowsFilesTest::namesAndPorts()
{
    // A bare [Ports] name is a device of its own on Windows, not one under
    // a folder; a name's length counts UTF-16 units against the volume's
    // limit.
    QCOMPARE(Session::DevicePathFrom(QStringLiteral("COM12"), Folder), QStringLiteral("COM12"));
    // A name that is already a full device path comes back unchanged.
    QCOMPARE(Session::DevicePathFrom(QStringLiteral("\\\\.\\COM12"), Folder), QStringLiteral("\\\\.\\COM12"));
    // Seven UTF-16 units, though the same name takes 8 bytes in UTF-8.
    QCOMPARE(NameLength(QStringLiteral("S\u00fcd.DHX")), 7);
    QVERIFY(NameLimit(Folder) >= 255);
    QCOMPARE(ResolvedPath(Folder + QStringLiteral("none")), QString());
    // The resolved path has no slash at its end, hence the chopped character. Both sides are
    // lowered because the volume may spell the name in another case.
    QCOMPARE(ResolvedPath(Folder).toLower(), QString(Folder).chopped(1).toLower());
}

QTEST_GUILESS_MAIN(WindowsFilesTest)
#include "tst_windowsfiles.moc"

// The transfer history on Windows: the same records as on Linux, in the
// same files; the folder is made with CreateDirectoryW and refused when it
// is a link (a reparse point), and each record is appended by one write of
// a handle opened for appending only (FILE_APPEND_DATA), so that two
// programs appending at once never mix their lines, then flushed to the
// disk (FlushFileBuffers).
#include "history/History.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoreApplication>

#include <cerrno>
#include <cstdlib>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "core/text/Cp1252.h"
#include "io/FilePaths.h"
#include "io/ProgramFolder.h"
#include "io/ProjectFile.h"
#include "io/SafeFile.h"
#include "io/WindowsFiles.h"

// windows.h makes LoadImage a macro of its own.
#undef LoadImage

namespace History
{
namespace
{

// The keys, in the order of Record.
constexpr const char* Keys[] = {"local",       "utc",     "user",   "host",        "program",   "version",
                                "port",        "device",  "byId",   "unitVersion", "operation", "projectFile",
                                "description", "outcome", "sha256", "image"};

// QJsonDocument holds only an array or an object at its top, so a single value goes in as an array
// of one: 5 becomes [5], and mid() takes off the first and last byte to leave 5. The compact form
// adds no spaces or line ends, and a line end inside a string comes out escaped, which keeps a
// record on one line.
QByteArray JsonValue(const QJsonValue& value)
{
    // A one-element array, compact, without its brackets: the value as
    // JSON, escaped as QJsonDocument escapes it.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QString TimeWithOffset(const QDateTime& local)
{
    // The sign is taken from the offset in seconds and the digits from its absolute value. An
    // offset of -12600 gives 210 minutes and "-03:30"; one of -1800 gives "-00:30", where the hour
    // alone would have lost the minus.
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString UserName()
{
    wchar_t name[256];
    DWORD length = DWORD(std::size(name));
    // GetUserNameW counts the closing null in the length it returns, hence the - 1. A length of 1
    // is an empty name and falls through to the environment variable, as a failed call does.
    if (::GetUserNameW(name, &length) && length > 1)
        return QString::fromWCharArray(name, qsizetype(length - 1));
    return qEnvironmentVariable("USERNAME");
}

QString HostName()
{
    wchar_t name[256];
    DWORD length = DWORD(std::size(name));
    if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &length))
        return {};
    // On success GetComputerNameExW leaves the closing null out of the length, unlike GetUserNameW
    // above, so nothing is taken off here.
    return QString::fromWCharArray(name, qsizetype(length));
}

// The history folder: made when missing, refused when the name stands for
// a link or anything but a folder. Windows has no folder descriptors: true
// when the folder is there to write into.
bool OpenFolder(const QString& folder, QString* reason)
{
    QString path = folder;
    // The folder comes with a trailing "/" from Log. The loop keeps at least one character, so "/"
    // itself never becomes an empty path.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const std::wstring native = NativePath(path);
    // An existing entry is no failure yet: the same error comes back for a file of that name, so
    // the attributes below decide. CreateDirectoryW makes the last level only; the parent folder
    // has to exist.
    if (!::CreateDirectoryW(native.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        *reason =
            QStringLiteral("cannot make the folder %1: %2").arg(DisplayPath(path), WindowsReason(::GetLastError()));
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *reason =
            QStringLiteral("cannot reach the folder %1: %2").arg(DisplayPath(path), WindowsReason(::GetLastError()));
        return false;
    }
    // Tested before the directory bit, because a link to a folder carries both attributes and
    // would pass as a folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        *reason = QStringLiteral("%1 is a symbolic link, not a folder of its own").arg(DisplayPath(path));
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *reason = QStringLiteral("%1 is not a folder").arg(DisplayPath(path));
        return false;
    }
    return true;
}

// Appends the whole line (with its "\n") in one write; a line after a
// broken end starts one of its own.
bool AppendLine(const QString& logPath, QByteArray line, QString* reason)
{
    const std::wstring native = NativePath(logPath);
    // Attributes that cannot be read are let through, since before the first record the log does
    // not exist and OPEN_ALWAYS makes it below.
    if (const DWORD attributes = ::GetFileAttributesW(native.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        *reason = QStringLiteral("%1: it is a link, not a regular file; only a regular file is written")
                      .arg(DisplayPath(logPath));
        return false;
    }
    // With FILE_APPEND_DATA and no FILE_WRITE_DATA the system puts each write at the current end
    // of the file, wherever the handle's position is. FILE_READ_DATA is there only to look at the
    // last byte, and SYNCHRONIZE for waiting on the synchronous handle. The sharing flags let
    // other programs read and append meanwhile.
    const HANDLE file = ::CreateFileW(native.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = QStringLiteral("cannot open %1: %2").arg(DisplayPath(logPath), WindowsReason(::GetLastError()));
        return false;
    }
    // Made only once the handle is known to be valid; it closes the handle on every return below.
    const HandleCloser closer(file);
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        *reason = QStringLiteral("%1: %2").arg(DisplayPath(logPath), NotRegularReason(0020000));
        return false;
    }
    LARGE_INTEGER size{};
    // Starting as '\n' means that an empty file, or one whose last byte cannot be read, gets no
    // extra line end.
    char last = '\n';
    if (::GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        OVERLAPPED at{};
        // The 64-bit position of the last byte is split in two halves. For a size of 4294967297
        // the position is 4294967296, so Offset is 0 and OffsetHigh is 1.
        at.Offset = DWORD(uint64_t(size.QuadPart - 1) & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(uint64_t(size.QuadPart - 1) >> 32);
        DWORD got = 0;
        // A last byte other than '\n' is the rest of a record cut short. The '\n' put in front
        // closes that rest as a line of its own, which ReadRecords skips and counts; without it
        // the new record would be joined to the rest and lost too.
        if (::ReadFile(file, &last, 1, &got, &at) && got == 1 && last != '\n')
            line.prepend('\n');
    }
    line.append('\n');
    DWORD written = 0;
    // Line end, record and any leading '\n' go out in one call, as separate calls could let
    // another program's record in between. A short count is a failure even when the call succeeds;
    // if no error code is set then, a full disk is reported.
    if (!::WriteFile(file, line.constData(), DWORD(line.size()), &written, nullptr) || written != DWORD(line.size())) {
        const DWORD error = ::GetLastError();
        *reason = QStringLiteral("cannot write %1: %2")
                      .arg(DisplayPath(logPath), WindowsReason(error ? error : ERROR_DISK_FULL));
        return false;
    }
    if (!::FlushFileBuffers(file)) {
        *reason = QStringLiteral("cannot write %1 to the disk: %2")
                      .arg(DisplayPath(logPath), WindowsReason(::GetLastError()));
        return false;
    }
    return true;
}

QString OperationNoun(const QString& operation)
{
    return operation.isEmpty() ? QStringLiteral("transfer") : operation;
}

} // namespace

// Line ends become single spaces, and blank lines vanish: "Port busy\r\n\r\n  Try again " gives
// "failed: Port busy Try again". An empty message leaves just "failed: ".
QString FailedOutcome(const QString& message)
{
    QStringList lines = QString(message).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    QStringList kept;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            kept << line.trimmed();
    return QStringLiteral("failed: ") + kept.join(u' ');
}

// The count is the caller's and is not derived from the list, so the two may differ. The joined
// settings are filled in last, so a "%1" inside a setting's text is not taken for a place to fill.
QString VerifyErrorsOutcome(int errors, const std::vector<SettingDifference>& wrong)
{
    QStringList lines;
    for (const SettingDifference& difference : wrong)
        lines << QString::fromStdU16String(DifferenceLine(difference, u"written", u"device"));
    return QStringLiteral("%1 verify errors: %2").arg(errors).arg(lines.join(QStringLiteral("; ")));
}

QString WriteOutcome(bool completed, bool verified, int verifyErrors, const std::vector<SettingDifference>& wrong,
                     const QString& message)
{
    // Errors count as verify errors only when the transfer was completed; a transfer that broke
    // off with errors already counted is told by its message instead. Completed with 0 errors but
    // not verified also ends as failed.
    if (completed && verifyErrors > 0)
        return VerifyErrorsOutcome(verifyErrors, wrong);
    if (verified)
        return QStringLiteral("written and verified");
    return FailedOutcome(message);
}

// Shifting and masking fix the byte order whatever the machine's: 0x1234 gives 34 12. The digests
// in existing logs rest on this order, so changing it would make LoadImage refuse the images kept
// so far.
QByteArray ImageBytes(const ImageWords& image)
{
    QByteArray bytes;
    bytes.reserve(2 * ImageSize);
    for (uint16_t word : image) {
        bytes.append(char(word & 0xFF));
        bytes.append(char(word >> 8));
    }
    return bytes;
}

// toHex gives lower-case digits, and LoadImage compares the digest as text, so the case must stay
// as it is.
QString Sha256Of(const ImageWords& image)
{
    return QString::fromLatin1(QCryptographicHash::hash(ImageBytes(image), QCryptographicHash::Sha256).toHex());
}

QString FolderForIni(const QString& iniPath)
{
    // No INI file known (or one without a folder): no history folder.
    const qsizetype slash = iniPath.lastIndexOf(u'/');
    // "C:/App/unit.ini" gives "C:/App/history/", while "unit.ini" gives an empty string, which Log
    // turns into "/" and Append refuses.
    if (slash < 0)
        return {};
    return iniPath.left(slash + 1) + QLatin1String(FolderName) + u'/';
}

QByteArray RecordLine(const Record& record)
{
    // Values and Keys are paired by position alone. A new field needs its place in both, and in
    // the table of ReadRecords as well.
    const QJsonValue values[] = {record.Local,       record.Utc,         record.User,      record.Host,
                                 record.Program,     record.Version,     record.Port,      record.Device,
                                 record.ById,        record.UnitVersion, record.Operation, record.ProjectFile,
                                 record.Description, record.Outcome,     record.Sha256,    record.Image};
    // This catches a missing entry but not two entries swapped, which would file values under the
    // wrong keys.
    static_assert(std::size(values) == std::size(Keys));
    QByteArray line = "{";
    for (size_t at = 0; at < std::size(Keys); ++at) {
        if (at > 0)
            line += ',';
        // The object is put together by hand because QJsonObject sorts its keys, and the log keeps
        // them in the order of Keys.
        line += JsonValue(QString::fromLatin1(Keys[at])) + ':' + JsonValue(values[at]);
    }
    return line + '}';
}

// Windows names a serial port by its COM number only: there is no stable
// name of the adapter to record beside it.
QString ByIdNameOf(const QString&, const QString&)
{
    return {};
}

Log::Log(QString folder, QString byIdFolder) : Directory(std::move(folder)), ById(std::move(byIdFolder))
{
    // An empty folder becomes "/", the mark by which Append knows that there is no history folder.
    if (!Directory.endsWith(u'/'))
        Directory += u'/';
}

void Log::Prepare(const QString& device)
{
    // The raw device path is kept as the key: Append uses these values only for a transfer on the
    // same path and looks them up afresh for another. The conversion to local time below is done
    // for its side effect alone, its result being dropped.
    Known = Prepared{device, UserName(), HostName(), ByIdNameOf(device, ById)};
    (void)QDateTime::currentDateTimeUtc().toLocalTime();
}

AppendOutcome Log::Append(const Transfer& transfer)
{
    AppendOutcome outcome;
    Record& record = outcome.Written;
    // One instant serves the local time, the UTC time and the image's file name, so the three
    // agree even when the append crosses a second.
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    record.Local = TimeWithOffset(utc.toLocalTime());
    record.Utc = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
    const bool prepared = Known && Known->Device == transfer.Device;
    record.User = prepared ? Known->User : UserName();
    record.Host = prepared ? Known->Host : HostName();
    record.Program = transfer.Program;
    record.Version = transfer.Version;
    record.Port = transfer.Port;
    record.Device = DisplayPath(transfer.Device);
    record.ById = DisplayPath(prepared ? Known->ById : ByIdNameOf(transfer.Device, ById));
    record.UnitVersion = transfer.UnitVersion;
    record.Operation = transfer.Operation;
    record.ProjectFile = transfer.ProjectFile;
    record.Description = transfer.Description;
    // A description given by the caller wins; the one in the image is decoded only when none was
    // given. With neither, it stays empty.
    if (record.Description.isEmpty() && transfer.Image)
        record.Description = QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(*transfer.Image)));
    record.Outcome = transfer.Outcome;
    outcome.LogPath = Directory + QLatin1String(LogFileName);

    // Failed belongs to the Log and is never reset here, so FirstFailure is true once in the life
    // of a Log, even if appends succeed in between. The outcome is returned with whatever the
    // record held by then.
    const auto fail = [&](const QString& reason) {
        outcome.Status = AppendStatus::Failed;
        outcome.Reason = reason;
        outcome.FirstFailure = !Failed;
        Failed = true;
        return outcome;
    };
    if (Directory == QLatin1String("/"))
        return fail(QStringLiteral("the program folder is not known"));
    QString reason;
    if (!OpenFolder(Directory, &reason))
        return fail(reason);
    if (transfer.Image) {
        // The digest and the image name must be in the record before RecordLine is called below.
        record.Sha256 = Sha256Of(*transfer.Image);
        IntelHex::MemorySink sink;
        IntelHex::WriteImage(*transfer.Image, sink);
        const QByteArray content = QByteArray::fromStdString(sink.Text);
        const QString stem = utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + u'-' +
                             QString::number(QCoreApplication::applicationPid()) + u'-';
        // CreateNew and the loop keep an existing image from being replaced: any status but
        // Written or Failed tries the next number. Images counts on across calls, so two transfers
        // in one second get different names, such as 20261225T171645Z-4120-1.DHX and
        // 20261225T171645Z-4120-2.DHX. A failed write ends the append before any line is written.
        for (;;) {
            record.Image = stem + QString::number(++Images) + QStringLiteral(".DHX");
            outcome.ImagePath = Directory + record.Image;
            const FileWriteOutcome file = WriteWholeFile(outcome.ImagePath, content, WriteMode::CreateNew);
            if (file.Status == FileWriteStatus::Written)
                break;
            if (file.Status == FileWriteStatus::Failed)
                return fail(QStringLiteral("cannot write %1: %2").arg(DisplayPath(outcome.ImagePath), file.Reason));
        }
    }
    // The line comes after the image, so that a program stopped between the two leaves an unnamed
    // image rather than a record that names a missing file.
    const bool appended = AppendLine(outcome.LogPath, RecordLine(record), &reason);
    if (!appended) {
        // The image alone would be a file no record names.
        if (!outcome.ImagePath.isEmpty())
            ::DeleteFileW(NativePath(outcome.ImagePath).c_str());
        return fail(reason);
    }
    outcome.Status = AppendStatus::Appended;
    return outcome;
}

QString RecordNote(const AppendOutcome& outcome)
{
    const QString noun = OperationNoun(outcome.Written.Operation);
    if (outcome.Status != AppendStatus::Appended)
        return QStringLiteral("No record of this %1 was kept: %2.").arg(noun, outcome.Reason);
    if (outcome.ImagePath.isEmpty())
        return QStringLiteral("The record of this %1 is in %2.").arg(noun, DisplayPath(outcome.LogPath));
    // The three texts are filled in by one call, so a "%2" or "%3" inside a path is left as it
    // stands; chained calls would replace it.
    return QStringLiteral("The record of this %1 is in %2,\nits image in %3.")
        .arg(noun, DisplayPath(outcome.LogPath), DisplayPath(outcome.ImagePath));
}

QString FailureLine(const AppendOutcome& outcome)
{
    return QStringLiteral("The history of transfers is not kept: %1").arg(outcome.Reason);
}

ReadOutcome ReadRecords(const QString& folder)
{
    ReadOutcome outcome;
    QString directory = folder;
    if (!directory.endsWith(u'/'))
        directory += u'/';
    const QString path = directory + QLatin1String(LogFileName);
    // The log is read into memory whole. The number, 1073741824, is given again to ReadErrorLine
    // below, and the two must stay the same.
    const FileReadOutcome file = ReadRegularFile(path, int64_t(1) << 30);
    // No log yet is the normal state before the first transfer: it counts as read, with no
    // records.
    if (file.Status == FileReadStatus::Missing) {
        outcome.Read = true;
        return outcome;
    }
    if (file.Status != FileReadStatus::Read) {
        outcome.Reason = ReadErrorLine(path, file, int64_t(1) << 30);
        return outcome;
    }
    outcome.Read = true;
    const QByteArray& bytes = file.Bytes;
    qsizetype start = 0;
    int number = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        // Even a tail that happens to be valid JSON is not taken without its '\n', because that
        // byte is written last.
        if (end < 0) {
            ++outcome.Skipped; // a line cut off where a program was killed
            break;
        }
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        // An empty line fails to parse and is counted as skipped too.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            ++outcome.Skipped;
            continue;
        }
        const QJsonObject object = document.object();
        Record record;
        // The order is that of Keys. The null stands in the place of "unitVersion", a number,
        // which is read on its own below; no assertion guards this table.
        QString* texts[] = {&record.Local,       &record.Utc,     &record.User,      &record.Host,
                            &record.Program,     &record.Version, &record.Port,      &record.Device,
                            &record.ById,        nullptr,         &record.Operation, &record.ProjectFile,
                            &record.Description, &record.Outcome, &record.Sha256,    &record.Image};
        // A key that is absent or holds no string gives an empty text, and a missing version gives
        // 0, so such a line still loads as a record.
        for (size_t at = 0; at < std::size(Keys); ++at)
            if (texts[at])
                *texts[at] = object.value(QLatin1String(Keys[at])).toString();
        record.UnitVersion = object.value(QLatin1String("unitVersion")).toInt();
        // Only accepted lines take a number: a good, a broken and a good line give records 1 and 2
        // with one skipped.
        record.Number = ++number;
        outcome.All.push_back(record);
    }
    return outcome;
}

bool LoadImage(const QString& folder, const Record& record, ImageWords& image, QString* error)
{
    if (record.Image.isEmpty() || record.Image.contains(u'/')) {
        *error = QStringLiteral("record %1 keeps no image").arg(record.Number);
        return false;
    }
    QString directory = folder;
    if (!directory.endsWith(u'/'))
        directory += u'/';
    const QString path = directory + record.Image;
    ImageWords erased;
    erased.fill(ErasedWord);
    const ProjectReadOutcome read = ReadProjectImage(path, erased);
    if (read.Status != ProjectReadStatus::Read) {
        *error = ProjectReadErrorLine(path, read);
        return false;
    }
    // A record without a digest is accepted unchecked. Otherwise the digest is taken afresh from
    // the words read, so a file that is a valid project but holds other words is refused.
    if (!record.Sha256.isEmpty() && Sha256Of(read.Image) != record.Sha256) {
        *error = QStringLiteral("%1 is not the image of record %2: its SHA-256 differs")
                     .arg(DisplayPath(path))
                     .arg(record.Number);
        return false;
    }
    // The caller's image is set only here, after every check, and keeps its old words on each
    // failure.
    image = read.Image;
    return true;
}

} // namespace History

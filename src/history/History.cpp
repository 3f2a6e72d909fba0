#include "history/History.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstdlib>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "core/text/Cp1252.h"
#include "history/LogFile.h"
#include "io/FilePaths.h"
#include "io/ProjectFile.h"
#include "io/SafeFile.h"

namespace History
{
namespace
{

// The keys, in the order of Record.
constexpr const char* Keys[] = {"local",     "utc",         "user",        "host",           "program",
                                "version",   "port",        "device",      "byId",           "unitVersion",
                                "operation", "projectFile", "description", "outcome",        "sha256",
                                "image",     "id",          "asFound",     "readBackSha256", "readBack"};

QByteArray JsonValue(const QJsonValue& value)
{
    // A one-element array, compact, without its brackets: the value as
    // JSON, escaped as QJsonDocument escapes it.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QString TimeWithOffset(const QDateTime& local)
{
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Appends the whole line (with its "\n") in one write; a line after a
// broken end starts one of its own.
bool AppendLine(FileHandle folder, const QString& logPath, QByteArray line, QString* reason)
{
    const FileHandle log = OpenLogToAppend(folder, logPath, reason);
    if (log == NoFile)
        return false;
    QString why;
    const int64_t size = LogSize(log, &why);
    char last = '\n';
    if (size > 0 && ReadChunkAt(log, size - 1, &last, 1, &why) == 1 && last != '\n')
        line.prepend('\n');
    line.append('\n');
    bool wrote = false;
    bool ok = AppendBytes(log, line, &wrote, &why);
    if (!ok)
        *reason = QStringLiteral("cannot write %1: %2").arg(DisplayPath(logPath), why);
    else if (!SyncLog(log, &why)) {
        ok = false;
        *reason = QStringLiteral("cannot write %1 to the disk: %2").arg(DisplayPath(logPath), why);
    }
    if (!CloseLog(log, &why) && ok) {
        ok = false;
        *reason = QStringLiteral("cannot write %1: %2").arg(DisplayPath(logPath), why);
    }
    return ok;
}

QString OperationNoun(const QString& operation)
{
    return operation.isEmpty() ? QStringLiteral("transfer") : operation;
}

} // namespace

QString OneLine(const QString& message)
{
    QStringList lines = QString(message).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    QStringList kept;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            kept << line.trimmed();
    return kept.join(u' ');
}

QString FailedOutcome(const QString& message)
{
    return QStringLiteral("failed: ") + OneLine(message);
}

QString VerifyErrorsOutcome(int errors, const std::vector<SettingDifference>& wrong, const QString& meant)
{
    QStringList lines;
    for (const SettingDifference& difference : wrong)
        lines << QString::fromStdU16String(DifferenceLine(difference, meant.toStdU16String(), u"device"));
    return QStringLiteral("%1 verify errors: %2").arg(errors).arg(lines.join(QStringLiteral("; ")));
}

QString WriteOutcome(bool completed, bool verified, int verifyErrors, const std::vector<SettingDifference>& wrong,
                     const QString& message)
{
    if (completed && verifyErrors > 0)
        return VerifyErrorsOutcome(verifyErrors, wrong);
    if (verified)
        return QLatin1String(VerifiedOutcome);
    return FailedOutcome(message);
}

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

QString Sha256Of(const ImageWords& image)
{
    return QString::fromLatin1(QCryptographicHash::hash(ImageBytes(image), QCryptographicHash::Sha256).toHex());
}

QString FolderForIni(const QString& iniPath)
{
    // No INI file known (or one without a folder): no history folder.
    const qsizetype slash = iniPath.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return iniPath.left(slash + 1) + QLatin1String(FolderName) + u'/';
}

QByteArray RecordLine(const Record& record)
{
    const QJsonValue values[] = {record.Local,       record.Utc,         record.User,           record.Host,
                                 record.Program,     record.Version,     record.Port,           record.Device,
                                 record.ById,        record.UnitVersion, record.Operation,      record.ProjectFile,
                                 record.Description, record.Outcome,     record.Sha256,         record.Image,
                                 record.Id,          record.AsFound,     record.ReadBackSha256, record.ReadBack};
    static_assert(std::size(values) == std::size(Keys));
    QByteArray line = "{";
    for (size_t at = 0; at < std::size(Keys); ++at) {
        if (at > 0)
            line += ',';
        line += JsonValue(QString::fromLatin1(Keys[at])) + ':' + JsonValue(values[at]);
    }
    return line + '}';
}

QString ByIdNameOf(const QString& device, const QString& byIdFolder)
{
    if (device.isEmpty())
        return {};
    QString folder = byIdFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    if (device.startsWith(folder))
        return device;
    const QString target = ResolvedPath(device);
    if (target.isEmpty())
        return {};
    const std::optional<QStringList> names = FolderEntries(folder);
    if (!names)
        return {};
    QString found;
    for (const QString& name : *names) {
        const QString path = folder + name;
        if (ResolvedPath(path) == target && (found.isEmpty() || path < found))
            found = path;
    }
    return found;
}

Log::Log(QString folder, QString byIdFolder) : Directory(std::move(folder)), ById(std::move(byIdFolder))
{
    if (!Directory.endsWith(u'/'))
        Directory += u'/';
}

void Log::Prepare(const QString& device)
{
    Known = Prepared{device, UserName(), HostName(), ByIdNameOf(device, ById)};
    (void)QDateTime::currentDateTimeUtc().toLocalTime();
}

QString Log::NewId()
{
    // Counted for the whole process: two Logs of one program run (a window
    // opened again) never give one id twice.
    static std::atomic<int> ids{0};
    const QString host = Known ? Known->Host : HostName();
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + u'-' +
           QString::number(ProcessId()) + u'-' + QString::number(++ids) + u'@' + host;
}

bool Log::KeepImage(const ImageWords& image, const QString& stem, QString* name, QString* path, QString* reason)
{
    IntelHex::MemorySink sink;
    IntelHex::WriteImage(image, sink);
    const QByteArray content = QByteArray::fromStdString(sink.Text);
    for (;;) {
        *name = stem + QString::number(++Images) + QStringLiteral(".DHX");
        *path = Directory + *name;
        const FileWriteOutcome file = WriteWholeFile(*path, content, WriteMode::CreateNew);
        if (file.Status == FileWriteStatus::Written)
            return true;
        if (file.Status == FileWriteStatus::Failed) {
            *reason = QStringLiteral("cannot write %1: %2").arg(DisplayPath(*path), file.Reason);
            path->clear();
            return false;
        }
    }
}

AppendOutcome Log::Append(const Transfer& transfer)
{
    AppendOutcome outcome;
    Record& record = outcome.Written;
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
    if (record.Description.isEmpty() && transfer.Image)
        record.Description = QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(*transfer.Image)));
    record.Outcome = transfer.Outcome;
    record.Id = transfer.Id.isEmpty() ? NewId() : transfer.Id;
    record.AsFound = transfer.AsFound;
    outcome.LogPath = Directory + QLatin1String(LogFileName);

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
    const FileHandle folder = OpenFolder(Directory, &reason);
    if (folder == NoFile)
        return fail(reason);
    const QString stem =
        utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + u'-' + QString::number(ProcessId()) + u'-';
    QString readBackPath;
    // The images alone would be files no record names.
    const auto failKept = [&](const QString& why) {
        for (const QString& kept : {outcome.ImagePath, readBackPath})
            if (!kept.isEmpty())
                RemoveFile(kept);
        return fail(why);
    };
    if (transfer.Image) {
        record.Sha256 = Sha256Of(*transfer.Image);
        if (!KeepImage(*transfer.Image, stem, &record.Image, &outcome.ImagePath, &reason)) {
            CloseFolder(folder);
            return failKept(reason);
        }
    }
    if (transfer.ReadBack) {
        record.ReadBackSha256 = Sha256Of(*transfer.ReadBack);
        if ((!transfer.Image || *transfer.ReadBack != *transfer.Image) &&
            !KeepImage(*transfer.ReadBack, stem, &record.ReadBack, &readBackPath, &reason)) {
            CloseFolder(folder);
            return failKept(reason);
        }
    }
    const bool appended = AppendLine(folder, outcome.LogPath, RecordLine(record), &reason);
    CloseFolder(folder);
    if (!appended)
        return failKept(reason);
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
    return QStringLiteral("The record of this %1 is in %2,\nits image in %3.")
        .arg(noun, DisplayPath(outcome.LogPath), DisplayPath(outcome.ImagePath));
}

QString FailureLine(const AppendOutcome& outcome)
{
    return QStringLiteral("The history of transfers is not kept: %1").arg(outcome.Reason);
}

std::optional<Record> ParseRecordLine(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Record record;
    QString* texts[] = {&record.Local,       &record.Utc,     &record.User,           &record.Host,
                        &record.Program,     &record.Version, &record.Port,           &record.Device,
                        &record.ById,        nullptr,         &record.Operation,      &record.ProjectFile,
                        &record.Description, &record.Outcome, &record.Sha256,         &record.Image,
                        &record.Id,          &record.AsFound, &record.ReadBackSha256, &record.ReadBack};
    static_assert(std::size(texts) == std::size(Keys));
    for (size_t at = 0; at < std::size(Keys); ++at)
        if (texts[at])
            *texts[at] = object.value(QLatin1String(Keys[at])).toString();
    record.UnitVersion = object.value(QLatin1String("unitVersion")).toInt();
    return record;
}

ReadOutcome ReadRecords(const QString& folder)
{
    ReadOutcome outcome;
    QString directory = folder;
    if (!directory.endsWith(u'/'))
        directory += u'/';
    const QString path = directory + QLatin1String(LogFileName);
    const FileReadOutcome file = ReadRegularFile(path, int64_t(1) << 30);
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
        if (end < 0) {
            ++outcome.Skipped; // a line cut off where a program was killed
            break;
        }
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        std::optional<Record> record = ParseRecordLine(line);
        if (!record) {
            ++outcome.Skipped;
            continue;
        }
        record->Number = ++number;
        outcome.All.push_back(*record);
    }
    return outcome;
}

namespace
{

// The image file `name` of record `number`, checked against its digest.
bool LoadNamedImage(const QString& folder, const QString& name, const QString& sha256, int number, ImageWords& image,
                    QString* error)
{
    if (name.isEmpty() || name.contains(u'/')) {
        *error = QStringLiteral("record %1 keeps no image").arg(number);
        return false;
    }
    QString directory = folder;
    if (!directory.endsWith(u'/'))
        directory += u'/';
    const QString path = directory + name;
    ImageWords erased;
    erased.fill(ErasedWord);
    const ProjectReadOutcome read = ReadProjectImage(path, erased);
    if (read.Status != ProjectReadStatus::Read) {
        *error = ProjectReadErrorLine(path, read);
        return false;
    }
    if (!sha256.isEmpty() && Sha256Of(read.Image) != sha256) {
        *error =
            QStringLiteral("%1 is not the image of record %2: its SHA-256 differs").arg(DisplayPath(path)).arg(number);
        return false;
    }
    image = read.Image;
    return true;
}

} // namespace

bool LoadImage(const QString& folder, const Record& record, ImageWords& image, QString* error)
{
    return LoadNamedImage(folder, record.Image, record.Sha256, record.Number, image, error);
}

bool LoadReadBack(const QString& folder, const Record& record, ImageWords& image, QString* error)
{
    if (record.ReadBackSha256.isEmpty()) {
        *error = QStringLiteral("record %1 keeps no image read back").arg(record.Number);
        return false;
    }
    if (record.ReadBack.isEmpty() && record.ReadBackSha256 == record.Sha256)
        return LoadImage(folder, record, image, error);
    return LoadNamedImage(folder, record.ReadBack, record.ReadBackSha256, record.Number, image, error);
}

} // namespace History

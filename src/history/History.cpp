#include "history/History.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "core/text/Cp1252.h"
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

QString UserName()
{
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    if (const char* user = std::getenv("USER"); user && *user)
        return QString::fromLocal8Bit(user);
    return QString::number(::geteuid());
}

QString HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

QString Canonical(const QString& path)
{
    char* resolved = ::realpath(PathToBytes(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString canonical = PathFromBytes(QByteArray(resolved));
    std::free(resolved);
    return canonical;
}

// The history folder, opened as a folder of its own: made when missing,
// refused when the name stands for a link or anything but a folder.
int OpenFolder(const QString& folder, QString* reason)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QByteArray bytes = PathToBytes(path);
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) {
        *reason = QStringLiteral("cannot make the folder %1: %2").arg(DisplayPath(path), SystemReason(errno));
        return -1;
    }
    struct stat entry {
    };
    if (::lstat(bytes.constData(), &entry) != 0) {
        *reason = QStringLiteral("cannot reach the folder %1: %2").arg(DisplayPath(path), SystemReason(errno));
        return -1;
    }
    if (S_ISLNK(entry.st_mode)) {
        *reason = QStringLiteral("%1 is a symbolic link, not a folder of its own").arg(DisplayPath(path));
        return -1;
    }
    if (!S_ISDIR(entry.st_mode)) {
        *reason = QStringLiteral("%1 is not a folder").arg(DisplayPath(path));
        return -1;
    }
    const int fd = ::open(bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        *reason = QStringLiteral("cannot open the folder %1: %2").arg(DisplayPath(path), SystemReason(errno));
    return fd;
}

// Appends the whole line (with its "\n") in one write; a line after a
// broken end starts one of its own.
bool AppendLine(int folderFd, const QString& logPath, QByteArray line, QString* reason)
{
    const int fd =
        ::openat(folderFd, LogFileName, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        *reason = QStringLiteral("cannot open %1: %2").arg(DisplayPath(logPath), SystemReason(errno));
        return false;
    }
    struct stat file {
    };
    bool ok = ::fstat(fd, &file) == 0;
    if (!ok || !S_ISREG(file.st_mode)) {
        *reason = ok ? QStringLiteral("%1: %2").arg(DisplayPath(logPath), NotRegularReason(file.st_mode))
                     : QStringLiteral("cannot look at %1: %2").arg(DisplayPath(logPath), SystemReason(errno));
        ::close(fd);
        return false;
    }
    char last = '\n';
    if (file.st_size > 0 && ::pread(fd, &last, 1, file.st_size - 1) == 1 && last != '\n')
        line.prepend('\n');
    line.append('\n');
    errno = 0;
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ok = written == ssize_t(line.size());
    if (!ok)
        *reason = QStringLiteral("cannot write %1: %2")
                      .arg(DisplayPath(logPath), SystemReason(written < 0 && errno ? errno : ENOSPC));
    else if (::fdatasync(fd) != 0) {
        ok = false;
        *reason = QStringLiteral("cannot write %1 to the disk: %2").arg(DisplayPath(logPath), SystemReason(errno));
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        *reason = QStringLiteral("cannot write %1: %2").arg(DisplayPath(logPath), SystemReason(errno));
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
    const QString target = Canonical(device);
    if (target.isEmpty())
        return {};
    DIR* entries = ::opendir(PathToBytes(folder).constData());
    if (!entries)
        return {};
    QString found;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QString path = folder + PathFromBytes(name);
        if (Canonical(path) == target && (found.isEmpty() || path < found))
            found = path;
    }
    ::closedir(entries);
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
           QString::number(::getpid()) + u'-' + QString::number(++ids) + u'@' + host;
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
    const int folderFd = OpenFolder(Directory, &reason);
    if (folderFd < 0)
        return fail(reason);
    const QString stem =
        utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")) + u'-' + QString::number(::getpid()) + u'-';
    QString readBackPath;
    // The images alone would be files no record names.
    const auto failKept = [&](const QString& why) {
        for (const QString& kept : {outcome.ImagePath, readBackPath})
            if (!kept.isEmpty())
                ::unlink(PathToBytes(kept).constData());
        return fail(why);
    };
    if (transfer.Image) {
        record.Sha256 = Sha256Of(*transfer.Image);
        if (!KeepImage(*transfer.Image, stem, &record.Image, &outcome.ImagePath, &reason)) {
            ::close(folderFd);
            return failKept(reason);
        }
    }
    if (transfer.ReadBack) {
        record.ReadBackSha256 = Sha256Of(*transfer.ReadBack);
        if ((!transfer.Image || *transfer.ReadBack != *transfer.Image) &&
            !KeepImage(*transfer.ReadBack, stem, &record.ReadBack, &readBackPath, &reason)) {
            ::close(folderFd);
            return failKept(reason);
        }
    }
    const bool appended = AppendLine(folderFd, outcome.LogPath, RecordLine(record), &reason);
    ::close(folderFd);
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

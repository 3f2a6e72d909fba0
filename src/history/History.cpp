#include "history/History.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <string_view>

#include <atomic>
#include <climits>
#include <cstdlib>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "core/text/Cp1252.h"
#include "history/LogFile.h"
#include "history/LogReader.h"
#include "io/FilePaths.h"
#include "io/ProjectFile.h"
#include "io/SafeFile.h"

namespace History
{
namespace
{

// The keys of a record line in the order they are written, and where
// each is read into.
struct Field {
    std::string_view Key;
    QString Record::*Text;
    int Record::*Whole;
};
constexpr Field Fields[] = {
    {"number", nullptr, &Record::Number},
    {"local", &Record::Local, nullptr},
    {"utc", &Record::Utc, nullptr},
    {"user", &Record::User, nullptr},
    {"host", &Record::Host, nullptr},
    {"program", &Record::Program, nullptr},
    {"version", &Record::Version, nullptr},
    {"port", &Record::Port, nullptr},
    {"device", &Record::Device, nullptr},
    {"byId", &Record::ById, nullptr},
    {"unitVersion", nullptr, &Record::UnitVersion},
    {"operation", &Record::Operation, nullptr},
    {"projectFile", &Record::ProjectFile, nullptr},
    {"description", &Record::Description, nullptr},
    {"outcome", &Record::Outcome, nullptr},
    {"sha256", &Record::Sha256, nullptr},
    {"image", &Record::Image, nullptr},
    {"id", &Record::Id, nullptr},
    {"asFound", &Record::AsFound, nullptr},
    {"readBackSha256", &Record::ReadBackSha256, nullptr},
    {"readBack", &Record::ReadBack, nullptr},
};

// A record line read the quick way: an object of texts and whole numbers,
// as RecordLine writes it. Whatever else a line holds (another kind of
// value, a key written with an escape, a text that is not UTF-8
// or holds a raw control character, a number with a sign, a fraction or a
// leading zero, anything after the object) is not read here but by
// QJsonDocument, whose reading is the rule: what is read here is read as
// QJsonDocument reads it (a key written twice too: the last one counts).
class QuickReader
{
  public:
    explicit QuickReader(QByteArrayView line) : Text(line) {}

    std::optional<Record> Read()
    {
        Record record;
        if (!Take('{'))
            return std::nullopt;
        Blanks();
        if (At < Text.size() && Text[At] == '}') {
            ++At;
            return End() ? std::optional<Record>(record) : std::nullopt;
        }
        size_t next = 0;
        for (;;) {
            QByteArrayView key;
            if (!Take('"') || !RawText(key, false) || !Take(':'))
                return std::nullopt;
            // Looked for from the key after the last one: in a line as it
            // is written, the very next.
            const Field* field = nullptr;
            for (size_t tried = 0; tried < std::size(Fields) && !field; ++tried) {
                const Field& known = Fields[(next + tried) % std::size(Fields)];
                if (key == QByteArrayView(known.Key.data(), qsizetype(known.Key.size())))
                    field = &known;
            }
            if (field)
                next = size_t(field - Fields) + 1;
            Blanks();
            if (At < Text.size() && Text[At] == '"') {
                ++At;
                QString text;
                if (!TextValue(text))
                    return std::nullopt;
                if (field && field->Text)
                    record.*field->Text = std::move(text);
                else if (field)
                    record.*field->Whole = 0;
            } else {
                int whole = 0;
                if (!Whole(whole))
                    return std::nullopt;
                if (field && field->Whole)
                    record.*field->Whole = whole;
            }
            Blanks();
            if (At < Text.size() && Text[At] == ',') {
                ++At;
                continue;
            }
            if (!Take('}'))
                return std::nullopt;
            return End() ? std::optional<Record>(std::move(record)) : std::nullopt;
        }
    }

  private:
    void Blanks()
    {
        while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\t' || Text[At] == '\n' || Text[At] == '\r'))
            ++At;
    }
    bool Take(char c)
    {
        Blanks();
        if (At >= Text.size() || Text[At] != c)
            return false;
        ++At;
        return true;
    }
    bool End()
    {
        Blanks();
        return At == Text.size();
    }
    // The bytes of a text up to its closing quote; `escapes`: whether a
    // backslash may be in it.
    bool RawText(QByteArrayView& raw, bool escapes)
    {
        const qsizetype start = At;
        while (At < Text.size()) {
            const char c = Text[At];
            if (c == '"') {
                raw = Text.sliced(start, At - start);
                ++At;
                return true;
            }
            if (uchar(c) < 0x20 || (c == '\\' && !escapes))
                return false;
            At += c == '\\' ? 2 : 1;
        }
        return false;
    }
    bool TextValue(QString& text)
    {
        QByteArrayView raw;
        if (!RawText(raw, true) || !raw.isValidUtf8())
            return false;
        qsizetype from = 0;
        for (qsizetype at = raw.indexOf('\\'); at >= 0; at = raw.indexOf('\\', from)) {
            text += QString::fromUtf8(raw.sliced(from, at - from));
            const char escape = raw[at + 1];
            from = at + 2;
            switch (escape) {
            case '"':
            case '\\':
            case '/':
                text += QLatin1Char(escape);
                break;
            case 'b':
                text += u'\b';
                break;
            case 'f':
                text += u'\f';
                break;
            case 'n':
                text += u'\n';
                break;
            case 'r':
                text += u'\r';
                break;
            case 't':
                text += u'\t';
                break;
            case 'u': {
                if (from + 4 > raw.size() || !std::all_of(raw.data() + from, raw.data() + from + 4,
                                                          [](char c) { return std::isxdigit(uchar(c)) != 0; }))
                    return false;
                text += QChar(char16_t(QByteArray::fromRawData(raw.data() + from, 4).toUInt(nullptr, 16)));
                from += 4;
                break;
            }
            default:
                return false;
            }
        }
        text += QString::fromUtf8(raw.sliced(from));
        return true;
    }
    bool Whole(int& whole)
    {
        const qsizetype start = At;
        int64_t value = 0;
        while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9' && At - start < 10) {
            value = value * 10 + (Text[At] - '0');
            ++At;
        }
        const qsizetype digits = At - start;
        if (digits == 0 || (digits > 1 && Text[start] == '0') || value > INT_MAX)
            return false;
        if (At < Text.size() && Text[At] != ',' && Text[At] != '}' && Text[At] != ' ' && Text[At] != '\t' &&
            Text[At] != '\n' && Text[At] != '\r')
            return false;
        whole = int(value);
        return true;
    }

    QByteArrayView Text;
    qsizetype At = 0;
};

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

// Why the history folder could not be had, for the user.
QString FolderProblem(const QString& folder, const FolderOpenOutcome& opened)
{
    const QString shown = DisplayPath(WithoutClosingSlashes(folder));
    switch (opened.Status) {
    case FolderOpenStatus::NotMade:
        return QStringLiteral("cannot make the folder %1: %2").arg(shown, opened.Reason);
    case FolderOpenStatus::Unreachable:
        return QStringLiteral("cannot reach the folder %1: %2").arg(shown, opened.Reason);
    case FolderOpenStatus::Link:
        return QStringLiteral("%1 is a symbolic link, not a folder of its own").arg(shown);
    case FolderOpenStatus::NotFolder:
        return QStringLiteral("%1 is not a folder").arg(shown);
    case FolderOpenStatus::Opened:
    case FolderOpenStatus::NotOpened:
        break;
    }
    return QStringLiteral("cannot open the folder %1: %2").arg(shown, opened.Reason);
}

// What appending a record's line to the log came to.
enum class LineAppendStatus {
    Appended, // the line is in the log and on the disk
    Failed,   // Reason says why; the log is as it was
};

struct LineAppendOutcome {
    LineAppendStatus Status = LineAppendStatus::Failed;
    QString Reason;
};

LineAppendOutcome LineFailed(QString reason)
{
    return {LineAppendStatus::Failed, std::move(reason)};
}

// Writes the record, numbered after the newest record of the log, as one
// whole line, "\n" included, in one write, while it holds the log locked;
// a write that came short or failed, and one whose data did not reach the
// disk, is cut back, so that the record is either in the log whole or not
// at all.
LineAppendOutcome WriteNumberedLine(FileHandle fd, const QString& logPath, Record& record)
{
    const AppendLock lock(fd);
    if (!lock.Locked && !lock.Unsupported)
        return LineFailed(
            QStringLiteral("%1 is held by another program that does not let go of it").arg(DisplayPath(logPath)));
    // Looked at under the lock: what another program appended while this
    // one waited counts.
    const LogSizeOutcome sized = LogSize(fd);
    if (sized.Status != LogSizeStatus::Measured)
        return LineFailed(QStringLiteral("cannot look at %1: %2").arg(DisplayPath(logPath), sized.Reason));
    const int64_t before = sized.Size;
    LogReader log(fd, before, logPath);
    const int newest = log.Newest();
    if (!log.Reason().isEmpty())
        return LineFailed(log.Reason());
    record.Number = newest + 1;
    const QByteArray line = RecordLine(record) + '\n';
    const BytesAppendOutcome appended = AppendBytes(fd, line);
    if (appended.Status != BytesAppendStatus::Appended) {
        if (appended.Status == BytesAppendStatus::PartlyWritten && lock.Locked)
            CutBack(fd, before);
        return LineFailed(QStringLiteral("cannot write %1: %2").arg(DisplayPath(logPath), appended.Reason));
    }
    const LogSyncOutcome synced = SyncLog(fd);
    if (synced.Status != LogSyncStatus::Synced) {
        if (lock.Locked)
            CutBack(fd, before);
        return LineFailed(QStringLiteral("cannot write %1 to the disk: %2").arg(DisplayPath(logPath), synced.Reason));
    }
    return {LineAppendStatus::Appended, {}};
}

// Appends the record to the log of the folder open as `folder`.
LineAppendOutcome AppendLine(FileHandle folder, const QString& logPath, Record& record)
{
    const LogOpenOutcome opened = OpenLogToAppend(folder, logPath);
    if (opened.Status != LogOpenStatus::Opened)
        return LineFailed(opened.Reason);
    LineAppendOutcome outcome = WriteNumberedLine(opened.Log, logPath, record);
    const LogCloseOutcome closed = CloseLog(opened.Log);
    if (closed.Status != LogCloseStatus::Closed && outcome.Status == LineAppendStatus::Appended)
        outcome = LineFailed(QStringLiteral("cannot write %1: %2").arg(DisplayPath(logPath), closed.Reason));
    return outcome;
}

// Whether a name in the history folder is the temporary file of an image
// write ("<image name>.XXXXXX", io/SafeFile's) and the process that made
// it (the <pid> of the image's name).
bool IsImageTemporary(const QByteArray& name, int64_t* process)
{
    // "yyyyMMddTHHmmssZ-" <pid> "-" <n> ".DHX." six letters or digits
    static const QRegularExpression Pattern(
        QStringLiteral("^\\d{8}T\\d{6}Z-(\\d{1,10})-\\d{1,10}\\.DHX\\.[A-Za-z0-9]{6}$"));
    const QRegularExpressionMatch match = Pattern.match(QString::fromLatin1(name));
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const qlonglong pid = match.captured(1).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > INT_MAX)
        return false;
    *process = int64_t(pid);
    return true;
}

// Removes the temporary files of image writes that a killed program left:
// those of a process that is gone, and those older than an hour (their
// process number taken again by another process since). A write that is
// going on is never touched: its process is there and its file is new.
void RemoveStaleTemporaries(FileHandle folder, const QString& path)
{
    RemoveStaleFiles(
        folder, path,
        [](const QByteArray& name, int64_t* process) {
            return name.contains(".DHX.") && IsImageTemporary(name, process);
        },
        3600);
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

QStringList RecordKeys()
{
    QStringList keys;
    for (const Field& field : Fields)
        if (field.Whole != &Record::Number)
            keys << QString::fromLatin1(field.Key.data(), qsizetype(field.Key.size()));
    return keys;
}

QByteArray RecordLine(const Record& record)
{
    // The number only once the record has one: a record of a Log is
    // numbered as it is appended.
    QByteArray line = "{";
    for (const Field& field : Fields) {
        if (field.Whole == &Record::Number && record.Number <= 0)
            continue;
        if (line.size() > 1)
            line += ',';
        line += '"' + QByteArray(field.Key.data(), qsizetype(field.Key.size())) + "\":";
        line += field.Text ? JsonValue(record.*field.Text) : QByteArray::number(record.*field.Whole);
    }
    return line + '}';
}

std::optional<Record> RecordFromLine(QByteArrayView line)
{
    std::optional<Record> record = QuickReader(line).Read();
    if (record)
        return record;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    record.emplace();
    for (const Field& field : Fields) {
        const QJsonValue value = object.value(QLatin1String(field.Key.data(), qsizetype(field.Key.size())));
        if (field.Text)
            (*record).*field.Text = value.toString();
        else
            (*record).*field.Whole = value.toInt();
    }
    return record;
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

enum class ImageKeepStatus {
    Kept,   // Name and Path are the new file's
    Failed, // Reason says why; no file is left
};

struct Log::ImageKeepOutcome {
    ImageKeepStatus Status = ImageKeepStatus::Failed;
    QString Name; // the file's name in the history folder
    QString Path;
    QString Reason;
};

Log::ImageKeepOutcome Log::KeepImage(const ImageWords& image, const QString& stem)
{
    IntelHex::MemorySink sink;
    IntelHex::WriteImage(image, sink);
    const QByteArray content = QByteArray::fromStdString(sink.Text);
    for (;;) {
        const QString name = stem + QString::number(++Images) + QStringLiteral(".DHX");
        const QString path = Directory + name;
        const FileWriteOutcome file = WriteWholeFile(path, content, WriteMode::CreateNew);
        if (file.Status == FileWriteStatus::Written)
            return {ImageKeepStatus::Kept, name, path, {}};
        if (file.Status == FileWriteStatus::Failed)
            return {ImageKeepStatus::Failed,
                    {},
                    {},
                    QStringLiteral("cannot write %1: %2").arg(DisplayPath(path), file.Reason)};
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
    const FolderOpenOutcome opened = OpenFolder(Directory);
    if (opened.Status != FolderOpenStatus::Opened)
        return fail(FolderProblem(Directory, opened));
    const FileHandle folder = opened.Folder;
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
        const ImageKeepOutcome kept = KeepImage(*transfer.Image, stem);
        if (kept.Status != ImageKeepStatus::Kept) {
            CloseFolder(folder);
            return failKept(kept.Reason);
        }
        record.Image = kept.Name;
        outcome.ImagePath = kept.Path;
    }
    if (transfer.ReadBack) {
        record.ReadBackSha256 = Sha256Of(*transfer.ReadBack);
        if (!transfer.Image || *transfer.ReadBack != *transfer.Image) {
            const ImageKeepOutcome kept = KeepImage(*transfer.ReadBack, stem);
            if (kept.Status != ImageKeepStatus::Kept) {
                CloseFolder(folder);
                return failKept(kept.Reason);
            }
            record.ReadBack = kept.Name;
            readBackPath = kept.Path;
        }
    }
    const LineAppendOutcome appended = AppendLine(folder, outcome.LogPath, record);
    if (!Tidied) {
        Tidied = true;
        RemoveStaleTemporaries(folder, Directory);
    }
    CloseFolder(folder);
    if (appended.Status != LineAppendStatus::Appended)
        return failKept(appended.Reason);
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

ReadOutcome ReadRecords(const QString& folder)
{
    ReadOutcome outcome;
    LogReader log(folder);
    outcome.Read = log.Open() && log.Forward([&outcome](const Record& record) {
        outcome.All.push_back(record);
        return true;
    });
    outcome.Skipped = log.Skipped();
    outcome.Reason = log.Reason();
    if (!outcome.Read)
        outcome.All.clear();
    return outcome;
}

int RecordList::Newest()
{
    return Records.empty() ? 0 : Records.back().Number;
}

std::optional<Record> RecordList::Find(int number)
{
    for (const Record& record : Records)
        if (record.Number == number)
            return record;
    return std::nullopt;
}

bool RecordList::Backward(const std::function<bool(const Record&)>& take, int before)
{
    for (auto record = Records.rbegin(); record != Records.rend(); ++record)
        if ((before <= 0 || record->Number < before) && !take(*record))
            break;
    return true;
}

bool RecordList::Forward(const std::function<bool(const Record&)>& take, int after)
{
    for (const Record& record : Records)
        if (record.Number > after && !take(record))
            break;
    return true;
}

namespace
{

// The image file `name` of record `number`, checked against its digest.
ImageLoadOutcome LoadNamedImage(const QString& folder, const QString& name, const QString& sha256, int number)
{
    if (name.isEmpty() || name.contains(u'/'))
        return {ImageLoadStatus::NoImage, {}, QStringLiteral("record %1 keeps no image").arg(number)};
    QString directory = folder;
    if (!directory.endsWith(u'/'))
        directory += u'/';
    const QString path = directory + name;
    ImageWords erased;
    erased.fill(ErasedWord);
    const ProjectReadOutcome read = ReadProjectImage(path, erased);
    if (read.Status != ProjectReadStatus::Read)
        return {ImageLoadStatus::Unreadable, {}, ProjectReadErrorLine(path, read)};
    if (!sha256.isEmpty() && Sha256Of(read.Image) != sha256)
        return {
            ImageLoadStatus::Differs,
            {},
            QStringLiteral("%1 is not the image of record %2: its SHA-256 differs").arg(DisplayPath(path)).arg(number)};
    return {ImageLoadStatus::Loaded, read.Image, {}};
}

} // namespace

ImageLoadOutcome LoadImage(const QString& folder, const Record& record)
{
    return LoadNamedImage(folder, record.Image, record.Sha256, record.Number);
}

ImageLoadOutcome LoadReadBack(const QString& folder, const Record& record)
{
    if (record.ReadBackSha256.isEmpty())
        return {ImageLoadStatus::NoImage, {}, QStringLiteral("record %1 keeps no image read back").arg(record.Number)};
    if (record.ReadBack.isEmpty() && record.ReadBackSha256 == record.Sha256)
        return LoadImage(folder, record);
    return LoadNamedImage(folder, record.ReadBack, record.ReadBackSha256, record.Number);
}

} // namespace History

// Safe saves on Windows: the new content goes into a temporary file beside
// the target, written through to the disk (FILE_FLAG_WRITE_THROUGH and
// FlushFileBuffers), which then replaces the old file (ReplaceFileW, which
// keeps the old file's attributes and security) or takes the free name
// (MoveFileExW with MOVEFILE_WRITE_THROUGH, never over an existing one).
// Only files on a disk are read or written: a console, a serial port or a
// pipe named as a file is refused without being read or written.
#include "io/SafeFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

#include "io/WindowsFiles.h"

namespace
{

FileWriteOutcome FailedWith(DWORD code, bool oldKept = true)
{
    FileWriteOutcome outcome;
    outcome.Status = FileWriteStatus::Failed;
    outcome.Error = ErrorNumberOf(code);
    outcome.Reason = WindowsReason(code);
    outcome.OldKept = oldKept;
    return outcome;
}

// What a name stands for, links followed.
struct Target {
    bool Exists = false;
    bool LinkToNothing = false;
    unsigned Mode = 0; // S_IFREG, S_IFDIR, S_IFCHR or S_IFIFO
    DWORD Error = ERROR_SUCCESS;
};

// A name of the device namespace (\\.\COM1, \\.\pipe\x) or one of the
// reserved device names in any folder (NUL, CON, COM1.txt): known for a
// device without opening it, which would connect to a pipe or open a
// port.
std::optional<unsigned> DeviceNameMode(const QString& path)
{
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (native.startsWith(QStringLiteral("\\\\.\\"), Qt::CaseInsensitive))
        return native.mid(4).startsWith(QStringLiteral("pipe\\"), Qt::CaseInsensitive) ? S_IFIFO : S_IFCHR;
    QString name = native.mid(native.lastIndexOf(QLatin1Char('\\')) + 1);
    name = name.left(name.indexOf(QLatin1Char('.'))).trimmed().toUpper();
    static const QStringList reserved = {QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
                                         QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (reserved.contains(name))
        return S_IFCHR;
    if (name.size() == 4 && (name.startsWith(QLatin1String("COM")) || name.startsWith(QLatin1String("LPT"))) &&
        name[3] >= QLatin1Char('1') && name[3] <= QLatin1Char('9'))
        return S_IFCHR;
    return std::nullopt;
}

Target LookAt(const QString& path)
{
    Target target;
    if (const std::optional<unsigned> device = DeviceNameMode(path)) {
        target.Exists = true;
        target.Mode = *device;
        return target;
    }
    const std::wstring native = NativePath(path);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    const HandleCloser file(OpenForLook(path));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        target.Error = ::GetLastError();
        // The entry is there, what it leads to is not.
        target.LinkToNothing = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                               (target.Error == ERROR_FILE_NOT_FOUND || target.Error == ERROR_PATH_NOT_FOUND);
        target.Exists =
            target.LinkToNothing || target.Error == ERROR_SHARING_VIOLATION || target.Error == ERROR_ACCESS_DENIED;
        if (target.Exists && !target.LinkToNothing)
            target.Mode =
                (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) ? S_IFDIR : S_IFREG;
        return target;
    }
    target.Exists = true;
    switch (::GetFileType(file.Get())) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool folder =
            ::GetFileInformationByHandle(file.Get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        target.Mode = folder ? S_IFDIR : S_IFREG;
        break;
    }
    case FILE_TYPE_PIPE:
        target.Mode = S_IFIFO;
        break;
    default:
        target.Mode = S_IFCHR;
        break;
    }
    return target;
}

std::optional<FileWriteOutcome> Refused(const Target& target)
{
    if (target.LinkToNothing) {
        FileWriteOutcome outcome = FailedWith(target.Error);
        outcome.NotRegular = true;
        outcome.Reason = QStringLiteral("it is a link to something that is not there (%1), not a regular file; only a "
                                        "regular file is written")
                             .arg(WindowsReason(target.Error));
        return outcome;
    }
    if (target.Exists && target.Mode != S_IFREG) {
        FileWriteOutcome outcome = FailedWith(target.Mode == S_IFDIR ? ERROR_DIRECTORY : ERROR_INVALID_FUNCTION);
        outcome.Error = target.Mode == S_IFDIR ? EISDIR : EINVAL;
        outcome.NotRegular = true;
        outcome.Reason = NotRegularReason(target.Mode);
        return outcome;
    }
    return std::nullopt;
}

// The path the link at `path` leads to, or the path itself: a save
// through a link writes the file it names, and the link stays.
QString Followed(const QString& path)
{
    const DWORD attributes = ::GetFileAttributesW(NativePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    const HandleCloser file(OpenForLook(path));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return path;
    std::wstring final(1024, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(file.Get(), final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
    if (length >= final.size()) {
        final.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(file.Get(), final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
    }
    return length == 0 || length >= final.size() ? path : ProgramPath(final.data(), length);
}

bool WriteAll(HANDLE file, const QByteArray& content)
{
    const char* data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        DWORD done = 0;
        const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 30));
        if (!::WriteFile(file, data, chunk, &done, nullptr))
            return false;
        if (done == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += done;
        left -= done;
    }
    return true;
}

// Reads the open file to its end, never more than limit + 1 bytes.
bool ReadToEnd(HANDLE file, int64_t expected, int64_t limit, QByteArray& bytes)
{
    bytes.resize(qsizetype(std::min(expected, limit)) + 1);
    qsizetype have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > limit)
                break;
            bytes.resize(qsizetype(std::min<int64_t>(limit + 1, int64_t(have) * 2 + 4096)));
        }
        DWORD got = 0;
        const DWORD want = DWORD(std::min<qsizetype>(bytes.size() - have, 1 << 30));
        if (!::ReadFile(file, bytes.data() + have, want, &got, nullptr))
            return false;
        if (got == 0)
            break;
        have += got;
    }
    bytes.resize(have);
    return true;
}

// A new empty file beside the target, named after it with a random tail
// (never matching "*.DHX" or "*.INI": the name goes on after the
// extension), opened for writing through to the disk.
HANDLE CreateTemporaryBeside(const QString& target, QString& name)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
        const HANDLE file = ::CreateFileW(NativePath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    ::SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Writes the content over the file's own bytes, the old content read first
// and put back when the new one cannot be written whole.
FileWriteOutcome WriteInPlace(const QString& target, const QByteArray& content)
{
    const HANDLE file = ::CreateFileW(NativePath(target).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FailedWith(::GetLastError());
    const HandleCloser closer(file);
    LARGE_INTEGER size{};
    QByteArray old;
    if (!::GetFileSizeEx(file, &size) || !ReadToEnd(file, size.QuadPart, INT64_MAX - 1, old))
        return FailedWith(::GetLastError());
    const auto rewrite = [file](const QByteArray& bytes) {
        LARGE_INTEGER start{};
        return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && WriteAll(file, bytes) && ::SetEndOfFile(file) &&
               ::FlushFileBuffers(file);
    };
    if (!rewrite(content)) {
        const DWORD error = ::GetLastError();
        return FailedWith(error, rewrite(old));
    }
    FileWriteOutcome outcome;
    outcome.Status = FileWriteStatus::Written;
    outcome.InPlace = true;
    outcome.Info = InfoOfHandle(file);
    return outcome;
}

} // namespace

FileWriteOutcome WriteWholeFile(const QString& path, const QByteArray& content, WriteMode mode)
{
    const Target entry = LookAt(path);
    if (entry.Exists && mode == WriteMode::CreateNew) {
        FileWriteOutcome outcome;
        outcome.Status = FileWriteStatus::Exists;
        return outcome;
    }
    if (std::optional<FileWriteOutcome> refused = Refused(entry))
        return *refused;
    const QString target = Followed(path);

    QString temporary;
    const HANDLE file = CreateTemporaryBeside(target, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (mode == WriteMode::Replace && entry.Exists)
            return WriteInPlace(target, content);
        return FailedWith(error);
    }
    const std::wstring nativeTemporary = NativePath(temporary);
    const std::wstring nativeTarget = NativePath(target);
    const auto abandon = [&nativeTemporary](DWORD error) {
        ::DeleteFileW(nativeTemporary.c_str());
        return FailedWith(error);
    };
    if (!WriteAll(file, content) || !::FlushFileBuffers(file)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        return abandon(error);
    }
    ::CloseHandle(file);
    if (mode == WriteMode::CreateNew) {
        if (!::MoveFileExW(nativeTemporary.c_str(), nativeTarget.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
                ::DeleteFileW(nativeTemporary.c_str());
                FileWriteOutcome outcome;
                outcome.Status = FileWriteStatus::Exists;
                return outcome;
            }
            return abandon(error);
        }
    } else {
        // ReplaceFileW keeps what the old file was to its users (its
        // attributes, its security); a file system without it (and a name
        // that is free) takes the plain rename.
        const bool replaced = entry.Exists && ::ReplaceFileW(nativeTarget.c_str(), nativeTemporary.c_str(), nullptr,
                                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
        if (!replaced && !::MoveFileExW(nativeTemporary.c_str(), nativeTarget.c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return abandon(::GetLastError());
    }
    FileWriteOutcome outcome;
    outcome.Status = FileWriteStatus::Written;
    outcome.Info = InfoOf(target);
    return outcome;
}

// On Windows the pieces are kept in memory and Commit() writes them as one
// WriteWholeFile: the same checks of what has the name, the same
// temporary file and replace, at the cost of the content's size in memory.
FileWriter::FileWriter(const QString& path, WriteMode mode) : Target(PathToBytes(path)), Mode(mode)
{
    Early.Status = FileWriteStatus::Written;
    const auto entry = LookAt(path);
    if (entry.Exists && mode == WriteMode::CreateNew) {
        Early.Status = FileWriteStatus::Exists;
        return;
    }
    if (std::optional<FileWriteOutcome> refused = Refused(entry))
        Early = *refused;
}

FileWriter::~FileWriter()
{
    Abandon();
}

bool FileWriter::IsOpen() const
{
    return !Finished && Early.Status == FileWriteStatus::Written;
}

bool FileWriter::Write(QByteArrayView bytes)
{
    if (!IsOpen())
        return false;
    Pending.append(bytes);
    return true;
}

void FileWriter::Abandon()
{
    Pending.clear();
    Finished = true;
}

FileWriteOutcome FileWriter::Commit()
{
    if (Early.Status != FileWriteStatus::Written || Finished) {
        const FileWriteOutcome early =
            Finished && Early.Status == FileWriteStatus::Written ? FailedWith(ERROR_INVALID_HANDLE) : Early;
        Abandon();
        return early;
    }
    const FileWriteOutcome outcome = WriteWholeFile(PathFromBytes(Target), Pending, Mode);
    Abandon();
    return outcome;
}

QString WriteRefusal(const QString& path)
{
    const std::optional<FileWriteOutcome> refused = Refused(LookAt(path));
    return refused ? refused->Reason : QString();
}

bool IsDiskFull(const FileWriteOutcome& outcome)
{
    return outcome.Status == FileWriteStatus::Failed && outcome.Error == ENOSPC;
}

FileReadOutcome ReadRegularFile(const QString& path, int64_t limit, bool)
{
    FileReadOutcome outcome;
    const auto failed = [&outcome](DWORD error) {
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
            outcome.Status = FileReadStatus::Missing;
        } else {
            outcome.Status = FileReadStatus::Unreadable;
            outcome.Reason = WindowsReason(error);
        }
        return outcome;
    };
    // What is not a file on a disk is never opened for reading: a serial
    // port or a console would be read from.
    const Target entry = LookAt(path);
    if (!entry.Exists || entry.LinkToNothing)
        return failed(entry.Error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : entry.Error);
    if (entry.Mode != S_IFREG && entry.Error == ERROR_SUCCESS) {
        outcome.Status = FileReadStatus::NotRegular;
        return outcome;
    }
    const HANDLE file =
        ::CreateFileW(NativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed(::GetLastError());
    const HandleCloser closer(file);
    outcome.Info = InfoOfHandle(file);
    if (!outcome.Info.Regular) {
        outcome.Status = FileReadStatus::NotRegular;
        return outcome;
    }
    if (outcome.Info.Size > limit) {
        outcome.Status = FileReadStatus::TooLarge;
        return outcome;
    }
    QByteArray bytes;
    if (!ReadToEnd(file, outcome.Info.Size, limit, bytes)) {
        outcome.Status = FileReadStatus::Unreadable;
        outcome.Reason = WindowsReason(::GetLastError());
        return outcome;
    }
    if (bytes.size() > limit) {
        outcome.Status = FileReadStatus::TooLarge;
        return outcome;
    }
    outcome.Status = FileReadStatus::Read;
    outcome.Bytes = std::move(bytes);
    return outcome;
}

// Windows has no folder descriptors: the name is the path itself (its
// bytes as PathToBytes gives them).
FileReadOutcome ReadRegularFileAt(int, const char* name, int64_t limit, bool listedRegular)
{
    return ReadRegularFile(PathFromBytes(QByteArrayView(name, qsizetype(std::strlen(name)))), limit, listedRegular);
}

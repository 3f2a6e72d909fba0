#include "io/FilePaths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace
{

constexpr char16_t EscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence at `p` (at most `left` bytes), or 0.
int SequenceLength(const unsigned char* p, qsizetype left)
{
    const unsigned char c = p[0];
    int length = 0;
    uint32_t code = 0;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not valid.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
        return 0;
    if (code >= 0xD800 && code <= 0xDFFF)
        return 0;
    return length;
}

} // namespace

QString PathFromBytes(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Names of ASCII bytes, nearly all of them, at once.
    if (std::all_of(p, p + n, [](unsigned char c) { return c < 0x80; }))
        return QString::fromLatin1(bytes);
    QString path;
    path.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const int length = SequenceLength(p + i, n - i);
        if (length == 0) {
            path.append(QChar(char16_t(EscapeBase + p[i])));
            ++i;
            continue;
        }
        path.append(QString::fromUtf8(reinterpret_cast<const char*>(p + i), length));
        i += length;
    }
    return path;
}

QByteArray PathToBytes(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = path[i].unicode();
        if (c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF) {
            bytes.append(char(c - EscapeBase));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && path[i + 1].isLowSurrogate()) {
            bytes.append(QStringView(path).mid(i, 2).toUtf8());
            ++i;
        } else {
            bytes.append(QStringView(path).mid(i, 1).toUtf8());
        }
    }
    return bytes;
}

QString DisplayPath(const QString& path)
{
    static const char16_t Digits[] = u"0123456789ABCDEF";
    QString shown;
    shown.reserve(path.size());
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF) {
            shown += QChar::ReplacementCharacter;
        } else if (u < 0x20 || u == 0x7F) {
            // A new line or an escape sequence in a name would start a
            // line of its own or steer the terminal: written as the trace
            // writes a control byte.
            shown += QStringLiteral("\\x");
            shown += QChar(Digits[u >> 4]);
            shown += QChar(Digits[u & 15]);
        } else {
            shown += c;
        }
    }
    return shown;
}

std::optional<QStringList> FolderEntries(const QString& folder)
{
    const QByteArray name = PathToBytes(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR* dir = ::opendir(name.constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        names.append(PathFromBytes(entryName));
    }
    ::closedir(dir);
    return names;
}

PathInfo InfoFromStat(const struct stat& st)
{
    PathInfo info;
    info.Exists = true;
    info.Regular = S_ISREG(st.st_mode);
    info.Folder = S_ISDIR(st.st_mode);
    info.Size = int64_t(st.st_size);
    info.ModifiedSeconds = int64_t(st.st_mtim.tv_sec);
    info.ModifiedNanoseconds = int32_t(st.st_mtim.tv_nsec);
    info.Device = uint64_t(st.st_dev);
    info.Inode = uint64_t(st.st_ino);
    info.ChangedSeconds = int64_t(st.st_ctim.tv_sec);
    info.ChangedNanoseconds = int32_t(st.st_ctim.tv_nsec);
    return info;
}

PathInfo InfoOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(PathToBytes(path).constData(), &st) != 0)
        return {};
    return InfoFromStat(st);
}

bool SameFileState(const PathInfo& a, const PathInfo& b)
{
    return a.Exists == b.Exists && a.Regular == b.Regular && a.Size == b.Size &&
           a.ModifiedSeconds == b.ModifiedSeconds && a.ModifiedNanoseconds == b.ModifiedNanoseconds &&
           a.Device == b.Device && a.Inode == b.Inode && a.ChangedSeconds == b.ChangedSeconds &&
           a.ChangedNanoseconds == b.ChangedNanoseconds;
}

int64_t FreeBytes(const QString& folder)
{
    struct statvfs fs {
    };
    if (::statvfs(PathToBytes(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), &fs) != 0)
        return -1;
    // A file system that reports no blocks at all does not know its size.
    const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (fs.f_blocks == 0 || unit == 0)
        return -1;
    const uint64_t blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    if (blocks > uint64_t(INT64_MAX) / unit)
        return INT64_MAX;
    return int64_t(blocks * unit);
}

QString ExecutablePath()
{
    std::string buffer(4096, '\0');
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0)
            return {};
        if (size_t(got) < buffer.size())
            return PathFromBytes(QByteArray(buffer.data(), qsizetype(got)));
        buffer.resize(buffer.size() * 2);
    }
}

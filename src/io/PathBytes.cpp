// File names as bytes and as the program's text, the same on every system.
#include "io/FilePaths.h"

#include <algorithm>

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

QString WithoutClosingSlashes(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed;
}

QString ParentFolderOf(const QString& folder)
{
    const QString trimmed = WithoutClosingSlashes(folder);
    return trimmed.left(trimmed.lastIndexOf(u'/') + 1);
}

bool SameFileState(const PathInfo& a, const PathInfo& b)
{
    return a.Exists == b.Exists && a.Regular == b.Regular && a.Size == b.Size &&
           a.ModifiedSeconds == b.ModifiedSeconds && a.ModifiedNanoseconds == b.ModifiedNanoseconds &&
           a.Device == b.Device && a.Inode == b.Inode && a.ChangedSeconds == b.ChangedSeconds &&
           a.ChangedNanoseconds == b.ChangedNanoseconds;
}

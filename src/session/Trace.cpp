#include "session/Trace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/FilePaths.h"
#include "io/SafeFile.h"

namespace Session
{

Trace::~Trace()
{
    Close();
}

TraceOpenOutcome Trace::Open(const QString& path)
{
    Close();
    Error.clear();
    const auto failed = [](const QString& reason) { return TraceOpenOutcome{TraceOpenStatus::Failed, reason}; };
    const auto notRegular = [](unsigned mode) {
        return TraceOpenOutcome{TraceOpenStatus::NotRegular, NotRegularReason(mode)};
    };
    if (path == QStringLiteral("-")) {
        File = stderr;
        OwnsFile = false;
    } else {
        // What is not a regular file is not opened at all (opening a serial
        // device may change its lines). The name may change meanwhile:
        // O_NONBLOCK keeps a pipe put there from blocking the open, and the
        // open file itself is looked at again.
        const QByteArray name = PathToBytes(path);
        struct stat entry {
        };
        if (::stat(name.constData(), &entry) == 0 && !S_ISREG(entry.st_mode))
            return notRegular(entry.st_mode);
        const int fd =
            ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd < 0)
            return failed(QString::fromLocal8Bit(std::strerror(errno)));
        struct stat info {
        };
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            // A file whose kind cannot be told is refused as one that is
            // not regular.
            ::close(fd);
            return notRegular(info.st_mode);
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(File = ::fdopen(fd, "a"))) {
            const int code = errno;
            ::close(fd);
            return failed(QString::fromLocal8Bit(std::strerror(code)));
        }
        OwnsFile = true;
    }
    Clock.start();
    Note("trace of mvq40-setup " MVQ_VERSION_TEXT);
    return {TraceOpenStatus::Opened, {}};
}

void Trace::Close()
{
    if (File && OwnsFile)
        std::fclose(File);
    File = nullptr;
    OwnsFile = false;
}

void Trace::Sent(std::string_view lineWithoutCr)
{
    Write('>', lineWithoutCr);
}

void Trace::Received(std::string_view lineWithoutCr)
{
    Write('<', lineWithoutCr);
}

void Trace::Note(std::string_view text)
{
    Write('!', text);
}

void Trace::Note(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    Write('!', std::string_view(bytes.constData(), size_t(bytes.size())));
}

std::string Trace::Escaped(std::string_view text, Kept kept)
{
    std::string escaped;
    escaped.reserve(text.size());
    static const char Digits[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = kept == Kept::PrintableAscii ? c >= 0x20 && c <= 0x7E && c != '\\' : c >= 0x20 && c != 0x7F;
        if (keep) {
            escaped += char(c);
        } else {
            escaped += "\\x";
            escaped += Digits[c >> 4];
            escaped += Digits[c & 15];
        }
    }
    return escaped;
}

std::string Trace::Record(double milliseconds, char direction, std::string_view text)
{
    char head[32];
    std::snprintf(head, sizeof head, "%10.3f %c ", milliseconds, direction);
    return head + Escaped(text, Kept::PrintableAscii);
}

void Trace::Write(char direction, std::string_view text)
{
    if (!File)
        return;
    const double ms = double(Clock.nsecsElapsed()) / 1e6;
    std::string record = Record(ms, direction, text);
    record += '\n';
    // Each record goes out at once, so that the trace is whole up to the
    // moment the program stopped.
    errno = 0;
    if (std::fwrite(record.data(), 1, record.size(), File) != record.size() || std::fflush(File) != 0) {
        Error = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
        std::clearerr(File);
    }
}

} // namespace Session

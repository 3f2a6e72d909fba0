#include "session/Trace.h"

#include "session/TraceFile.h"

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
    if (path == QStringLiteral("-")) {
        File = stderr;
        OwnsFile = false;
    } else {
        const TraceFileOutcome opened = OpenTraceFile(path);
        if (opened.Status != TraceOpenStatus::Opened)
            return {opened.Status, opened.Reason};
        File = opened.File;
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

#include "io/PrintTexts.h"

#include <algorithm>
#include <functional>

#include "core/printout/PrintLayout.h"
#include "io/FilePaths.h"

namespace
{

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// A piece of a QLocale format: a field (a run of one ASCII letter), a
// literal in quotes, or other literal text.
struct FormatPiece {
    QString Text;
    QChar Letter; // the field's letter; null for a literal
    bool Quoted = false;
    bool Removed = false;
};

bool IsFormatLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QList<FormatPiece> FormatPieces(const QString& format)
{
    QList<FormatPiece> pieces;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype end = i + 1;
        FormatPiece piece;
        if (c == u'\'') {
            // Up to the closing quote; two quotes stand for one.
            while (end < format.size()) {
                if (format[end] == u'\'' && end + 1 < format.size() && format[end + 1] == u'\'')
                    end += 2;
                else if (format[end++] == u'\'')
                    break;
            }
            piece.Quoted = true;
        } else if (IsFormatLetter(c)) {
            while (end < format.size() && format[end] == c)
                ++end;
            piece.Letter = c;
        } else {
            while (end < format.size() && format[end] != u'\'' && !IsFormatLetter(format[end]))
                ++end;
        }
        piece.Text = format.mid(i, end - i);
        pieces.append(piece);
        i = end;
    }
    return pieces;
}

// Blanks and commas of the scripts the locales use.
bool IsSeparator(QChar c)
{
    return c.isSpace() || c == u',' || c == u'\u060C' || c == u'\uFF0C' || c == u'\u3001';
}

bool IsField(const FormatPiece& piece)
{
    return !piece.Letter.isNull() && !piece.Removed;
}

// The format without the fields `drop` picks, and the separators next to
// them: those after the field where another field follows, else those
// before it; brackets around it go too.
QString WithoutFields(const QString& format, const std::function<bool(const FormatPiece&)>& drop)
{
    QList<FormatPiece> pieces = FormatPieces(format);
    const auto plain = [&pieces](qsizetype i) {
        return i >= 0 && i < pieces.size() && pieces[i].Letter.isNull() && !pieces[i].Quoted;
    };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i].Letter.isNull() || !drop(pieces[i]))
            continue;
        pieces[i].Removed = true;
        QString* before = plain(i - 1) ? &pieces[i - 1].Text : nullptr;
        QString* after = plain(i + 1) ? &pieces[i + 1].Text : nullptr;
        if (before && after && before->endsWith(u'(') && after->startsWith(u')')) {
            before->chop(1);
            after->remove(0, 1);
        }
        const bool fieldAfter = std::any_of(pieces.begin() + i + 1, pieces.end(), IsField);
        if (fieldAfter && after) {
            while (!after->isEmpty() && IsSeparator(after->front()))
                after->remove(0, 1);
        } else if (!fieldAfter) {
            while (before && !before->isEmpty() && IsSeparator(before->back()))
                before->chop(1);
            while (after && !after->isEmpty() && IsSeparator(after->front()))
                after->remove(0, 1);
        }
    }
    QString out;
    for (const FormatPiece& piece : pieces)
        if (!piece.Removed)
            out += piece.Text;
    return out;
}

// Whether the format has a field of that letter; of any letter when null.
bool HasField(const QString& format, QChar letter = QChar())
{
    const QList<FormatPiece> pieces = FormatPieces(format);
    return std::any_of(pieces.begin(), pieces.end(), [letter](const FormatPiece& p) {
        return !p.Letter.isNull() && (letter.isNull() || p.Letter == letter);
    });
}

} // namespace

QString TimeFormatWithoutZone(const QString& format)
{
    return WithoutFields(format, [](const FormatPiece& p) { return p.Letter == u't'; });
}

QString DateFormatWithoutWeekday(const QString& format)
{
    return WithoutFields(format, [](const FormatPiece& p) { return p.Letter == u'd' && p.Text.size() >= 3; });
}

DateTimeFormats LongDateTimeFormats(const QString& longDate, const QString& longTime)
{
    DateTimeFormats formats;
    formats.Locale = QLocale::system();
    formats.LongDate = longDate.isEmpty() ? formats.Locale.dateFormat(QLocale::LongFormat) : longDate;
    // The footer's times carry no zone, which would only make the line
    // longer ("14:08:33 Coordinated Universal Time" in some locales).
    formats.LongTime =
        TimeFormatWithoutZone(longTime.isEmpty() ? formats.Locale.timeFormat(QLocale::LongFormat) : longTime);
    if (!HasField(formats.LongTime, u's'))
        formats.LongTime = QStringLiteral("HH:mm:ss");
    for (const QString& date :
         {DateFormatWithoutWeekday(formats.LongDate), formats.Locale.dateFormat(QLocale::ShortFormat)}) {
        if (HasField(date) && date != formats.LongDate && !formats.ShorterDates.contains(date))
            formats.ShorterDates << date;
    }
    return formats;
}

namespace
{

std::string DateText(const QDateTime& when, const QString& format, const DateTimeFormats& formats)
{
    return Utf8(formats.Locale.toString(when, format));
}

std::string TimeText(const QDateTime& when, const DateTimeFormats& formats)
{
    return Utf8(formats.Locale.toString(when, formats.LongTime));
}

} // namespace

std::vector<std::string> PrintLinesOf(const QDateTime& now, const DateTimeFormats& formats)
{
    const std::string time = TimeText(now, formats);
    std::vector<std::string> lines{PrintLineText(DateText(now, formats.LongDate, formats), time)};
    for (const QString& date : formats.ShorterDates)
        lines.push_back(PrintLineText(DateText(now, date, formats), time));
    return lines;
}

QString FileLineOf(const QString& programDirectory, const QString& currentProjectFile, const DateTimeFormats& formats)
{
    if (currentProjectFile.isEmpty())
        return QString::fromStdString(FileLineText({}, false, {}, {}));
    // The name as the user reads it; the file as the file system has it.
    const std::string name = Utf8(DisplayPath(currentProjectFile));
    const PathInfo info = InfoOf(programDirectory + currentProjectFile);
    if (!info.Exists)
        return QString::fromStdString(FileLineText(name, false, {}, {}));
    const QDateTime stamp =
        QDateTime::fromMSecsSinceEpoch(info.ModifiedSeconds * 1000 + info.ModifiedNanoseconds / 1000000);
    return QString::fromStdString(
        FileLineText(name, true, DateText(stamp, formats.LongDate, formats), TimeText(stamp, formats)));
}

void SetFooterTexts(PrintPage& page, const QString& programDirectory, const QString& currentProjectFile,
                    const QDateTime& now, const DateTimeFormats& formats)
{
    page.FileLine = FileLineOf(programDirectory, currentProjectFile, formats).toStdString();
    page.FileName = currentProjectFile.isEmpty() ? std::string() : Utf8(DisplayPath(currentProjectFile));
    page.PrintLines = PrintLinesOf(now, formats);
}

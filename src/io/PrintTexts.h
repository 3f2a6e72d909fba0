// What a print job takes from its surroundings: the footer lines in the
// user's date and time formats, and the check that a PDF file reached the
// disk whole. Qt Core only; shared by the window's Print and the command
// line.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

struct PrintPage;

// The user's date and time formats for the footer, read once at start-up.
struct DateTimeFormats {
    QLocale Locale;
    QString LongDate;
    // The long time format to the second, without the time zone.
    QString LongTime;
    // Shorter forms of the date, for a print line that has to give way:
    // the long date without its weekday, the short date.
    QStringList ShorterDates;
};

// The long date and time formats given (QLocale format strings), or the
// system locale's where one is empty; the time without its zone, to the
// second.
DateTimeFormats LongDateTimeFormats(const QString& longDate = {}, const QString& longTime = {});

// A QLocale format without its time-zone field ("t"), or without the
// weekday's name ("ddd", "dddd"), and without the blanks, commas or
// brackets that only set that field apart. "h:mm:ss AP t" gives
// "h:mm:ss AP", "H:mm:ss (t)" "H:mm:ss", "dddd, d. MMMM yyyy"
// "d. MMMM yyyy".
QString TimeFormatWithoutZone(const QString& format);
QString DateFormatWithoutWeekday(const QString& format);

// "Print:   <long date>   <long time>", then the same with each of the
// shorter dates: the forms the footer may use, longest first.
std::vector<std::string> PrintLinesOf(const QDateTime& now, const DateTimeFormats& formats);
// "File:   " and the current project file with its last-modified date and
// time, "????" for what cannot be known.
QString FileLineOf(const QString& programDirectory, const QString& currentProjectFile, const DateTimeFormats& formats);
// The page's footer: its file line and file name for the current project
// file in the program folder, and the print line's forms for `now`.
void SetFooterTexts(PrintPage& page, const QString& programDirectory, const QString& currentProjectFile,
                    const QDateTime& now, const DateTimeFormats& formats);

// The PDF writer reports no failed write: a file on a full disk just
// stops short. A whole file is on the disk and ends with the end-of-file
// marker, which the writer puts last. Empty when the file is whole (or is
// a device or a pipe); else what went wrong, for the user, and the broken
// file is removed.
QString PdfNotWhole(const QString& path);

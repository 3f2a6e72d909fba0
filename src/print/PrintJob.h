// What a print job takes from the window and its surroundings: the page's
// texts and check boxes, the footer lines in the user's formats.
#pragma once

#include <QDateTime>
#include <QString>

#include <string>
#include <vector>

#include "print/PrintLayout.h"
#include "print/PrintState.h"

class TMVQ40Setup;
struct Environment;

// The formats the environment names, or the system locale's long formats
// where it names none; the time without its zone, to the second.
DateTimeFormats LongDateTimeFormats(const Environment& env);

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

// The texts of the description and the setting lists and the states of
// the check boxes as the window shows them; the footer lines and the
// printer's values are left for the job to fill in.
PrintPage PrintPageOf(const TMVQ40Setup& window);

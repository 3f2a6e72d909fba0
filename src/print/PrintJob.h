// What a print job takes from the window and its surroundings: the page's
// texts and check boxes, the footer lines in the user's formats.
#pragma once

#include <QDateTime>
#include <QString>

#include "print/PrintLayout.h"
#include "print/PrintState.h"

class TMVQ40Setup;
struct Environment;

// The formats the environment names, or the system locale's long formats
// where it names none.
DateTimeFormats LongDateTimeFormats(const Environment& env);

// "Print:   <long date>   <long time>".
QString PrintLineOf(const QDateTime& now, const DateTimeFormats& formats);
// "File:   " and the current project file with its last-modified date and
// time, "????" for what cannot be known.
QString FileLineOf(const QString& programDirectory, const QString& currentProjectFile, const DateTimeFormats& formats);

// The texts of the description and the setting lists and the states of
// the check boxes as the window shows them; the footer lines and the
// printer's values are left for the job to fill in.
PrintPage PrintPageOf(const TMVQ40Setup& window);

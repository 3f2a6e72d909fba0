// State of this subsystem that the main window holds for the whole run.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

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

struct PrintState {
    DateTimeFormats Formats;
    // True from a click on Print until the job has been handed over or
    // given up; a click let through meanwhile starts no second job.
    bool JobRunning = false;
};

// State of this subsystem that the main window holds for the whole run.
#pragma once

#include <QLocale>
#include <QString>

// The user's long date and time formats, read once at start-up.
struct DateTimeFormats {
    QLocale Locale;
    QString LongDate;
    QString LongTime;
};

struct PrintState {
    DateTimeFormats Formats;
    // True from a click on Print until the job has been handed over or
    // given up; a click let through meanwhile starts no second job.
    bool JobRunning = false;
};

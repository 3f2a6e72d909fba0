// State of the close requests that wait for a Read or Write to end.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

struct CloseRequestState {
    // A request came while a Read ran.
    bool DuringRead = false;
    // The saved project selected when the last Read began; empty when the
    // description box was in EntryMode.
    QString ReadStartDescription;
    // Runs while a close is held, until the transfer has ended.
    std::unique_ptr<QTimer> Watch;
    // After a signal: answers message boxes as they open (an event filter on
    // the application), since nobody may be there to answer them.
    std::unique_ptr<QObject> BoxAnswerer;
};

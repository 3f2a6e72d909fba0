// State of the close requests that wait for a Read or Write to end.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

struct CloseRequestState {
    // A close was asked for while a transfer ran; carried out once it has
    // ended.
    bool Held = false;
    // A request came by a signal: nobody may be there to answer a message
    // box, so the boxes are answered as they open.
    bool BySignal = false;
    // A request came while a Read ran.
    bool DuringRead = false;
    // The saved project selected when the last Read began; empty when the
    // description box was in EntryMode.
    QString ReadStartDescription;
    // Runs while a close is held, until the transfer has ended.
    std::unique_ptr<QTimer> Watch;
    // Answers message boxes as they open (an event filter on the
    // application).
    std::unique_ptr<QObject> BoxAnswerer;
};

// The texts of the link and the device session, exactly as the window shows
// them: the message boxes and the status line's target texts. One definition
// for the window and the command line.
#pragma once

#include <QString>

namespace Session::Messages
{
extern const QString NoPortSelected;       // "No port selected"
extern const QString NoResponseNotPressed; // no answer to the first block, or to identification
extern const QString NoResponseReleased;   // no answer to a later block
extern const QString VersionNotSupported;
extern const QString UnknownUnit;
// "Found n errors verifying data in target   \r\n"
QString VerifyErrors(int count);
} // namespace Session::Messages

// The status line's target texts, in the order a connect shows them.
namespace Session::Status
{
extern const QString OpeningPort;       // "Opening port"
extern const QString PressTargetButton; // "Press target button"
extern const QString Identified;        // "ZQT52"
extern const QString NotFound;          // "Not found"
extern const QString UnknownUnit;       // "Unknown unit"
} // namespace Session::Status

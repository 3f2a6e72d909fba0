/*
 * Holds the fixed user texts as shared constants and builds the one text that carries a number.
 * The constants are namespace-scope objects, so static initialisers in other source files must not
 * rely on them being constructed yet.
 */
#include "session/Messages.h"

namespace Session::Messages
{
const QString NoPortSelected = QStringLiteral("No port selected");
const QString NoResponseNotPressed =
    QStringLiteral("No responce from target\r\n\r\nOr the target button was not pressed   ");
const QString NoResponseReleased =
    QStringLiteral("No responce from target\r\n\r\nOr the target button was released   ");
const QString VersionNotSupported = QStringLiteral("Targets software version\r\nis not supported\r\n");
const QString UnknownUnit = QStringLiteral("Found unknown unit   \r\n");

QString VerifyErrors(int count)
{
    // The count takes the place of %1: 3 gives "Found 3 errors", and 0 gets no special text.
    return QStringLiteral("Found %1 errors verifying data in target   \r\n").arg(count);
}
} // namespace Session::Messages

namespace Session::Status
{
const QString OpeningPort = QStringLiteral("Opening port");
const QString PressTargetButton = QStringLiteral("Press target button");
const QString Identified = QStringLiteral("ZQT52");
const QString NotFound = QStringLiteral("Not found");
const QString UnknownUnit = QStringLiteral("Unknown unit");
} // namespace Session::Status

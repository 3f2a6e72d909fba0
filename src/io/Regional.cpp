#include "io/Regional.h"

#include <QLocale>
#include <QString>

std::u16string UserDecimalSeparator(QChar chosen)
{
    QString separator = chosen.isNull() ? QLocale::system().decimalPoint() : QString(chosen);
    if (separator.isEmpty())
        separator = QStringLiteral(".");
    return separator.toStdU16String();
}

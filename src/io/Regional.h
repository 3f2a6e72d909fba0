// The user's regional formats that the settings' texts take. Qt Core.
#pragma once

#include <QChar>

#include <string>

// The decimal separator of the lists' values: `chosen` unless it is the
// null character, else the system locale's; "." when that has none.
std::u16string UserDecimalSeparator(QChar chosen = QChar());

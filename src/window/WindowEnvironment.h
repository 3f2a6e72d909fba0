// What the window takes from its surroundings, where a test stands in for
// what it cannot drive: message boxes, the print dialog, free disk space,
// the user's regional settings and the serial line.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "session/Transport.h"
#include "window/MessageBoxDialogs.h"

class QPrinter;
class QWidget;

// Everything the window takes from its surroundings at construction.
// Empty members fall back to the real thing (the system locale, the
// file system, QPrintDialog, QMessageBox).
struct Environment {
    // The program folder (io/ProgramFolder.h), ending with "/".
    QString ProgramDirectory;
    // Full path of the INI file.
    QString IniPath;
    // Message boxes; null: QMessageBox owned by the window.
    std::shared_ptr<IDialogs> Dialogs;
    // Free bytes on the file system that holds the folder; negative when
    // that cannot be known, which is no full disk: the write's own errors
    // decide. Null: statvfs() of the folder itself.
    std::function<int64_t(const QString& folder)> FreeSpace;
    // The user's decimal separator; null character: the system locale's.
    QChar DecimalSeparator;
    // Long date and time formats (QLocale format strings); empty: the
    // system locale's.
    QString LongDateFormat;
    QString LongTimeFormat;
    // Runs the print dialog on the printer; returns true for OK.
    // Null: QPrintDialog.
    std::function<bool(QPrinter& printer, QWidget* parent)> RunPrintDialog;
    // Device paths for port names when the INI file maps none.
    // Null: "COMn" is /dev/ttyS<n-1>.
    std::function<QString(const QString& portName)> DefaultPortDevice;
    // The line under the serial link. Null: the serial port.
    std::function<std::unique_ptr<Session::Transport>()> LinkLine;
    // False: the window without its History page, as [Setup] History=0
    // makes it.
    bool HistoryPage = true;
};

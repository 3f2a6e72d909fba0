/*
 * Splits the process's wide command line itself, ignoring argc and argv; LocalFree releases the
 * array once its words are copied.
 */
#include "io/CommandLine.h"

#include <windows.h>

#include <shellapi.h>

QStringList CommandLineArguments(int, char*[])
{
    QStringList arguments;
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!words)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments << QString::fromWCharArray(words[i]);
    ::LocalFree(words);
    return arguments;
}

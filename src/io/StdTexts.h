// The texts of the Qt-free layers as the Qt layers show them: UTF-8 in a
// std::string (port names, the printout's texts, the port help), UTF-16
// in a std::u16string (setting names and values), and back. A path is no
// such text: its bytes are the file system's (io/FilePaths.h PathToBytes).
#pragma once

#include <QString>

#include <string>

inline QString FromUtf8(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

inline std::string Utf8Of(const QString& text)
{
    return text.toStdString();
}

inline QString FromUtf16(const std::u16string& utf16)
{
    return QString::fromStdU16String(utf16);
}

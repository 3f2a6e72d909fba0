// Texts of the project store in the window's terms: file names, and
// descriptions held as Windows-1252 bytes in the image.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

#include "core/model/ImageWords.h"

// The most a project file may hold to be read. The program writes at most
// 17 lines of 45 bytes (750 bytes); a file larger than a megabyte is no
// project, however many blank lines a hand-edited one may carry.
inline constexpr int64_t MaxProjectFileSize = 1 << 20;

// The file-name part of a path: what follows the last "/".
QString FileNamePart(const QString& path);
// Whether a folder entry is named like a project file: "*.DHX", the
// extension in any letter case.
bool IsProjectFileName(const QString& name);
// The same of a name's bytes as the file system has them.
bool IsProjectFileName(QByteArrayView name);

// The description in an image's description field (1 to 63 characters),
// or the empty text.
QString DescriptionText(const ImageWords& image);
// Puts a description into an image's description field; characters past
// the 63rd are not written.
void SetDescriptionText(ImageWords& image, const QString& description);

// A text as the INI file holds it (Windows-1252), and back.
std::string ProfileText(const QString& text);
QString FromProfileText(const std::string& bytes);

// Texts of the project store in the window's terms: file names, and
// descriptions held as Windows-1252 bytes in the image.
#pragma once

#include <QString>

#include "model/ImageWords.h"

// The file-name part of a path: what follows the last "/".
QString FileNamePart(const QString& path);
// Whether a folder entry is named like a project file: "*.DHX", the
// extension in any letter case.
bool IsProjectFileName(const QString& name);

// The description in an image's description field (1 to 63 characters),
// or the empty text.
QString DescriptionText(const ImageWords& image);
// Puts a description into an image's description field; characters past
// the 63rd are not written.
void SetDescriptionText(ImageWords& image, const QString& description);

// A text as the INI file holds it (Windows-1252), and back.
std::string ProfileText(const QString& text);
QString FromProfileText(const std::string& bytes);

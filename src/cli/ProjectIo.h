// Project files for the command line: the same records the window reads
// and writes (core/project/IntelHex.h), the same bounded read of regular files
// and the same safe replacement on writing (io/SafeFile.h), without
// the window's boxes. Qt Core only.
#pragma once

#include <QString>

#include "core/model/ImageWords.h"
#include "core/model/ParameterCatalogue.h"

// Reads a project file into `image`, which starts as the default image of
// the catalogue, as the window's project image does: words the file does
// not carry keep their default. False with the message for the user in
// *error (the reader's message and the system's reason); `image` is then
// unchanged.
bool LoadProjectFile(const QString& path, const Catalogue& catalogue, ImageWords& image, QString* error);

// Writes the image as the window's Save does, byte for byte: the records
// are made in memory, each checked against the free space, and the file is
// replaced only once all of it is on the disk. False with the message in
// *error; the old file is then as it was, unless *error says otherwise.
bool SaveProjectFile(const QString& path, const ImageWords& image, QString* error);

// The project file's bytes for an image, as Save writes them.
QByteArray ProjectFileContent(const ImageWords& image);

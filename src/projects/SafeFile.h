// Writing a file so that a failure never costs what was there before: the
// new content goes into a temporary file in the same folder, which replaces
// the old file only once all of it is on the disk.
#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Flushes the file, forces its content onto the disk and puts it in place
// of the old file. False when any of that failed; the old file is then
// left as it was.
bool CommitToDisk(QSaveFile& file);

// Writes the whole content in that way.
bool WriteFileSafely(const QString& path, const QByteArray& content);

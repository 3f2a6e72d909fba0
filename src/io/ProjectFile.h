// Reading a project file, for the window, the command line and the look at
// a shared folder alike: only a regular file of at most MaxProjectFileSize
// bytes is read (SafeFile.h), its Intel HEX records go into an image of
// their own (core/project/IntelHex.h), and its description is taken from
// that image. The texts the user is told of a file that cannot be parsed
// are made here too, in the two forms the programs show them (those of a
// file that cannot be read come from SafeFile.h). Qt Core.
#pragma once

#include <QString>

#include <functional>

#include "core/model/ImageWords.h"
#include "io/SafeFile.h"

// What reading a project file came to.
enum class ProjectReadStatus {
    Read,       // every line passed: Image holds the file's settings
    Unreadable, // the file could not be read (File says why)
    Unparsable, // a line broke a rule of the records
};

struct ProjectReadOutcome {
    ProjectReadStatus Status = ProjectReadStatus::Unreadable;
    // For Read: the start image with the words the file carries; otherwise
    // the start image as it was.
    ImageWords Image{};
    // For Read: the description the file holds, or empty when it has none.
    QString Description;
    // The bounded read as it went: its bytes, the file's state, the
    // system's reason.
    FileReadOutcome File;
};

// Reads the project file at `path` into a copy of `start` (the default
// image, so that words the file does not carry keep their default). The
// records are taken in pieces; `betweenLines`, when given, runs after each
// line (the window handles its messages there and never sees half a file).
ProjectReadOutcome ReadProjectImage(const QString& path, const ImageWords& start,
                                    const std::function<void()>& betweenLines = {});

// The two halves of ReadProjectImage, for a caller that takes note of the
// file between them: the bounded read, and the records of what it read.
// listedRegular: as for ReadRegularFile (the scan's listing said so).
FileReadOutcome ReadProjectBytes(const QString& path, bool listedRegular = false);
ProjectReadOutcome ParseProjectBytes(FileReadOutcome file, const ImageWords& start,
                                     const std::function<void()>& betweenLines = {});

// The hash by which a project file's content is known again.
size_t ProjectContentHash(const QByteArray& content);

// The message of a project file that was read but broke a rule: the
// window's box ("Error parsing data from:\r\nPATH\r\n") and the command
// line's one line ("Error parsing data from: PATH").
QString ParseErrorText(const QString& path);
QString ParseErrorLine(const QString& path);

// The message of a project read that failed, on one line.
QString ProjectReadErrorLine(const QString& path, const ProjectReadOutcome& read);

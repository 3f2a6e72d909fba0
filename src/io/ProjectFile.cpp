#include "io/ProjectFile.h"

#include <QHash>

#include <string>
#include <string_view>
#include <vector>

#include "core/project/IntelHex.h"
#include "io/FilePaths.h"
#include "io/ProjectText.h"

FileReadOutcome ReadProjectBytes(const QString& path, bool listedRegular)
{
    // Only a regular file is read, and only up to a bound: a pipe or a
    // device named like a project file never blocks the program, a huge
    // file never exhausts it.
    return ReadRegularFile(path, MaxProjectFileSize, listedRegular);
}

ProjectReadOutcome ReadProjectImage(const QString& path, const ImageWords& start,
                                    const std::function<void()>& betweenLines)
{
    return ParseProjectBytes(ReadProjectBytes(path), start, betweenLines);
}

ProjectReadOutcome ParseProjectBytes(FileReadOutcome file, const ImageWords& start,
                                     const std::function<void()>& betweenLines)
{
    ProjectReadOutcome outcome;
    outcome.Image = start;
    outcome.File = std::move(file);
    if (outcome.File.Status != FileReadStatus::Read) {
        outcome.Status = ProjectReadStatus::Unreadable;
        return outcome;
    }
    ImageWords image = start;
    bool parsed = true;
    IntelHex::LineSplitter splitter;
    std::vector<std::string> lines;
    const std::string_view bytes(outcome.File.Bytes.constData(), size_t(outcome.File.Bytes.size()));
    constexpr size_t Piece = 4096;
    bool more = true;
    for (size_t at = 0; more; at += Piece) {
        if (at >= bytes.size()) {
            splitter.Finish(lines);
            more = false;
        } else {
            more = splitter.Feed(bytes.substr(at, Piece), lines);
        }
        for (const std::string& line : lines) {
            parsed = IntelHex::ApplyLine(line, image) && parsed;
            if (betweenLines)
                betweenLines();
        }
        lines.clear();
    }
    if (!parsed) {
        outcome.Status = ProjectReadStatus::Unparsable;
        return outcome;
    }
    outcome.Status = ProjectReadStatus::Read;
    outcome.Image = image;
    outcome.Description = DescriptionText(image);
    return outcome;
}

size_t ProjectContentHash(const QByteArray& content)
{
    return qHash(content);
}

QString ParseErrorText(const QString& path)
{
    return QStringLiteral("Error parsing data from:\r\n") + DisplayPath(path) + QStringLiteral("\r\n");
}

QString ParseErrorLine(const QString& path)
{
    return QStringLiteral("Error parsing data from: ") + DisplayPath(path);
}

QString ProjectReadErrorLine(const QString& path, const ProjectReadOutcome& read)
{
    return read.Status == ProjectReadStatus::Unparsable ? ParseErrorLine(path)
                                                        : ReadErrorLine(path, read.File, MaxProjectFileSize);
}

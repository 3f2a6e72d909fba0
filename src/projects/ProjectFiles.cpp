// Project files of the window: writing the SetupImage, reading a file into
// the ProjectImage.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include "projects/IntelHex.h"
#include "projects/ProjectText.h"
#include "projects/SafeFile.h"
#include "shell/MVQ40a.h"
#include "ui_MVQ40a.h"

namespace
{

const QString WriteErrorText = QStringLiteral("Error writing to disk\r\n");

QString DiskFullText(int words)
{
    return QStringLiteral("The disk is full.\r\n\r\nThe first %1 words is written to disk.\r\n").arg(words);
}

// The records go into the temporary file beside the project file; each
// line is handed to the file system at once, so that a failure shows at
// the record that met it.
class SaveFileSink final : public IntelHex::RecordSink
{
  public:
    SaveFileSink(QSaveFile& file, std::function<int64_t()> freeSpace) : File(file), Free(std::move(freeSpace)) {}
    int64_t FreeSpace() override { return Free(); }
    bool Write(std::string_view line) override
    {
        return File.write(line.data(), qint64(line.size())) == qint64(line.size()) && File.flush();
    }
    void Yield() override { TMVQ40Setup::ProcessMessages(); }

  private:
    QSaveFile& File;
    std::function<int64_t()> Free;
};

} // namespace

void TMVQ40Setup::InitProjects() {}

void TMVQ40Setup::WriteProjectFile(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const auto freeSpace = [this, folder]() -> int64_t {
        if (Env.FreeSpace)
            return Env.FreeSpace(folder);
        const QStorageInfo storage(folder);
        return storage.isValid() ? storage.bytesAvailable() : -1;
    };
    ProcessMessages();
    // A project saved before is replaced only by a whole new file; a new
    // one keeps what reached the disk, as far as the disk had room.
    const bool existed = QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ErrorBox(WriteErrorText);
        return;
    }
    SaveFileSink sink(file, freeSpace);
    const IntelHex::WriteOutcome outcome = IntelHex::WriteImage(SetupImage, sink);
    const bool full = outcome.Result == IntelHex::WriteOutcome::DiskFull;
    if (outcome.Result == IntelHex::WriteOutcome::WriteFailed) {
        file.cancelWriting();
        ErrorBox(WriteErrorText);
        return;
    }
    if (full && existed) {
        file.cancelWriting();
        ErrorBox(DiskFullText(outcome.WordsWritten));
        return;
    }
    if (!CommitToDisk(file)) {
        ErrorBox(WriteErrorText);
        return;
    }
    if (full) {
        ErrorBox(DiskFullText(outcome.WordsWritten));
        return;
    }
    CurrentProjectFile = FileNamePart(path);
    RefreshTitle();
    InfoBox(QStringLiteral("All data is written to disk.\r\n"));
}

TMVQ40Setup::ReadResult TMVQ40Setup::ReadProjectFile(const QString& path)
{
    LoadDefaultProjectImage();
    // The file is read into a buffer of its own, so that window messages
    // handled between lines never see half of it in the ProjectImage.
    ImageWords image = ProjectImage;
    bool readable = true;
    bool parsed = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        readable = false;
    } else {
        IntelHex::LineSplitter splitter;
        std::vector<std::string> lines;
        char buffer[4096];
        bool more = true;
        while (more) {
            const qint64 got = file.read(buffer, sizeof buffer);
            if (got < 0) {
                readable = false;
                break;
            }
            if (got == 0) {
                splitter.Finish(lines);
                more = false;
            } else {
                more = splitter.Feed(std::string_view(buffer, size_t(got)), lines);
            }
            for (const std::string& line : lines) {
                parsed = IntelHex::ApplyLine(line, image) && parsed;
                ProcessMessages();
            }
            lines.clear();
        }
        file.close();
    }
    if (!readable) {
        ProjectImage = image;
        ErrorBox(QStringLiteral("Error reading ") + path + QStringLiteral(" from disk\r\n"));
        return ReadResult::Unreadable;
    }
    if (!parsed) {
        CurrentProjectFile.clear();
        LoadDefaultProjectImage();
        ErrorBox(QStringLiteral("Error parsing data from:\r\n") + path + QStringLiteral("\r\n"));
        return ReadResult::Unparsable;
    }
    ProjectImage = image;
    CurrentProjectFile = FileNamePart(path);
    return ReadResult::Loaded;
}

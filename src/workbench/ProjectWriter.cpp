/*
 * Turns an image into Intel HEX text in memory and hands that text to a single file write. In
 * SaveProject the sink asks for the free space and pauses between records, and the result of
 * WriteImage decides whether WriteWholeFile runs at all. ProjectFileContent makes the text alone
 * and touches no file.
 */
#include "workbench/ProjectWriter.h"

#include <algorithm>

#include "core/project/IntelHex.h"
#include "io/FilePaths.h"

namespace
{

// Keeps the slash: "a/b.DHX" gives "a/", and "/b.DHX" gives "/" rather than an empty path.
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("./") : path.left(slash + 1);
}

class HookedSink final : public IntelHex::MemorySink
{
  public:
    HookedSink(std::function<int64_t()> freeSpace, std::function<void()> between)
        : MemorySink(std::move(freeSpace)), Between(std::move(between))
    {
    }
    void Yield() override
    {
        // The hook may be empty, and calling an empty std::function throws.
        if (Between)
            Between();
    }

  private:
    std::function<void()> Between;
};

} // namespace

QByteArray ProjectFileContent(const ImageWords& image)
{
    IntelHex::MemorySink sink;
    IntelHex::WriteImage(image, sink);
    return QByteArray::fromStdString(sink.Text);
}

ProjectSaveOutcome SaveProject(const QString& path, const ImageWords& image, WriteMode mode,
                               const ProjectSaveHooks& hooks)
{
    ProjectSaveOutcome outcome;
    int64_t lastFree = -1;
    std::function<int64_t()> freeSpace = hooks.FreeSpace;
    if (!freeSpace) {
        const int64_t free = FreeBytes(FolderOf(path));
        // By value, since free ends with this block while the sink still calls the lambda.
        freeSpace = [free] { return free; };
    }
    // Keeps each answer, so that a refusal reports the figure it was based on.
    HookedSink sink([&] { return lastFree = freeSpace(); }, hooks.BetweenRecords);
    const IntelHex::WriteOutcome records = IntelHex::WriteImage(image, sink);
    outcome.Content = QByteArray::fromStdString(sink.Text);
    if (records.Status != IntelHex::WriteStatus::Written) {
        // Nothing is written: a file holding part of the settings would
        // read as a project with the rest at their defaults.
        outcome.Status = ProjectSaveStatus::DiskFull;
        // An unknown space (-1) is reported as 0.
        outcome.Free = std::max<int64_t>(0, lastFree);
        outcome.Reason = QStringLiteral("only %1 bytes are free there").arg(outcome.Free);
        return outcome;
    }
    outcome.File = WriteWholeFile(path, outcome.Content, mode);
    outcome.Reason = outcome.File.Reason;
    // A status without a case here would leave the outcome at its initial Failed.
    switch (outcome.File.Status) {
    case FileWriteStatus::Written:
        outcome.Status = ProjectSaveStatus::Saved;
        break;
    case FileWriteStatus::Exists:
        outcome.Status = ProjectSaveStatus::NameTaken;
        break;
    case FileWriteStatus::Failed:
        outcome.Status = ProjectSaveStatus::Failed;
        break;
    }
    return outcome;
}

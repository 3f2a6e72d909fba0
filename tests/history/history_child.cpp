// A second process for the history's tests:
//   history_child FOLDER               appends records to the history folder
//                                      again and again until it is killed;
//                                      says "appending" once before the first
//   history_child append FOLDER COUNT  appends COUNT records, then exits (0:
//                                      every one appended)
//   history_child create FOLDER COUNT TAG
//                                      writes FOLDER/name-<i>.DHX for i from 0
//                                      to COUNT - 1 as new files holding TAG,
//                                      printing "<i> won" or "<i> lost" (the
//                                      name was taken) for each
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#include "history/History.h"
#include "io/SafeFile.h"

namespace
{

History::Transfer Numbered(int n)
{
    ImageWords image{};
    for (int word = 0; word < ImageSize; ++word)
        image[size_t(word)] = uint16_t(n * 131 + word);
    History::Transfer transfer;
    transfer.Program = QStringLiteral("mvq40-cli");
    transfer.Version = QStringLiteral("1.20");
    transfer.Port = QStringLiteral("COM1");
    transfer.Device = QStringLiteral("/nonexistent/ttyUSB0");
    transfer.Operation = QStringLiteral("read");
    transfer.Description = QStringLiteral("Feeder %1 ").arg(n) + QString(400, u'x');
    transfer.Outcome = QStringLiteral("read");
    transfer.Image = image;
    return transfer;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "append") == 0) {
        History::Log log(QString::fromLocal8Bit(argv[2]));
        const int count = std::atoi(argv[3]);
        for (int n = 0; n < count; ++n)
            if (log.Append(Numbered(n)).Status != History::AppendStatus::Appended)
                return 1;
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "create") == 0) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        const int count = std::atoi(argv[3]);
        const QByteArray tag(argv[4]);
        for (int n = 0; n < count; ++n) {
            const FileWriteOutcome written =
                WriteWholeFile(folder + QStringLiteral("/name-%1.DHX").arg(n), tag, WriteMode::CreateNew);
            if (written.Status == FileWriteStatus::Failed)
                return 1;
            std::printf("%d %s\n", n, written.Status == FileWriteStatus::Written ? "won" : "lost");
        }
        return 0;
    }
    if (argc != 2)
        return 2;
    History::Log log(QString::fromLocal8Bit(argv[1]));
    std::puts("appending");
    std::fflush(stdout);
    for (int n = 0;; ++n)
        if (log.Append(Numbered(n)).Status != History::AppendStatus::Appended)
            return 1;
}

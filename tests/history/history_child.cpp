// Appends records to the history folder given, again and again, until it
// is killed; says "appending" once before the first.
#include <QCoreApplication>

#include <cstdio>

#include "history/History.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    History::Log log(QString::fromLocal8Bit(argv[1]));
    std::puts("appending");
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        ImageWords image{};
        for (int word = 0; word < ImageSize; ++word)
            image[size_t(word)] = uint16_t(n * 131 + word);
        History::Transfer transfer;
        transfer.Program = QStringLiteral("mvq40-cli");
        transfer.Version = QStringLiteral("1.20");
        transfer.Port = QStringLiteral("COM1");
        transfer.Device = QStringLiteral("/dev/null");
        transfer.Operation = QStringLiteral("read");
        transfer.Description = QStringLiteral("Feeder %1 ").arg(n) + QString(400, u'x');
        transfer.Outcome = QStringLiteral("read");
        transfer.Image = image;
        if (log.Append(transfer).Status != History::AppendStatus::Appended)
            return 1;
    }
}

// A program folder with a history as the programs write it (RecordLine,
// one record a line, numbered), of reads and writes on two devices; the
// newest two records, a read and the write after it on one device, keep
// their images. For the history benchmarks.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include "core/model/SetupImage.h"
#include "core/project/IntelHex.h"
#include "history/History.h"

namespace Bench
{

inline ImageWords BenchImage(int n)
{
    ImageWords image = DefaultImage();
    image[4] = uint16_t(n % 7);
    SetDescription(image, "Bench substation, feeder 1");
    return image;
}

// A program folder with an INI file and a history of `count` records.
inline bool MakeHistory(const QString& folder, int count)
{
    if (!QDir().mkpath(folder + QStringLiteral("/history")))
        return false;
    QFile ini(folder + QStringLiteral("/mvq40-setup.INI"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.close();
    QFile log(folder + QStringLiteral("/history/history.jsonl"));
    if (!log.open(QIODevice::WriteOnly))
        return false;
    History::Record record;
    record.User = QStringLiteral("engineer");
    record.Host = QStringLiteral("field-laptop");
    record.Program = QStringLiteral("mvq40-cli");
    record.Version = QStringLiteral("1.20");
    record.Port = QStringLiteral("COM3");
    record.UnitVersion = 1;
    for (int number = 1; number <= count; ++number) {
        const bool write = number % 2 == 0;
        const bool first = (number / 2) % 2 == 0;
        const int seconds = number * 7;
        record.Number = number;
        record.Local = QStringLiteral("2026-%1-%2T%3:%4:%5+01:00")
                           .arg(1 + seconds / 2419200 % 12, 2, 10, QLatin1Char('0'))
                           .arg(1 + seconds / 86400 % 28, 2, 10, QLatin1Char('0'))
                           .arg(seconds / 3600 % 24, 2, 10, QLatin1Char('0'))
                           .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(seconds % 60, 2, 10, QLatin1Char('0'));
        record.Utc = record.Local.left(19) + u'Z';
        record.Device = first ? QStringLiteral("/dev/ttyUSB0") : QStringLiteral("/dev/ttyUSB1");
        record.ById = QStringLiteral("/dev/serial/by-id/usb-Maker_Adapter_A%1-if00-port0").arg(first ? 1 : 2);
        record.Operation = write ? QStringLiteral("write") : QStringLiteral("read");
        record.ProjectFile =
            write ? QStringLiteral("/home/engineer/projects/%1.DHX").arg(number % 9999, 4, 10, QLatin1Char('0'))
                  : QString();
        record.Description = QStringLiteral("Riverside substation, feeder %1").arg(number % 40);
        record.Outcome = write ? QStringLiteral("written and verified") : QStringLiteral("read");
        const ImageWords image = BenchImage(number);
        record.Sha256 = History::Sha256Of(image);
        record.Image = QStringLiteral("20261225T171645Z-4711-%1.DHX").arg(number);
        if (number > count - 2) {
            // The newest read and write on the first device keep their images.
            record.Device = QStringLiteral("/dev/ttyUSB0");
            record.ById = QStringLiteral("/dev/serial/by-id/usb-Maker_Adapter_A1-if00-port0");
            IntelHex::MemorySink sink;
            IntelHex::WriteImage(image, sink);
            QFile file(folder + QStringLiteral("/history/") + record.Image);
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(sink.Text)) < 0)
                return false;
        }
        if (log.write(History::RecordLine(record) + '\n') < 0)
            return false;
    }
    return log.flush();
}

} // namespace Bench

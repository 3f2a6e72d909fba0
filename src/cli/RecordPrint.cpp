// record: the commissioning record of a write as PDF. Page 1 is the
// window's printout of the as-left image; then the unit, the port, when it
// was written and verified, the image's SHA-256, the settings in which the
// as-found and the as-left images differ, and the fields the engineer
// fills in by hand.
#include "cli/Cli.h"

#include <QJsonObject>

#include "cli/ImagePrint.h"
#include "cli/OutputTargets.h"
#include "cli/SettingsOutput.h"
#include "core/model/SettingNames.h"
#include "io/FilePaths.h"

namespace
{

const QString Rule = QString(48, u'_');

QString PortLine(const History::Record& record)
{
    QString line = QStringLiteral("Port: %1 (%2)").arg(record.Port, record.Device);
    if (!record.ById.isEmpty() && record.ById != record.Device)
        line += QStringLiteral(", %1").arg(record.ById);
    return line;
}

} // namespace

int Cli::PrintRecord()
{
    const QString refusal =
        ProjectOutputRefusal(Options.Output, {HistoryFolder() + QLatin1String(History::LogFileName)});
    if (!refusal.isEmpty())
        return Fail(CliBadInput, QStringLiteral("%1 is not written: %2").arg(DisplayPath(Options.Output), refusal));
    std::vector<History::Record> records;
    if (!LoadRecords(records))
        return CliBadInput;
    const auto noImage = [this](const History::Record& record) {
        return Fail(CliBadInput, QStringLiteral("Record %1 keeps no image: %2").arg(record.Number).arg(record.Outcome));
    };
    // The records named first, then the ones looked for.
    const History::Record* asFound = nullptr;
    if (!Options.AsFound.isEmpty()) {
        if (!FindRecord(records, Options.AsFound, &asFound))
            return CliBadInput;
        if (asFound->Image.isEmpty())
            return noImage(*asFound);
    }
    const History::Record* asLeft = nullptr;
    if (!Options.AsLeft.isEmpty()) {
        if (!FindRecord(records, Options.AsLeft, &asLeft))
            return CliBadInput;
    } else {
        // The latest write on the port of the latest record.
        for (size_t at = records.size(); at > 0 && !asLeft; --at)
            if (records[at - 1].Operation == QLatin1String("write") &&
                records[at - 1].Device == records.back().Device && !records[at - 1].Image.isEmpty())
                asLeft = &records[at - 1];
        if (!asLeft)
            return Fail(CliBadInput,
                        records.empty()
                            ? QStringLiteral("No transfers are recorded: there is no write to make a record of")
                            : QStringLiteral("No write is recorded on %1 (%2), the port of the latest record")
                                  .arg(records.back().Port, records.back().Device));
    }
    if (asLeft->Operation != QLatin1String("write"))
        return Fail(CliBadInput, QStringLiteral("Record %1 is a %2, not a write: a record is made of a write")
                                     .arg(asLeft->Number)
                                     .arg(asLeft->Operation));
    if (asLeft->Image.isEmpty())
        return noImage(*asLeft);
    if (Options.AsFound.isEmpty())
        asFound = PreviousOfDevice(records, *asLeft, QStringLiteral("read"));
    ImageWords left{}, found{};
    if (!RecordImage(*asLeft, left) || (asFound && !RecordImage(*asFound, found)))
        return CliBadInput;

    QStringList lines{QStringLiteral("Commissioning record"), QString()};
    lines << QStringLiteral("Unit: ZQT52, software version %1").arg(asLeft->UnitVersion) << PortLine(*asLeft);
    lines << QStringLiteral("Written: %1 (%2), %3").arg(asLeft->Local, asLeft->Utc, asLeft->Outcome);
    lines << QStringLiteral("By: %1 on %2, %3 %4").arg(asLeft->User, asLeft->Host, asLeft->Program, asLeft->Version);
    lines << QStringLiteral("Description: \"%1\"").arg(asLeft->Description);
    if (!asLeft->ProjectFile.isEmpty())
        lines << QStringLiteral("Project file: %1").arg(asLeft->ProjectFile);
    lines << QStringLiteral("As-left image SHA-256: %1").arg(asLeft->Sha256);
    lines << QStringLiteral("As left: record %1, image %2").arg(asLeft->Number).arg(asLeft->Image);
    lines << (asFound ? QStringLiteral("As found: record %1 (%2 of %3), image %4, SHA-256 %5")
                            .arg(asFound->Number)
                            .arg(asFound->Operation, asFound->Local, asFound->Image, asFound->Sha256)
                      : QStringLiteral("As found: no read of this device is recorded before it"));
    lines << QString();
    QJsonArray differencesJson;
    if (asFound) {
        const ImageNames names(Lists, CalibrationShownFor(found) || CalibrationShownFor(left));
        const std::vector<SettingDifference> differences = names.Differences(found, left);
        lines << (differences.empty() ? QStringLiteral("As found -> as left: no setting differs.")
                                      : QStringLiteral("As found -> as left, by setting:"));
        lines << DifferenceLines(differences, QStringLiteral("as found"), QStringLiteral("as left"));
        differencesJson = DifferencesJson(differences, QStringLiteral("as found"), QStringLiteral("as left"));
        lines << QString();
    }
    lines << QStringLiteral("Engineer's name: ") + Rule << QString() << QStringLiteral("Notes:");
    for (int n = 0; n < 4; ++n)
        lines << QString() << Rule + Rule.left(16);
    lines << QString() << QStringLiteral("Signature: ") + Rule.left(30) + QStringLiteral("   Date: ") + Rule.left(14);

    // The footer names the project written, else the image kept.
    const QString footerFile = asLeft->ProjectFile.isEmpty() ? HistoryFolder() + asLeft->Image : asLeft->ProjectFile;
    QString error;
    if (!PrintRecordToPdf(Lists, left, footerFile, lines, Options.Output, &error))
        return Fail(CliBadInput, error);
    if (Options.Json) {
        Document.insert(QStringLiteral("pdf"), DisplayPath(Options.Output));
        Document.insert(QStringLiteral("asLeft"), asLeft->Number);
        Document.insert(QStringLiteral("asFound"), asFound ? QJsonValue(asFound->Number) : QJsonValue());
        Document.insert(QStringLiteral("differences"), differencesJson);
    }
    OutcomeLine(QStringLiteral("The record of %1 %2 (record %3) is in %4")
                    .arg(asLeft->Operation, asLeft->Local)
                    .arg(asLeft->Number)
                    .arg(DisplayPath(Options.Output)));
    return CliOk;
}

// record: the commissioning record of a write as PDF. Page 1 is the
// window's printout of the as-left image; then the unit, the port and what
// "the device" stands for, when it was written and verified, the images'
// SHA-256, the as-found and the as-left settings in full side by side with
// the differences marked, and the engineer's name, notes and signature.
// Only a write that was written and verified is an as-left record, and its
// as-found is a read of the same device before it, or none.
#include "cli/Cli.h"

#include <QJsonObject>

#include "cli/ImagePrint.h"
#include "cli/OutputTargets.h"
#include "cli/SettingsOutput.h"
#include "core/model/SettingNames.h"
#include "history/RecordChoice.h"
#include "io/FilePaths.h"

namespace
{

const QString Rule = QString(48, u'_');

// A text of a file name, a description or the engineer's words as the
// page shows it: control characters as the terminal shows them (\xNN),
// and the characters that turn the direction of the text as \u202E, so
// that no name can hide or reorder what the page says.
QString PageText(const QString& text)
{
    QString shown;
    for (const QChar c : TerminalLine(text)) {
        const char16_t code = c.unicode();
        const bool turns = (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
                           code == 0x200F || code == 0x061C;
        shown +=
            turns ? QStringLiteral("\\u") + QString::number(code, 16).toUpper().rightJustified(4, u'0') : QString(c);
    }
    return shown;
}

QString PortLine(const History::Record& record)
{
    QString line = QStringLiteral("Port: %1 (%2)").arg(PageText(record.Port), PageText(record.Device));
    if (!record.ById.isEmpty() && record.ById != record.Device)
        line += QStringLiteral(", %1").arg(PageText(record.ById));
    return line;
}

// A row of the settings' table: the mark, the setting, its values.
QString Row(bool marked, const QStringList& cells)
{
    return (marked ? QStringLiteral("*") : QString()) + u'\t' + cells.join(u'\t');
}

// Whether a setting is a row of the table: every setting; a word no
// setting covers where it holds something other than the default image's
// word in either image, or differs between them.
bool Listed(const NamedSetting& setting, const ImageWords& found, const ImageWords& left, const ImageWords& defaults)
{
    return setting.Kind != NamedKind::Word || setting.Differs(found, defaults) || setting.Differs(left, defaults) ||
           setting.Differs(found, left);
}

// The project file a record names, as a path to look at: a path from the
// root as the command line records it; the window's are names in its
// program folder, the history folder's parent. Empty when not known.
QString ProjectPathOf(const History::Record& record, const QString& historyFolder)
{
    if (record.ProjectFile.isEmpty() || record.ProjectFile.startsWith(u'/'))
        return record.ProjectFile;
    if (record.Program == QLatin1String("mvq40-setup") && !record.ProjectFile.contains(u'/')) {
        QString folder = historyFolder;
        while (folder.endsWith(u'/'))
            folder.chop(1);
        return folder.left(folder.lastIndexOf(u'/') + 1) + record.ProjectFile;
    }
    return {};
}

} // namespace

int Cli::PrintRecord()
{
    const QString refusal =
        ProjectOutputRefusal(Options.Output, {HistoryFolder() + QLatin1String(History::LogFileName)});
    if (!refusal.isEmpty())
        return Fail(CliBadInput, QStringLiteral("%1 is not written: %2").arg(DisplayPath(Options.Output), refusal));
    // Read from the log's end as far back as the choices need.
    const std::unique_ptr<History::LogReader> log = OpenHistory();
    if (!log)
        return CliBadInput;
    // The records named first, then the ones chosen.
    int named[2] = {0, 0};
    const QString* numbers[2] = {&Options.AsLeft, &Options.AsFound};
    for (int at = 0; at < 2; ++at) {
        History::Record record;
        if (!numbers[at]->isEmpty() && !FindRecord(*log, *numbers[at], record))
            return CliBadInput;
        named[at] = record.Number;
    }
    const History::ChoiceOutcome left = History::ChooseAsLeft(*log, named[0]);
    if (!LogReadThrough(*log))
        return CliBadInput;
    if (left.Status != History::ChoiceStatus::Chosen)
        return Fail(CliBadInput, left.Reason);
    const History::Record* asLeft = &*left.Chosen;
    const History::ChoiceOutcome found = History::ChooseAsFound(*log, *asLeft, named[1]);
    if (!LogReadThrough(*log))
        return CliBadInput;
    if (found.Status == History::ChoiceStatus::Refused)
        return Fail(CliBadInput, found.Reason);
    const History::Record* asFound = found.Chosen ? &*found.Chosen : nullptr;
    ImageWords leftImage{}, foundImage{};
    if (!RecordImage(*asLeft, leftImage) || (asFound && !RecordImage(*asFound, foundImage)))
        return CliBadInput;
    // What the verify read back is what the device held: checked against
    // the digest the record keeps, as the image meant is.
    if (!asLeft->ReadBackSha256.isEmpty()) {
        const History::ImageLoadOutcome readBack = History::LoadReadBack(HistoryFolder(), *asLeft);
        if (readBack.Status != History::ImageLoadStatus::Loaded)
            return Fail(CliBadInput, readBack.Reason);
    }

    const QString projectPath = ProjectPathOf(*asLeft, HistoryFolder());
    const bool projectThere = !projectPath.isEmpty() && InfoOf(projectPath).Exists;
    QStringList lines{QStringLiteral("Commissioning record"), QString()};
    lines << QStringLiteral("Unit: ZQT52, software version %1").arg(asLeft->UnitVersion) << PortLine(*asLeft);
    lines << QStringLiteral("The device: the unit tells no serial number, so \"the device\" of this record is the "
                            "relay reached through the serial adapter named above, which held the description "
                            "\"%1\" when it was read.")
                 .arg(PageText(asFound ? asFound->Description : asLeft->Description));
    lines << QStringLiteral("Written: %1 (%2), %3").arg(asLeft->Local, asLeft->Utc, asLeft->Outcome);
    lines << QStringLiteral("By: %1 on %2, %3 %4")
                 .arg(PageText(asLeft->User), PageText(asLeft->Host), asLeft->Program, asLeft->Version);
    lines << QStringLiteral("Description: \"%1\"").arg(PageText(asLeft->Description));
    if (!asLeft->ProjectFile.isEmpty())
        lines << QStringLiteral("Project file: %1%2")
                     .arg(PageText(asLeft->ProjectFile),
                          projectThere ? QString() : QStringLiteral(" (no longer there; the image kept is below)"));
    lines << QStringLiteral("As-left image SHA-256: %1").arg(asLeft->Sha256);
    if (!asLeft->ReadBackSha256.isEmpty())
        lines << QStringLiteral("Read back by the verify, SHA-256: %1 (the same image)").arg(asLeft->ReadBackSha256);
    lines << QStringLiteral("As left: record %1, image %2").arg(asLeft->Number).arg(PageText(asLeft->Image));
    lines << (asFound ? QStringLiteral("As found: record %1 (%2 of %3), image %4, SHA-256 %5")
                            .arg(asFound->Number)
                            .arg(asFound->Operation, asFound->Local, PageText(asFound->Image), asFound->Sha256)
                      : QStringLiteral("As found: no as-found was read before this write: the settings the device "
                                       "held before it are not known."));
    // A write that did not succeed just before the as-found: what the
    // device was found holding is what that write left.
    if (const std::optional<History::Record> before = asFound ? History::WriteBefore(*log, *asFound) : std::nullopt;
        before && !History::Certifies(*before))
        lines << QStringLiteral("Before the as-found read, record %1, a write to this device (%2), was not verified: "
                                "%3. The as-found is what it left.")
                     .arg(before->Number)
                     .arg(before->Local, History::ShownOutcome(*log, *before));
    if (!LogReadThrough(*log))
        return CliBadInput;
    lines << QString();

    QJsonArray differencesJson;
    const ImageNames names =
        History::NamesFor(Settings, RecordNaming().CalibrateOption, asFound ? foundImage : leftImage, leftImage);
    if (asFound) {
        const std::vector<SettingDifference> differences = names.Differences(foundImage, leftImage);
        differencesJson = DifferencesJson(differences, QStringLiteral("as found"), QStringLiteral("as left"));
        lines << (differences.empty()
                      ? QStringLiteral("The settings as found and as left; no setting differs.")
                      : QStringLiteral("The settings as found and as left; * marks the %1 setting(s) that differ.")
                            .arg(differences.size()));
        lines << Row(false, {QStringLiteral("Setting"), QStringLiteral("As found"), QStringLiteral("As left")});
    } else {
        lines << QStringLiteral("The settings as left:");
        lines << Row(false, {QStringLiteral("Setting"), QStringLiteral("As left")});
    }
    for (const NamedSetting& setting : names.Settings()) {
        if (!Listed(setting, asFound ? foundImage : leftImage, leftImage, Defaults))
            continue;
        const QString name = Text(setting.Name());
        const QString value = PageText(Text(names.ValueText(setting, leftImage)));
        if (asFound)
            lines << Row(setting.Differs(foundImage, leftImage),
                         {name, PageText(Text(names.ValueText(setting, foundImage))), value});
        else
            lines << Row(false, {name, value});
    }
    // The engineer's part stays on one page.
    lines << QString() << QStringLiteral("\f");
    lines << QStringLiteral("Engineer's name: ") + (Options.By.isEmpty() ? Rule : PageText(Options.By)) << QString()
          << QStringLiteral("Notes:");
    if (Options.Note.isEmpty()) {
        for (int n = 0; n < 4; ++n)
            lines << QString() << Rule + Rule.left(16);
    } else {
        lines << PageText(Options.Note);
    }
    lines << QString() << QStringLiteral("Signature: ") + Rule.left(30) + QStringLiteral("   Date: ") + Rule.left(14);

    // The footer names the project written, with its date when it is still
    // there; else the image kept.
    const RecordFooter footer = asLeft->ProjectFile.isEmpty()
                                    ? RecordFooter{HistoryFolder() + asLeft->Image, true}
                                    : RecordFooter{projectThere ? projectPath : asLeft->ProjectFile, projectThere};
    QString error;
    if (!PrintRecordToPdf(Settings, leftImage, footer, lines, Options.Output, &error))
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

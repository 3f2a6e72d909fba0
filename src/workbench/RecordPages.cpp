/*
 * Turns a setup image into a printable page, and a write kept in the history into the text lines
 * of a commissioning record. PrintPageOfImage reads the words into choice texts, boxes and
 * description, and PrintPageWithFooter adds the footer to that page. CommissioningRecord picks the
 * as-left record first, since the as-found is chosen relative to it, then loads the images and
 * writes the lines in page order. Its outcome carries an Image and a Footer in the form
 * PrintPageWithFooter takes. Descriptions, notes and the names of users, hosts and files pass
 * through PageText before they reach a line.
 */
#include "workbench/RecordPages.h"

#include <QString>

#include "core/model/SetupImage.h"
#include "core/printout/PrintFields.h"
#include "core/text/Cp1252.h"
#include "history/RecordChoice.h"
#include "history/TransferRecords.h"
#include "io/FilePaths.h"
#include "session/Trace.h"

namespace Workbench
{

namespace
{

// ChoiceOfImage works back from the image's words to the index of the choice they hold. A negative
// index means that none fits; it is tested before the cast, which would turn it into a huge index.
std::string ListText(const Catalogue& catalogue, SettingId id, const ImageWords& image)
{
    const Setting& setting = catalogue[size_t(id)];
    const int choice = ChoiceOfImage(setting, image);
    if (choice < 0)
        return {};
    return QString::fromStdU16String(setting.Choices[size_t(choice)].Text).toStdString();
}

QString Text(std::u16string_view text)
{
    // The length is passed because a view need not end in a zero; fromUtf16 copies, so the result
    // may outlive the view.
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

const QString Rule = QString(48, u'_');

// A text of a file name, a description or the engineer's words as the
// page shows it: control characters as the terminal shows them (\xNN),
// and the characters that turn the direction of the text as \u202E, so
// that no name can hide or reorder what the page says.
QString PageText(const QString& text)
{
    QString shown;
    // Held in a variable so that the view's pointer and size come from one buffer that is still
    // alive while Escaped runs.
    const QByteArray bytes = text.toUtf8();
    const QString terminal = QString::fromStdString(Session::Trace::Escaped(
        std::string_view(bytes.constData(), size_t(bytes.size())), Session::Trace::Kept::AllButControls));
    for (const QChar c : terminal) {
        const char16_t code = c.unicode();
        // The embeddings and overrides, the isolates, and the single marks. All lie outside the
        // surrogate range, so testing one UTF-16 unit at a time misses none and never mistakes
        // half of a pair for one.
        const bool turns = (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E ||
                           code == 0x200F || code == 0x061C;
        shown +=
            turns ? QStringLiteral("\\u") + QString::number(code, 16).toUpper().rightJustified(4, u'0') : QString(c);
    }
    return shown;
}

QString PortLine(const History::Record& record)
{
    // Both texts go into one arg call, which replaces the two places in a single pass: a "%2"
    // inside the port's name stays as it is.
    QString line = QStringLiteral("Port: %1 (%2)").arg(PageText(record.Port), PageText(record.Device));
    if (!record.ById.isEmpty() && record.ById != record.Device)
        line += QStringLiteral(", %1").arg(PageText(record.ById));
    return line;
}

// A row of the settings' table: the mark, the setting, its values.
QString Row(bool marked, const QStringList& cells)
{
    // The tab after the mark is written for unmarked rows too, so the first cell is always the
    // mark and the columns line up: "*", name, values.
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
    // The folder and the name are joined without a separator, so the parent folder has to end with
    // "/". Any other relative path has no known base and falls through to the empty result.
    if (record.Program == QLatin1String("mvq40-setup") && !record.ProjectFile.contains(u'/')) {
        return ParentFolderOf(historyFolder) + record.ProjectFile;
    }
    return {};
}

} // namespace

PrintPage PrintPageOfImage(const Catalogue& catalogue, const ImageWords& image)
{
    // A relay's boxes are bits of its word, so any set bit under the mask ticks the box. The two
    // calibration boxes are ticked only when their word equals the marker exactly; another nonzero
    // value leaves them clear.
    return FilledPrintPage(
        QString::fromStdU16String(Cp1252::DecodeString(DescriptionOf(image))).toStdString(),
        [&](SettingId id) { return ListText(catalogue, id, image); },
        [&](int relay, RelayBox box) { return (image[size_t(RelayWord(relay))] & RelayBoxMask(box)) != 0; },
        image[CalibrateWord] == CalibrationMarker, image[DynEnbWord] == CalibrationMarker);
}

PrintPage PrintPageWithFooter(const Catalogue& catalogue, const ImageWords& image, const RecordFooter& footer,
                              const QDateTime& now, const DateTimeFormats& formats)
{
    PrintPage page = PrintPageOfImage(catalogue, image);
    const QString& path = footer.Path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so left(0) is an empty folder and mid(0) the whole
    // name. "/a/b" splits into "/a/" and "b".
    SetFooterTexts(page, path.left(slash + 1), path.mid(slash + 1), now, formats);
    // Replaces the line only after the footer texts are set, as it builds on the page's FileName
    // and must have the last word.
    if (!footer.Exists)
        page.FileLine = "File:   " + page.FileName + "   no longer exists";
    return page;
}

// Works in stages, any of which may end it: check the named records, choose as-left and as-found,
// load the images, write the lines. An early end can leave records or lines already filled in, so
// Status has to be looked at before anything else in the outcome.
CommissioningOutcome CommissioningRecord(History::LogReader& log, const QString& folder, const Catalogue& lists,
                                         bool calibrateOption, const CommissioningChoice& choice)
{
    CommissioningOutcome out;
    // Returns a copy of the outcome as filled so far, so each failing stage can leave in one
    // statement.
    const auto stop = [&](CommissioningStatus status, const QString& reason) {
        out.Status = status;
        out.Reason = reason;
        return out;
    };
    // A lookup that finds nothing proves a record absent only if the log could be read. This is
    // therefore asked after the lookups, before their answers are used: a read error becomes
    // Failed, a true absence Refused.
    const auto readThrough = [&] { return log.Reason().isEmpty(); };
    // The records named first, then the ones chosen.
    const int named[2] = {choice.AsLeft, choice.AsFound};
    // Zero leaves the choice to the code below and is not looked up; the as-left number is checked
    // first, so its error is the one told when both are wrong.
    for (const int number : named)
        if (number > 0 && !log.Find(number))
            return readThrough()
                       ? stop(CommissioningStatus::Refused, QStringLiteral("There is no record %1").arg(number))
                       : stop(CommissioningStatus::Failed, log.Reason());
    const History::ChoiceOutcome left = History::ChooseAsLeft(log, named[0]);
    if (!readThrough())
        return stop(CommissioningStatus::Failed, log.Reason());
    if (left.Status != History::ChoiceStatus::Chosen)
        return stop(CommissioningStatus::Refused, left.Reason);
    out.AsLeft = left.Chosen;
    // Points into out.AsLeft, which must not be assigned again while the lines are written.
    const History::Record* asLeft = &*out.AsLeft;
    const History::ChoiceOutcome found = History::ChooseAsFound(log, *asLeft, named[1]);
    if (!readThrough())
        return stop(CommissioningStatus::Failed, log.Reason());
    // Only a refusal stops here. A choice that yields no record goes on with asFound null, and the
    // record then has a single column of values.
    if (found.Status == History::ChoiceStatus::Refused)
        return stop(CommissioningStatus::Refused, found.Reason);
    out.AsFound = found.Chosen;
    const History::Record* asFound = out.AsFound ? &*out.AsFound : nullptr;
    // Another name for out.Image, so the table below and page 1 are made from the same words.
    ImageWords& leftImage = out.Image;
    // Stays all zero without an as-found, which is no image to compare with; later uses put
    // leftImage in its place then.
    ImageWords foundImage{};
    const History::ImageLoadOutcome leftLoaded = History::LoadImage(folder, *asLeft);
    if (leftLoaded.Status != History::ImageLoadStatus::Loaded)
        return stop(CommissioningStatus::Failed, leftLoaded.Reason);
    leftImage = leftLoaded.Image;
    if (asFound) {
        const History::ImageLoadOutcome asFoundImage = History::LoadImage(folder, *asFound);
        if (asFoundImage.Status != History::ImageLoadStatus::Loaded)
            return stop(CommissioningStatus::Failed, asFoundImage.Reason);
        foundImage = asFoundImage.Image;
    }
    // What the verify read back is what the device held: checked against
    // the digest the record keeps, as the image meant is.
    if (!asLeft->ReadBackSha256.isEmpty()) {
        // The words loaded here are not used further. The load matters for its status: the digest
        // line below is not printed for a read-back that cannot be loaded.
        const History::ImageLoadOutcome readBack = History::LoadReadBack(folder, *asLeft);
        if (readBack.Status != History::ImageLoadStatus::Loaded)
            return stop(CommissioningStatus::Failed, readBack.Reason);
    }

    const QString projectPath = ProjectPathOf(*asLeft, folder);
    // An empty path counts as not there. The answer serves both the project line and the footer,
    // so the two agree.
    const bool projectThere = !projectPath.isEmpty() && InfoOf(projectPath).Exists;
    const ImageWords defaults = DefaultImage(lists);
    QStringList& lines = out.Lines;
    lines << QStringLiteral("Commissioning record") << QString();
    lines << QStringLiteral("Unit: ZQT52, software version %1").arg(asLeft->UnitVersion) << PortLine(*asLeft);
    // The sentence speaks of the moment the device was read, so the as-found's description comes
    // first and the as-left's is only the fallback.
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
    // The number is filled in first because digits cannot contain a place marker; a "%1" in the
    // image's name is then never replaced. The next line keeps the same order.
    lines << QStringLiteral("As left: record %1, image %2").arg(asLeft->Number).arg(PageText(asLeft->Image));
    lines << (asFound ? QStringLiteral("As found: record %1 (%2 of %3), image %4, SHA-256 %5")
                            .arg(asFound->Number)
                            .arg(asFound->Operation, asFound->Local, PageText(asFound->Image), asFound->Sha256)
                      : QStringLiteral("As found: no as-found was read before this write: the settings the device "
                                       "held before it are not known."));
    // A write that did not succeed just before the as-found: what the
    // device was found holding is what that write left.
    if (const std::optional<History::Record> before = asFound ? History::WriteBefore(log, *asFound) : std::nullopt;
        before && !History::Certifies(*before))
        lines << QStringLiteral("Before the as-found read, record %1, a write to this device (%2), was not verified: "
                                "%3. The as-found is what it left.")
                     .arg(before->Number)
                     .arg(before->Local, History::ShownOutcome(log, *before));
    // WriteBefore and ShownOutcome read the log as well, so an error during either has to be
    // caught before the lines count as complete.
    if (!readThrough())
        return stop(CommissioningStatus::Failed, log.Reason());
    lines << QString();

    // Without an as-found the as-left image is given twice, so the names depend on that image
    // alone.
    const ImageNames names = History::NamesFor(lists, calibrateOption, asFound ? foundImage : leftImage, leftImage);
    if (asFound) {
        out.Differences = names.Differences(foundImage, leftImage);
        const std::vector<SettingDifference>& differences = out.Differences;
        lines << (differences.empty()
                      ? QStringLiteral("The settings as found and as left; no setting differs.")
                      : QStringLiteral("The settings as found and as left; * marks the %1 setting(s) that differ.")
                            .arg(differences.size()));
        // The header needs as many cells as the rows below: three with an as-found, two without.
        lines << Row(false, {QStringLiteral("Setting"), QStringLiteral("As found"), QStringLiteral("As left")});
    } else {
        lines << QStringLiteral("The settings as left:");
        lines << Row(false, {QStringLiteral("Setting"), QStringLiteral("As left")});
    }
    for (const NamedSetting& setting : names.Settings()) {
        // With no as-found the as-left is passed for both images, so an uncovered word is listed
        // only if it differs from its default.
        if (!Listed(setting, asFound ? foundImage : leftImage, leftImage, defaults))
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
    lines << QStringLiteral("Engineer's name: ") + (choice.By.isEmpty() ? Rule : PageText(choice.By)) << QString()
          << QStringLiteral("Notes:");
    if (choice.Note.isEmpty()) {
        // Four lines to write on, each 48 + 16 = 64 underscores with an empty line above it for
        // room.
        for (int n = 0; n < 4; ++n)
            lines << QString() << Rule + Rule.left(16);
    } else {
        lines << PageText(choice.Note);
    }
    // The label, 30 underscores, the date label and 14 more come to 11 + 30 + 9 + 14 = 64
    // characters, as wide as the notes lines.
    lines << QString() << QStringLiteral("Signature: ") + Rule.left(30) + QStringLiteral("   Date: ") + Rule.left(14);

    // The footer names the project written, with its date when it is still
    // there; else the image kept.
    out.Footer = asLeft->ProjectFile.isEmpty()
                     ? RecordFooter{folder + asLeft->Image, true}
                     : RecordFooter{projectThere ? projectPath : asLeft->ProjectFile, projectThere};
    // Set last, so Made is reached only when each load and log check above has passed.
    out.Status = CommissioningStatus::Made;
    return out;
}

} // namespace Workbench
